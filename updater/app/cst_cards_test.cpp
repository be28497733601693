/*
 * Tests the composite controls inside a test window. Each control is added to or parsed from skin
 * text first and attached afterwards, so its DoInit runs at attach. This lets the tests check
 * where children added before init end up, which presses a parent sees, and which sizes and
 * colours init enforces.
 */
#include "app_test_util.h"
#include "control_factory.h"
#include "cst_cards.h"
#include "cst_value.h"

namespace {

using apptest::Send;
using apptest::Spy;

CControlUI *Named(const wchar_t *name)
{
  auto *c = new CControlUI;
  c->SetName(name);
  return c;
}

TEST(CstGridTest, ChildrenAreDealtIntoTwelveCells)
{
  apptest::Window w;
  auto *grid = new CCst_H4V3CO_UI;
  for (int i = 0; i < 14; ++i)
    EXPECT_TRUE(grid->Add(Named(kit::Format<wchar_t>(L"c%d", i).c_str())));
  // Attaching runs DoInit, which appends the column after c12 and c13; that is why the grid holds
  // three items.
  w.Attach(grid);
  for (int k = 0; k < 12; ++k) {
    ASSERT_EQ(grid->GetCell(k)->GetCount(), 1);
    EXPECT_EQ(grid->GetCell(k)->GetItemAt(0)->GetName(), kit::Format<wchar_t>(L"c%d", k));
  }
  // The 13th and 14th stay with the grid, beside the column added by its init.
  ASSERT_EQ(grid->GetCount(), 3);
  EXPECT_EQ(grid->GetItemAt(0)->GetName(), L"c12");
  EXPECT_EQ(grid->GetItemAt(1)->GetName(), L"c13");
  // Column 3 of row 2 is cell 2 * 4 + 3 = 11.
  EXPECT_EQ(grid->GetCellAt(3, 2), grid->GetCell(11));
  EXPECT_EQ(grid->GetCellAt(4, 0), nullptr);
  EXPECT_EQ(grid->GetCell(4)->GetBkColor(), 0xFF444444u);
  // c5 was dealt into a cell before the grid was attached, yet the window's manager finds it and
  // is its manager.
  EXPECT_EQ(w.pm.FindControl(L"c5")->GetManager(), &w.pm);

  // Events stop at the grid.
  auto *parent = new Spy<CVerticalLayoutUI>;
  auto *inner = new CCst_H4V3CO_UI;
  parent->Add(inner);
  w.Attach(parent);
  Send(inner, UIEVENT_BUTTONDOWN);
  Send(inner, UIEVENT_SCROLLWHEEL);
  // The grid's DoEvent is empty, so neither the press nor the wheel event reaches the parent.
  EXPECT_TRUE(parent->events.empty());
}

TEST(CstGridTest, ShownCountsAndSeats)
{
  apptest::Window w;
  auto *grid = new CCst_H4V3CO_UI;
  for (int i = 0; i < 6; ++i)
    grid->Add(Named(kit::Format<wchar_t>(L"c%d", i).c_str()));
  w.Attach(grid);
  auto visibleCells = [&](int row) {
    int n = 0;
    for (int c = 0; c < 4; ++c)
      n += grid->GetCellAt(c, row)->IsVisible();
    return n;
  };
  // "2,1" shows one row with two cells, and the lower-case attribute name still matches.
  grid->SetAttribute(L"h_v_num", L"2,1");
  EXPECT_TRUE(grid->GetRow(0)->IsVisible());
  EXPECT_FALSE(grid->GetRow(1)->IsVisible());
  EXPECT_FALSE(grid->GetRow(2)->IsVisible());
  EXPECT_EQ(visibleCells(0), 2);
  grid->SetAttribute(L"H_V_num", L"5,3");  // five columns refused, three rows taken
  EXPECT_TRUE(grid->GetRow(2)->IsVisible());
  EXPECT_EQ(visibleCells(0), 2);
  EXPECT_EQ(visibleCells(1), 2);

  grid->SetAttribute(L"Seat_5", L"3,0");  // first child of cell 4 to the end of the last cell of row 0
  EXPECT_EQ(grid->GetCell(4)->GetCount(), 0);
  ASSERT_EQ(grid->GetCell(3)->GetCount(), 2);
  EXPECT_EQ(grid->GetCell(3)->GetItemAt(1)->GetName(), L"c4");
  // The Remove inside the move switched auto-destroy off only for its own duration.
  EXPECT_TRUE(grid->GetCell(4)->IsAutoDestroy());
  // Seat_13 is past the twelve cells and Seat_0 is below them, so neither moves anything.
  for (const wchar_t *seat : {L"Seat_13", L"Seat_0"}) {
    grid->SetAttribute(seat, L"0,0");
    EXPECT_EQ(grid->GetKeptAttribute(seat), L"0,0");  // reached the kit's handling
  }
  grid->SetAttribute(L"seat_2", L"4,0");  // there is no column 4
  EXPECT_EQ(grid->GetCell(1)->GetCount(), 1);
  EXPECT_EQ(grid->GetCell(0)->GetCount(), 1);
}

TEST(CstGridTest, SeatsInASkinActOnChildrenAlreadyDealt)
{
  apptest::Window w;
  CControlFactory factory;
  CDialogBuilder builder;
  // Children are dealt into cells while the skin is parsed, and the result shows Seat_1 acting
  // afterwards: "first" moves from cell 0 to column 2 of row 1, while "4,2" hides row 2.
  auto *grid = static_cast<CCst_H4V3CO_UI *>(builder.CreateFromText(R"(
      <Cst_H4V3CO H_V_num="4,2" Seat_1="2,1">
        <Label name="first" /><Label name="second" /><Cst_ValueEdit name="third" />
      </Cst_H4V3CO>)", &factory, &w.pm));
  ASSERT_NE(grid, nullptr);
  w.Attach(grid);
  EXPECT_EQ(grid->GetCell(0)->GetCount(), 0);
  ASSERT_EQ(grid->GetCellAt(2, 1)->GetCount(), 1);
  EXPECT_EQ(grid->GetCellAt(2, 1)->GetItemAt(0)->GetName(), L"first");
  EXPECT_FALSE(grid->GetRow(2)->IsVisible());
  // A composite child dealt into a cell is initialised with the grid.
  auto *third = static_cast<CCst_ValueEdit_UI *>(w.pm.FindControl(L"third"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetFixedHeight(), 230);
}

struct CardFixture {
  // The items' labels get the names tab_p1 to tab_p4, the only senders the header's DoEvent acts
  // on. Attaching runs DoInit, which selects item 1.
  CardFixture()
  {
    parent->Add(card);
    w.Attach(parent);
    for (int k = 1; k <= 4; ++k)
      card->SetCardName(k, kit::Format<wchar_t>(L"tab_p%d", k).c_str());
  }
  // Presses are sent to an item's label, since that is the sender whose name the header matches.
  void Click(int k, int type = UIEVENT_BUTTONDOWN) { Send(card->GetCard(k)->GetLabel(), type); }
  apptest::Window w;
  Spy<CVerticalLayoutUI> *parent = new Spy<CVerticalLayoutUI>;
  CCst_HPopCardUI *card = new CCst_HPopCardUI;
};

TEST(CstPopCardTest, OnlyEnabledItemsCanBeSelected)
{
  CardFixture f;
  EXPECT_EQ(f.card->GetOpenCard(), 1);
  EXPECT_TRUE(f.card->GetCard(1)->IsSelected());
  EXPECT_EQ(f.card->GetFixedHeight(), 40);
  // Straight from the skin nothing is enabled: a press is swallowed.
  f.Click(3);
  EXPECT_EQ(f.card->GetOpenCard(), 1);
  EXPECT_TRUE(f.parent->events.empty());

  // Once item 3 is enabled, a double click opens it just as a button press would.
  f.card->SetCardEnabled(3, 1);
  f.Click(3, UIEVENT_DBLCLICK);
  EXPECT_EQ(f.card->GetOpenCard(), 3);
  EXPECT_TRUE(f.card->GetCard(3)->IsSelected());
  EXPECT_FALSE(f.card->GetCard(1)->IsSelected());
  ASSERT_EQ(f.parent->events.size(), 1u);  // passed on, so a tab container can switch
  EXPECT_EQ(f.parent->events[0].pSender, f.card->GetCard(3)->GetLabel());

  f.card->SelectCard(2, 1);  // the program's own selection leaves the open item
  EXPECT_EQ(f.card->GetOpenCard(), 3);
  EXPECT_TRUE(f.card->GetCard(2)->IsSelected());
  // Item numbers outside 1 to 4 give null, and SetCardText(5) must do nothing.
  EXPECT_EQ(f.card->GetCard(5), nullptr);
  f.card->SetCardText(5, L"x");
}

TEST(CstPopItemTest, LooksOfSelectionAndEnabling)
{
  apptest::Window w;
  auto *item = w.Attach(new CCst_VPopUI(40));
  CCst_LabelUI *label = item->GetLabel();
  // With an item size of 40, the label is 28 high when unselected and 34 when selected.
  EXPECT_EQ(label->GetFixedHeight(), 28);
  EXPECT_FALSE(item->IsMouseEnabled());
  item->SetSelected(1);
  EXPECT_EQ(label->GetFixedHeight(), 34);
  EXPECT_EQ(label->GetBkColor(), 0xFF333333u);
  item->SetItemEnabled(0);
  // Disabling an item leaves its selected look unchanged.
  EXPECT_EQ(label->GetBkColor(), 0xFF333333u);
  EXPECT_EQ(label->GetFixedHeight(), 34);
  item->SetSelected(2);  // anything but 1 deselects
  EXPECT_EQ(label->GetBkColor(), 0xFF202020u);
  EXPECT_EQ(label->GetFixedHeight(), 28);
  item->SetItemName(L"tab_p2");
  EXPECT_EQ(label->GetName(), L"tab_p2");
}

TEST(CstCenterTest, HostsOneChildBetweenTheSpacers)
{
  apptest::Window w;
  const char *skin = R"(<Cst_H_CenterLayout childheight="40" childwidth="120" childminheight="30">
      <Label name="one" /><Label name="two" /></Cst_H_CenterLayout>)";
  CControlFactory factory;
  CDialogBuilder builder;
  auto *center = static_cast<CCst_H_CenterLayoutUI *>(builder.CreateFromText(skin, &factory, &w.pm));
  ASSERT_NE(center, nullptr);
  w.Attach(center);
  ASSERT_NE(center->GetChild(), nullptr);
  EXPECT_EQ(center->GetChild()->GetName(), L"one");  // the second was refused
  // childheight reached the child, which shows the builder applied it after the child was added.
  EXPECT_EQ(center->GetChild()->GetFixedHeight(), 40);
  EXPECT_EQ(center->GetCenter()->GetFixedWidth(), 120);
  EXPECT_EQ(center->GetCenter()->GetMinHeight(), 30);
  // The centre column holds the top spacer, the child and the bottom spacer, in that order.
  ASSERT_EQ(center->GetCenter()->GetCount(), 3);
  EXPECT_EQ(center->GetCenter()->GetItemAt(1), center->GetChild());
  EXPECT_EQ(center->GetBkColor(), 0xFFF00000u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(center->GetPart(i)->GetBkColor(), 0xFF000000u) << i;

  // Laid out, the child sits in the middle both ways.
  center->SetPos(KRect{0, 0, 320, 200});
  // With the layout at 320 by 200 and the child at 120 by 40, the left edge is (320 - 120) / 2 =
  // 100 and the top is (200 - 40) / 2 = 80.
  EXPECT_EQ(center->GetChild()->GetPos(), (KRect{100, 80, 220, 120}));

  auto *early = new CCst_H_CenterLayoutUI;
  early->SetAttribute(L"childheight", L"40");  // no child yet: nothing changes
  // The upper-case name still matches, and because it arrives as a skin attribute it sets the
  // flag, so attaching keeps this colour instead of the defaults.
  early->SetAttribute(L"ADJCOLOR", L"#FF123456");
  w.Attach(early);
  EXPECT_EQ(early->GetBkColor(), 0xFF123456u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(early->GetPart(i)->GetBkColor(), 0xFF123456u) << i;
  EXPECT_NE(early->GetVerticalScrollBar(), nullptr);
}

TEST(CstPicCardTest, AlwaysThreeHundredByOneHundredTwenty)
{
  apptest::Window w;
  auto *card = new CCst_Pic_CardUI;
  card->SetAttribute(L"width", L"50");
  card->SetAttribute(L"height", L"500");
  w.Attach(card);
  // DoInit's fixed size replaces the width and height set before attach.
  EXPECT_EQ(card->GetFixedWidth(), 300);
  EXPECT_EQ(card->GetFixedHeight(), 120);
  EXPECT_EQ(card->GetPicColumn()->GetBorderSize(), (KRect{2, 2, 2, 2}));
  EXPECT_EQ(card->GetPicColumn()->GetInset(), (KRect{2, 2, 2, 2}));
  EXPECT_EQ(card->GetLine(3)->GetFont(), 8);
  delete new CCst_Pic_CardUI;  // parts of a card never initialised are freed with it
}

}  // namespace
