/*
 * Tests for the tab container, the vertical centring layout, the adjustable layout, the
 * collocation list and the drawer. Each control is built from skin text or constructed directly,
 * attached to a test window, and driven with sent mouse events. Results are read from positions,
 * visibility and the notifications the window records.
 */
#include "app_test_util.h"
#include "control_factory.h"
#include "cst_center_adj.h"
#include "cst_collocation.h"
#include "cst_drawer.h"
#include "cst_tab.h"

namespace {

using apptest::Send;
using apptest::Spy;

CControlUI *Build(apptest::Window &w, const char *skin)
{
  // CreateFromText parses the skin text through the program's control factory. On failure it
  // reports the builder's error and returns null, so the caller's ASSERT_NE stops the test.
  CControlFactory factory;
  CDialogBuilder builder;
  CControlUI *c = builder.CreateFromText(skin, &factory, &w.pm);
  EXPECT_NE(c, nullptr) << builder.GetLastError();
  return c ? w.Attach(c) : nullptr;
}

TEST(CstTabTest, HeaderItemsSwitchNumberedPages)
{
  apptest::Window w;
  // p1n and p2n name the pages behind header items 1 and 2, and p3n names no control. c1t and c2t
  // are the item texts.
  auto *tab = static_cast<CCst_TabCoUI *>(Build(w, R"(
      <Cst_TabCo name="P2_EDIT_TAB" p1n="P_1" p2n="P_2" p3n="nowhere" c1t="One" c2t="Two">
        <VerticalLayout name="P_1" /><VerticalLayout name="P_2" /><VerticalLayout name="extra" />
        <VerticalLayout name="P_0" /><VerticalLayout name="P_81" /><VerticalLayout name="P_x3" />
      </Cst_TabCo>)"));
  ASSERT_NE(tab, nullptr);
  CControlUI *p1 = w.pm.FindControl(L"P_1"), *p2 = w.pm.FindControl(L"P_2"), *extra = w.pm.FindControl(L"extra");
  // The named pages are moved into the content container.
  EXPECT_EQ(p1->GetParent(), tab->GetContent());
  EXPECT_EQ(tab->GetPageNumber(0), 1);
  EXPECT_EQ(tab->GetPageNumber(1), 2);
  EXPECT_EQ(tab->GetPageNumber(2), 0);  // "extra", "P_0", "P_81" and "P_x3" have no number
  EXPECT_TRUE(p1->IsVisible());
  EXPECT_FALSE(p2->IsVisible());
  // A page named by no p*n attribute stays visible whichever item is open.
  EXPECT_TRUE(extra->IsVisible());
  EXPECT_EQ(tab->GetCard()->GetCard(2)->GetLabel()->GetText(), L"Two");

  CControlUI *item2 = tab->GetCard()->GetCard(2)->GetLabel();
  EXPECT_EQ(item2->GetName(), L"tab_p2");
  // Pressing item 2 shows P_2 and hides P_1.
  Send(item2, UIEVENT_BUTTONDOWN);
  EXPECT_FALSE(p1->IsVisible());
  EXPECT_TRUE(p2->IsVisible());
  EXPECT_TRUE(extra->IsVisible());
  EXPECT_EQ(tab->GetCard()->GetOpenCard(), 2);
  Send(tab->GetCard()->GetCard(3)->GetLabel(), UIEVENT_BUTTONDOWN);  // names no control
  // The open page is hidden even when the newly pressed item names no control.
  EXPECT_FALSE(p1->IsVisible());
  EXPECT_FALSE(p2->IsVisible());
}

TEST(CstTabTest, PresetsLimitsAndPageSlots)
{
  apptest::Window w;
  // The value "x" for Tab_H_max has no digits.
  auto *plain = static_cast<CCst_TabCoUI *>(Build(w, R"(<Cst_TabCo name="other" p2n="P_2" Tab_H_max="x">
      <VerticalLayout name="P_1" /><VerticalLayout name="P_2" /></Cst_TabCo>)"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetMaxHeight(), 0);  // no digits: 0, applied at once
  EXPECT_EQ(plain->GetMinHeight(), 0);
  Send(plain->GetCard()->GetCard(2)->GetLabel(), UIEVENT_BUTTONDOWN);  // all items disabled
  EXPECT_FALSE(w.pm.FindControl(L"P_2")->IsVisible());

  // "TRUE" is read as true. With adjb set, the minimum height is 230 and the bottom border of 8 is
  // the separator.
  auto *adj = static_cast<CCst_TabCoUI *>(Build(w, R"(<Cst_TabCo adjb="TRUE" Tab_H_max="600" />)"));
  EXPECT_EQ(adj->GetMaxHeight(), 600);
  EXPECT_EQ(adj->GetMinHeight(), 230);
  EXPECT_EQ(adj->GetBorderSize(), (KRect{0, 0, 0, 8}));
  EXPECT_EQ(adj->GetSepHeight(), 8);
  adj->SetPos(KRect{0, 0, 300, 400});
  Send(adj, UIEVENT_BUTTONDOWN, {10, 396});  // the separator along the bottom edge
  // A move of 100 down carries the bottom from 400 to 500.
  Send(adj, UIEVENT_MOUSEMOVE, {10, 496});
  EXPECT_EQ(adj->GetPos().bottom, 500);
  Send(adj, UIEVENT_MOUSEMOVE, {10, 900});
  EXPECT_EQ(adj->GetPos().bottom, 600);  // held at "Tab_H_max"
  Send(adj, UIEVENT_BUTTONUP, {10, 900});
  // The release keeps the height reached as the fixed height.
  EXPECT_EQ(adj->GetFixedHeight(), 600);
  auto *full = static_cast<CCst_TabCoUI *>(Build(w, R"(<Cst_TabCo adjb="true" h_full="true" />)"));
  EXPECT_EQ(full->GetMinHeight(), 230);
  // h_full leaves no separator and no cap.
  EXPECT_EQ(full->GetMaxHeight(), 9999);  // no maximum applied
  EXPECT_EQ(full->GetSepHeight(), 0);

  CCst_TabCoUI many;
  for (int i = 0; i < 81; ++i)
    EXPECT_TRUE(many.Add(new CControlUI));
  EXPECT_EQ(many.GetContent()->GetCount(), 81);

  // Under the name Tab_Set, pressing the third item leaves item 1 open, while the second item
  // still opens.
  auto *roles = static_cast<CCst_TabCoUI *>(Build(w, R"(<Cst_TabCo name="Tab_Set" />)"));
  Send(roles->GetCard()->GetCard(3)->GetLabel(), UIEVENT_BUTTONDOWN);
  EXPECT_EQ(roles->GetCard()->GetOpenCard(), 1);
  Send(roles->GetCard()->GetCard(2)->GetLabel(), UIEVENT_BUTTONDOWN);
  EXPECT_EQ(roles->GetCard()->GetOpenCard(), 2);
}

TEST(CstVCenterTest, TheChildStandsBetweenTheSpacers)
{
  apptest::Window w;
  // Attributes come after the children: "childwidth" finds the child, and the minimum width of
  // the middle row adds up the spacers given before it.
  auto *center = static_cast<CCst_V_CenterLayoutUI *>(Build(w, R"(
      <Cst_V_CenterLayout adj_min_left="10" adj_min_right="20" childminwidth="100" childwidth="60"
                          childheight="30"><Label name="hosted" /><Label name="refused" /></Cst_V_CenterLayout>)"));
  ASSERT_NE(center, nullptr);
  // Parts are ordered top, middle, bottom, left, right: the middle row holds the left spacer, the
  // child and the right spacer.
  CContainerUI *middle = center->GetPart(1);
  ASSERT_EQ(middle->GetCount(), 3);
  EXPECT_EQ(middle->GetItemAt(0), center->GetPart(3));
  EXPECT_EQ(middle->GetItemAt(1)->GetName(), L"hosted");
  EXPECT_EQ(middle->GetItemAt(2), center->GetPart(4));
  // 130 is the spacer minimums 10 + 20 plus childminwidth 100.
  EXPECT_EQ(middle->GetMinWidth(), 130);
  EXPECT_EQ(center->GetChild()->GetFixedWidth(), 60);
  // Only one child is hosted. The second is refused and never enters the tree.
  EXPECT_EQ(w.pm.FindControl(L"refused"), nullptr);
  EXPECT_EQ(center->GetBkColor(), 0xFFF00000u);

  center->SetPos(KRect{0, 0, 200, 100});
  // The child is centred: (200 - 60) / 2 = 70 across and (100 - 30) / 2 = 35 down.
  EXPECT_EQ(center->GetChild()->GetPos(), (KRect{70, 35, 130, 65}));

  auto *coloured = static_cast<CCst_V_CenterLayoutUI *>(
      Build(w, R"(<Cst_V_CenterLayout childwidth="60" adjcolor="#FF010203" />)"));
  // With no child, childwidth has nothing to size.
  EXPECT_EQ(coloured->GetChild(), nullptr);
  EXPECT_EQ(coloured->GetBkColor(), 0xFF010203u);
  // adjcolor colours the layout and all five parts.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(coloured->GetPart(i)->GetBkColor(), 0xFF010203u) << i;
}

struct AdjFixture {
  // The adjustable layout sits inside a Spy named "dse_3", so its resize events are recorded
  // there. The separator is 8 high and 6 wide, sepimm applies each move at once, and the minimum
  // height is 50, on a 200 by 100 rectangle.
  AdjFixture()
  {
    dse->SetName(L"dse_3");
    dse->Add(adj);
    w.Attach(dse);
    adj->SetAttribute(L"sepheight", L"8");
    adj->SetAttribute(L"sepwidth", L"6");
    adj->SetAttribute(L"sepimm", L"true");
    adj->SetAttribute(L"minheight", L"50");
    adj->SetPos(KRect{0, 0, 200, 100});
  }
  std::vector<int> Told() const
  {
    std::vector<int> t;
    for (const TEventUI &e : dse->events)
      t.push_back(e.Type);
    return t;
  }
  apptest::Window w;
  Spy<CVerticalLayoutUI> *dse = new Spy<CVerticalLayoutUI>;
  CCst_V_H_AdjLayoutUI *adj = new CCst_V_H_AdjLayoutUI;
};

TEST(CstAdjLayoutTest, DraggingTheBottomGrip)
{
  AdjFixture f;
  // y 95 lies in the bottom 8 pixels, so the bottom grip is taken, drag mode 0.
  Send(f.adj, UIEVENT_BUTTONDOWN, {50, 95});
  EXPECT_EQ(f.adj->GetDragMode(), 0);
  Send(f.adj, UIEVENT_MOUSEMOVE, {50, 104});  // ends less than 8 below the edge: dropped
  EXPECT_EQ(f.adj->GetPos().bottom, 100);
  EXPECT_TRUE(f.Told().empty());
  Send(f.adj, UIEVENT_MOUSEMOVE, {50, 120});  // its own distance, 16, is added
  // 100 + 16 = 116, kept as the fixed height too.
  EXPECT_EQ(f.adj->GetPos().bottom, 116);
  EXPECT_EQ(f.adj->GetFixedHeight(), 116);
  Send(f.adj, UIEVENT_MOUSEMOVE, {50, 40});  // shrinks below the minimum from above it: applied
  EXPECT_EQ(f.adj->GetPos().GetHeight(), 36);
  Send(f.adj, UIEVENT_MOUSEMOVE, {50, 30});  // and again: held at the minimum
  EXPECT_EQ(f.adj->GetPos().GetHeight(), 50);
  Send(f.adj, UIEVENT_BUTTONUP, {50, 30});
  EXPECT_EQ(f.adj->GetDragMode(), -1);
  // There is one resizing event for each of the three applied moves and one resized event at
  // release.
  EXPECT_EQ(f.Told(), (std::vector<int>{EVENT_CST_ADJ_RESIZING, EVENT_CST_ADJ_RESIZING, EVENT_CST_ADJ_RESIZING,
                                        EVENT_CST_ADJ_RESIZED}));
  // The word parameter of the resizing events is 3.
  EXPECT_EQ(f.dse->events[0].wParam, 3u);
  EXPECT_EQ(f.dse->events[0].pSender, f.adj);
}

TEST(CstAdjLayoutTest, CornerGripAndCursors)
{
  AdjFixture f;
  // (100, 50) lies on neither grip, so the cursor is left alone.
  Send(f.adj, UIEVENT_SETCURSOR, {100, 50});
  EXPECT_EQ(f.w.pm.GetCursor(), 0);  // outside both grips: unchanged
  // (198, 98) is in both the right 6 and the bottom 8 pixels: the corner.
  Send(f.adj, UIEVENT_SETCURSOR, {198, 98});
  EXPECT_EQ(f.w.pm.GetCursor(), kCursorSizeNWSE);
  Send(f.adj, UIEVENT_SETCURSOR, {198, 50});
  EXPECT_EQ(f.w.pm.GetCursor(), kCursorSizeWE);
  // Pressing on the corner takes drag mode 2, which moves both edges.
  Send(f.adj, UIEVENT_BUTTONDOWN, {198, 98});
  EXPECT_EQ(f.adj->GetDragMode(), 2);
  Send(f.adj, UIEVENT_MOUSEMOVE, {230, 120});
  // The pointer moved 32 right and 22 down, so the edges go from 200 and 100 to 232 and 122.
  EXPECT_EQ(f.adj->GetPos(), (KRect{0, 0, 232, 122}));

  // Without a "dse_" ancestor resizing works and tells no one.
  apptest::Window w;
  auto *lone = w.Attach(new CCst_V_H_AdjLayoutUI);
  lone->SetAttribute(L"sepheight", L"8");
  lone->SetAttribute(L"sepimm", L"true");
  lone->SetPos(KRect{0, 0, 100, 100});
  Send(lone, UIEVENT_BUTTONDOWN, {5, 95});
  Send(lone, UIEVENT_MOUSEMOVE, {5, 130});
  Send(lone, UIEVENT_BUTTONUP, {5, 130});
  // 100 + 35 = 135.
  EXPECT_EQ(lone->GetPos().bottom, 135);
  // The layout keeps the class text of CCst_VerticalLayoutUI.
  EXPECT_EQ(lone->GetClass(), L"CCst_VerticalLayoutUI");
}

TEST(CstCollocationTest, RowsTextsAndTheThirdColumnDoubleClick)
{
  apptest::Window w;
  auto *list = w.Attach(new FB_Collocation_List);
  // Attaching has run DoInit: the fixed height is 354 with seven rows shown.
  EXPECT_EQ(list->GetFixedHeight(), 354);
  EXPECT_EQ(list->GetList()->GetFixedHeight(), 354);
  EXPECT_TRUE(list->GetRow(6)->IsVisible());
  EXPECT_FALSE(list->GetRow(7)->IsVisible());
  Option_Item_3 *item = list->GetItem(0);
  // Before any texts are set, the options are deaf to the mouse.
  EXPECT_FALSE(item->GetOption(0)->IsMouseEnabled());
  EXPECT_EQ(item->GetOption(2)->GetBkColor(), 0xFF333333u);

  item->SetItemTexts(L"a", L"", L"c");
  EXPECT_TRUE(item->GetOption(0)->IsMouseEnabled());
  EXPECT_FALSE(item->GetOption(1)->IsMouseEnabled());
  EXPECT_EQ(item->GetOption(2)->GetToolTip(), L"c");

  // A double-click goes to each column, but only the third raises a notification.
  for (int k : {0, 1, 2})
    Send(item->GetOption(k), UIEVENT_DBLCLICK);
  ASSERT_EQ(w.rec.Types(), (std::vector<CDuiString>{L"FB_COLC_List_MES_IT_DBCLK"}));
  EXPECT_EQ(w.rec.seen[0].sender, item->GetOption(2));
  Send(item->GetOption(2), UIEVENT_BUTTONDOWN);  // pressing does not switch the look
  EXPECT_FALSE(item->GetOption(2)->IsLookSelected());

  // Blank 0 hides every row and shrinks the list to its 4 pixels of inset, but keeps the texts.
  list->ShowRows(0, 0);
  EXPECT_FALSE(list->GetRow(0)->IsVisible());
  EXPECT_EQ(list->GetList()->GetFixedHeight(), 4);
  EXPECT_EQ(item->GetOption(0)->GetText(), L"a");

  // Twenty rows make the list 1004 tall in 354, so a wheel turn on an option scrolls the list.
  list->ShowRows(20, 0);
  list->SetPos(KRect{0, 0, 300, 354});
  Send(list->GetItem(0)->GetOption(0), UIEVENT_SCROLLWHEEL, {}, 1);
  EXPECT_GT(list->GetVerticalScrollBar()->GetScrollPos(), 0);
}

TEST(CstDrawerTest, PressingAndReleasingTheStrip)
{
  apptest::Window w;
  // "Up" is matched regardless of case, giving a 13-pixel height, a horizontal strip and a 30-wide
  // middle button with the up arrow.
  auto *drawer = static_cast<CCst_DrawerUI *>(Build(w, R"(<Cst_Drawer Cst_style="Up" />)"));
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->GetStyle(), CCst_DrawerUI::kUp);
  EXPECT_EQ(drawer->GetFixedHeight(), 13);
  EXPECT_EQ(drawer->GetButton(2)->GetFixedWidth(), 30);
  EXPECT_EQ(drawer->GetStrip()->GetClass(), L"HorizontalLayoutUI");
  EXPECT_EQ(drawer->GetButton(2)->GetKeptAttribute(L"normalimage"), L"file='skin\\res\\HUNDrawer.png' ");

  // Entering one button makes all three hot.
  Send(drawer->GetButton(2), UIEVENT_MOUSEENTER);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(drawer->GetButton(i)->GetButtonState(), unsigned{UISTATE_HOT}) << i;
  Send(drawer->GetButton(2), UIEVENT_BUTTONDOWN);
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(drawer->GetButton(i)->GetButtonState() & UISTATE_PUSHED) << i;
  // The three buttons' own notifications come first, then "DrawerBack", since the drawer starts
  // out. The arrow turns to down.
  Send(drawer->GetButton(2), UIEVENT_BUTTONUP);
  ASSERT_EQ(w.rec.seen.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(w.rec.seen[i].sender, drawer->GetButton(i + 1));
  EXPECT_EQ(w.rec.seen[3].type, L"DrawerBack");
  EXPECT_EQ(w.rec.seen[3].sender, drawer);
  EXPECT_EQ(drawer->GetButton(2)->GetKeptAttribute(L"normalimage"), L"file='skin\\res\\HDNDrawer.png' ");
  w.rec.seen.clear();
  Send(drawer->GetButton(1), UIEVENT_BUTTONUP);  // no press before: only the toggle
  EXPECT_EQ(w.rec.Types(), (std::vector<CDuiString>{L"DrawerOut"}));
  // The second release toggles the drawer out again.
  EXPECT_TRUE(drawer->IsOut());

  // An unknown style keeps kLeft, so the strip is a 13-wide column.
  auto *odd = static_cast<CCst_DrawerUI *>(Build(w, R"(<Cst_Drawer cst_style="sideways" />)"));
  EXPECT_EQ(odd->GetStyle(), CCst_DrawerUI::kLeft);
  EXPECT_EQ(odd->GetFixedWidth(), 13);
  EXPECT_EQ(odd->GetStrip()->GetClass(), L"VerticalLayoutUI");
  // Without a Cst_style attribute no strip is built.
  CCst_DrawerUI bare;
  EXPECT_EQ(bare.GetCount(), 0);
}

}  // namespace
