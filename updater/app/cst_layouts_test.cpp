/*
 * Checks the linear layout rules for row and column at once. Each case is written in line terms
 * and laid out along both axes in a 100 by 100 container, and the visible children's rectangles
 * and the needed size are compared. Further tests cover floating children, scroll bars and the
 * wheel redirect.
 */
#include "app_test_util.h"
#include "cst_layouts.h"

namespace {

// A case in line terms: "main" runs along the row (x) or the column (y), "cross" across it.
struct Child {
  // A fixedMain of 0 leaves the child stretching, and 9999 means no cap.
  int fixedMain = 0, fixedCross = 0, minMain = 0, maxMain = 9999, maxCross = 9999;
  KRect pad;  // main-lo, cross-lo, main-hi, cross-hi
  bool visible = true;
};

struct Placed {
  int mainLo, mainHi, crossLo, crossHi;
  bool operator==(const Placed &o) const
  {
    return mainLo == o.mainLo && mainHi == o.mainHi && crossLo == o.crossLo && crossHi == o.crossHi;
  }
};

std::ostream &operator<<(std::ostream &os, const Placed &p)
{
  return os << "[" << p.mainLo << "," << p.mainHi << " x " << p.crossLo << "," << p.crossHi << "]";
}

struct Case {
  const char *what;
  std::vector<Child> children;
  std::vector<Placed> want;  // the visible children, in order
  // These are the main and cross parts of GetLastNeededSize.
  int neededMain, neededCross;
  int gap = 0;
  // Centred means centred across the line and started at the edge along it.
  bool centred = false;
};

// Lays a case out in a 100 by 100 container along either axis and reports it in line terms.
void Check(bool horizontal, const Case &c)
{
  SCOPED_TRACE(std::string(c.what) + (horizontal ? " (row)" : " (column)"));
  CPaintManagerUI pm;
  std::unique_ptr<CContainerUI> box;
  if (horizontal)
    box = std::make_unique<CCst_HorizontalLayoutUI>();
  else
    box = std::make_unique<CCst_VerticalLayoutUI>();
  box->SetChildPadding(c.gap);
  if (c.centred) {
    box->SetChildVAlign(horizontal ? DT_VCENTER : DT_TOP);
    box->SetChildAlign(horizontal ? DT_LEFT : DT_CENTER);
  }
  std::vector<CControlUI *> kids;
  for (const Child &d : c.children) {
    auto *k = new CControlUI;
    // For a column, main-lo goes to the top and cross-lo to the left, so each case keeps its
    // meaning along either axis.
    KRect pad = horizontal ? d.pad : KRect{d.pad.top, d.pad.left, d.pad.bottom, d.pad.right};
    k->SetPadding(pad);
    (k->*(horizontal ? &CControlUI::SetFixedWidth : &CControlUI::SetFixedHeight))(d.fixedMain);
    (k->*(horizontal ? &CControlUI::SetFixedHeight : &CControlUI::SetFixedWidth))(d.fixedCross);
    (k->*(horizontal ? &CControlUI::SetMinWidth : &CControlUI::SetMinHeight))(d.minMain);
    (k->*(horizontal ? &CControlUI::SetMaxWidth : &CControlUI::SetMaxHeight))(d.maxMain);
    (k->*(horizontal ? &CControlUI::SetMaxHeight : &CControlUI::SetMaxWidth))(d.maxCross);
    k->SetVisible(d.visible);
    box->Add(k);
    // Hidden children are left out of kids, since want lists only the visible ones.
    if (d.visible)
      kids.push_back(k);
  }
  pm.AttachDialog(box.get());
  // The dialog is attached before SetPos, so the layout runs with a manager.
  box->SetPos(KRect{0, 0, 100, 100});
  ASSERT_EQ(kids.size(), c.want.size());
  for (size_t i = 0; i < kids.size(); ++i) {
    const KRect &r = kids[i]->GetPos();
    // Rectangles are turned back into line terms, so one expectation serves both axes.
    Placed got = horizontal ? Placed{r.left, r.right, r.top, r.bottom} : Placed{r.top, r.bottom, r.left, r.right};
    EXPECT_EQ(got, c.want[i]) << "child " << i;
  }
  KSize needed = box->GetLastNeededSize();
  EXPECT_EQ(horizontal ? needed.cx : needed.cy, c.neededMain);
  EXPECT_EQ(horizontal ? needed.cy : needed.cx, c.neededCross);
}

TEST(CstLinearLayoutTest, RowAndColumnShareTheSameRules)
{
  Child stretch;
  Child fixed80, fixed50, min5, max10, odd7, padded, hidden;
  fixed80.fixedMain = 80;
  fixed50.fixedMain = 50;
  // In the overflow case the fixed 80 + 50 already pass 100, so this child gets just its minimum
  // 5. The needed size is 135 and nothing shrinks.
  min5.minMain = 5;
  // Each stretch share is 100 / 3 = 33. The capped child takes 10, the next one 33, and the last
  // one the rest, 57.
  max10.maxMain = 10;
  // (100 - 7) / 2 = 46.5 places the child at 47 to 54. The needed cross size of 25 is 7 plus both
  // paddings of 9, though placement ignores them.
  odd7.fixedMain = 10, odd7.fixedCross = 7, odd7.pad = KRect{0, 9, 0, 9};
  // The child sits at 2 to 12 along and 3 to 95 across (100 - 5). The next child starts at 12 + 4
  // = 16, and the needed cross size is 3 + 5 = 8.
  padded.fixedMain = 10, padded.pad = KRect{2, 3, 4, 5};
  // With a gap of 5 the visible children sit at 0 to 50 and 55 to 105. A hidden child alone leaves
  // a needed size of minus one gap, -5.
  hidden.fixedMain = 30, hidden.visible = false;
  Child crossCapped;
  crossCapped.fixedMain = 10, crossCapped.maxCross = 40;

  // Three stretch children split 100 as 34, 33 and 33.
  const Case cases[] = {
      {"nothing to place", {}, {}, 0, 0},
      {"three stretch children share 100", {stretch, stretch, stretch},
       {{0, 34, 0, 100}, {34, 67, 0, 100}, {67, 100, 0, 100}}, 100, 0},
      {"fixed children overflow", {fixed80, fixed50, min5},
       {{0, 80, 0, 100}, {80, 130, 0, 100}, {130, 135, 0, 100}}, 135, 0},
      {"a capped stretch child leaves its pixels to the last one", {max10, stretch, stretch},
       {{0, 10, 0, 100}, {10, 43, 0, 100}, {43, 100, 0, 100}}, 100, 0},
      {"centred across: odd size 7 around 50, paddings ignored", {odd7}, {{0, 10, 47, 54}}, 10, 25, 0, true},
      {"paddings and the cross-size limit", {padded, crossCapped},
       {{2, 12, 3, 95}, {16, 26, 0, 40}}, 26, 8},
      {"an invisible child takes no space and no gap", {fixed50, hidden, fixed50},
       {{0, 50, 0, 100}, {55, 105, 0, 100}}, 105, 0, 5},
      {"minus one gap when nothing is placed", {hidden}, {}, -5, 0, 5},
  };
  for (bool horizontal : {true, false})
    for (const Case &c : cases)
      Check(horizontal, c);
}

TEST(CstLinearLayoutTest, FloatingChildrenAndScrollBars)
{
  CPaintManagerUI pm;
  CCst_HorizontalLayoutUI row;
  auto *floating = new CControlUI;
  floating->SetAttribute(L"float", L"true");
  floating->SetAttribute(L"pos", L"5,6,25,16");
  auto *stretch = new CControlUI;
  auto *tall = new CControlUI;
  tall->SetFixedWidth(50);
  tall->SetFixedHeight(300);
  for (CControlUI *c : {floating, stretch, tall})
    row.Add(c);
  row.SetInset(KRect{10, 0, 0, 0});
  row.EnableScrollBar(true, true);
  pm.AttachDialog(&row);
  row.SetPos(KRect{100, 100, 300, 200});
  // A floating child is placed by its pos from the row's corner (100, 100), ignoring the inset.
  EXPECT_EQ(floating->GetPos(), (KRect{105, 106, 125, 116}));
  // Only the vertical bar is needed: it takes its width from the row, and its range of 200
  // is added to the height the children may fill.
  EXPECT_TRUE(row.GetVerticalScrollBar()->IsVisible());
  EXPECT_FALSE(row.GetHorizontalScrollBar()->IsVisible());
  EXPECT_EQ(row.GetVerticalScrollBar()->GetScrollRange(), 200);
  // Along the row, 200 less the inset 10, the bar 16 (300 - 284) and tall's 50 leaves 124 for
  // stretch. Across, both fill 300 = 100 + the range 200.
  EXPECT_EQ(stretch->GetPos(), (KRect{110, 100, 234, 400}));
  EXPECT_EQ(tall->GetPos(), (KRect{234, 100, 284, 400}));
}

TEST(CstLinearLayoutTest, TheWheelNeverScrollsTheContainerItself)
{
  CPaintManagerUI pm;
  apptest::Spy<CVerticalLayoutUI> parent;
  for (bool horizontal : {true, false}) {
    CContainerUI *box = horizontal ? static_cast<CContainerUI *>(new CCst_HorizontalLayoutUI)
                                   : static_cast<CContainerUI *>(new CCst_VerticalLayoutUI);
    auto *tall = new CControlUI;
    tall->SetFixedHeight(500);
    box->Add(tall);
    box->EnableScrollBar(true, false);
    parent.Add(box);
    pm.AttachDialog(&parent);
    box->SetPos(KRect{0, 0, 100, 100});
    ASSERT_GT(box->GetVerticalScrollBar()->GetScrollRange(), 0);
    // The wheel is sent to the box itself, which has a scroll range to use.
    apptest::Send(box, UIEVENT_SCROLLWHEEL, {}, 1);
    EXPECT_EQ(box->GetVerticalScrollBar()->GetScrollPos(), 0);
    ASSERT_FALSE(parent.events.empty());
    // The parent gets the wheel instead.
    EXPECT_EQ(parent.events.back().Type, UIEVENT_SCROLLWHEEL);
    parent.events.clear();
  }
  CCst_VerticalLayoutUI column;
  // Names match regardless of case, and base-class names still match.
  EXPECT_EQ(column.GetInterface(L"cst_verticallayout"), &column);
  EXPECT_EQ(column.GetInterface(L"VerticalLayout"), &column);
  CCst_HorizontalLayoutUI row;
  EXPECT_EQ(row.GetClass(), L"HorizontalLayoutUI");  // the kit's own names
}

}  // namespace
