/*
 * Tests the window kit's controls without a screen: attribute text readers, stock attributes, the
 * builder's order of children and attributes, the paint manager's notifications, timers and focus,
 * button and option clicks, grouped options, combo and list selection, and stock layout and wheel
 * scrolling. Most tests make a CPaintManagerUI, point it at a control tree with AttachDialog, and
 * watch its notifications through a NotifyRecorder subscribed to that manager. A control added to
 * a container is deleted with it. The tests keep each root either on the stack or in a unique_ptr
 * declared after the manager, so the tree goes before the manager it reports to.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ui_attr.h"
#include "ui_builder.h"
#include "ui_container.h"
#include "ui_controls.h"
#include "ui_list.h"
#include "ui_test_util.h"

namespace {

using uitest::MakeEvent;
using uitest::NotifyRecorder;

TEST(UiAttrTest, ReadersOfAttributeTexts)
{
  EXPECT_EQ(ui::ParseColor(L"#FF009900"), 0xFF009900u);
  // The leading '#' is optional, and the eight hex digits are read as one value with alpha in the
  // top byte.
  EXPECT_EQ(ui::ParseColor(L"ffbac0c5"), 0xFFBAC0C5u);
  EXPECT_EQ(ui::ParseColor(L"#12zz"), 0x12u);  // stops at the first non-hex character
  EXPECT_EQ(ui::ParseInt(L"  -42abc"), -42);
  EXPECT_EQ(ui::ParseInt(L"abc"), 0);
  // A value too large for int is clamped to INT_MAX rather than wrapping.
  EXPECT_EQ(ui::ParseInt(L"99999999999"), 2147483647);
  EXPECT_EQ(ui::ParseRect(L"1,2,3,4"), (KRect{1, 2, 3, 4}));
  EXPECT_EQ(ui::ParseRect(L"2\uFF0C2\uFF0C2\uFF0C2"), (KRect{2, 2, 2, 2}));  // any one-character separator
  // A single number fills all four sides.
  EXPECT_EQ(ui::ParseRect(L"1"), (KRect{1, 1, 1, 1}));
  EXPECT_EQ(ui::ParseSize(L"14,14").cy, 14);
  // Case is ignored, but the whole strings must match: a prefix is not equal.
  EXPECT_TRUE(ui::EqualsNoCase(L"TextColor", L"textcolor"));
  EXPECT_FALSE(ui::EqualsNoCase(L"text", L"textcolor"));
}

TEST(UiControlTest, StockAttributesAndNames)
{
  CLabelUI label;
  // Attribute names match whatever their case, so "TEXTCOLOR" sets the same value as "textcolor".
  label.SetAttribute(L"TEXTCOLOR", L"#FF112233");
  label.SetAttribute(L"bordersize", L"1,2,3,4");
  label.SetAttribute(L"bkcolor", L"#80FFFFFF");
  label.SetAttribute(L"font", L"5");
  // An image attribute is kept verbatim, trailing space included, and is looked up again with a
  // different case at the check below.
  label.SetAttribute(L"normalimage", L"file='a.png' ");
  EXPECT_EQ(label.GetTextColor(), 0xFF112233u);
  EXPECT_EQ(label.GetBorderSize(), (KRect{1, 2, 3, 4}));
  EXPECT_EQ(label.GetBkColor(), 0x80FFFFFFu);
  EXPECT_EQ(label.GetFont(), 5);
  EXPECT_EQ(label.GetKeptAttribute(L"NormalImage"), L"file='a.png' ");
  // GetInterface answers for the control's own class and for the base "Control", in any case, and
  // gives nullptr for a class the control is not.
  EXPECT_EQ(label.GetInterface(L"label"), &label);
  EXPECT_EQ(label.GetInterface(L"Control"), &label);
  EXPECT_EQ(label.GetInterface(L"Button"), nullptr);
}

// Records what a container had when its attributes arrived.
class Probe : public CHorizontalLayoutUI {
 public:
  // Stores GetCount() before each attribute is applied, so after building it holds the child count
  // seen by the last attribute.
  void SetAttribute(const wchar_t *name, const wchar_t *value) override
  {
    childrenAtAttribute = GetCount();
    CHorizontalLayoutUI::SetAttribute(name, value);
  }
  // Counts DoInit calls, so a test can tell whether init ran at build time or at attach time.
  void DoInit() override { ++inits; }
  int childrenAtAttribute = -1, inits = 0;
};

class ProbeFactory : public IDialogBuilderCallback {
 public:
  // Logs every class name the builder asks for and makes a Probe only for "Probe" in any case. For
  // every other name it returns nullptr, which leaves the builder to its stock classes or to
  // dropping an unknown element.
  CControlUI *CreateControl(const wchar_t *cls) override
  {
    asked.push_back(cls);
    return ui::EqualsNoCase(cls, L"Probe") ? (probe = new Probe) : nullptr;
  }
  std::vector<CDuiString> asked;
  Probe *probe = nullptr;
};

TEST(UiBuilderTest, ChildrenComeBeforeAttributesAndInitWaitsForTheWindow)
{
  const char *skin = R"(<?xml version="1.0" encoding="utf-8"?>
    <Window size="400,300">
      <Font id="5" name="Arial" size="14" />
      <VerticalLayout name="root">
        <Probe name="probe" childpadding="4">
          <Label name="a" text="caf&#233;" />
          <Mystery name="lost"><Label name="inner" /></Mystery>
          <Button name="b" />
        </Probe>
      </VerticalLayout>
    </Window>)";
  CPaintManagerUI pm;
  ProbeFactory factory;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.CreateFromText(skin, &factory, &pm));
  ASSERT_TRUE(root);
  // The factory is asked for each control element in document order, stock ones included. It is
  // not asked for Window or Font, nor for the Label inside the unknown Mystery element.
  EXPECT_EQ(factory.asked, (std::vector<CDuiString>{L"VerticalLayout", L"Probe", L"Label", L"Mystery", L"Button"}));
  ASSERT_TRUE(factory.probe);
  // 2 means Label "a" and Button "b" were already added when childpadding arrived, so children
  // come before attributes.
  EXPECT_EQ(factory.probe->childrenAtAttribute, 2);  // "lost" and its child are left out
  EXPECT_EQ(factory.probe->GetChildPadding(), 4);
  // Building alone does not init controls; init waits for AttachDialog.
  EXPECT_EQ(factory.probe->inits, 0);
  // The Font element registers font id 5 with the given size as its height.
  ASSERT_NE(pm.GetFontInfo(5), nullptr);
  EXPECT_EQ(pm.GetFontInfo(5)->tmHeight, 14);

  pm.AttachDialog(root.get());
  EXPECT_EQ(factory.probe->inits, 1);
  ASSERT_NE(pm.FindControl(L"a"), nullptr);
  // The XML character reference &#233; is decoded into the label text.
  EXPECT_EQ(pm.FindControl(L"a")->GetText(), L"caf\u00e9");
  EXPECT_EQ(pm.FindControl(L"a")->GetParent(), factory.probe);
  EXPECT_EQ(pm.FindControl(L"A"), nullptr);  // names are exact
  EXPECT_EQ(pm.FindControl(L"inner"), nullptr);

  // Unfinished XML yields nullptr and leaves a non-empty error message.
  EXPECT_EQ(builder.CreateFromText("<Window><Label", nullptr, &pm), nullptr);
  EXPECT_FALSE(builder.GetLastError().empty());
}

TEST(UiManagerTest, NotificationsTimersAndFocus)
{
  CPaintManagerUI pm;
  NotifyRecorder rec(pm);
  auto *root = new CVerticalLayoutUI;
  auto *a = new CButtonUI, *b = new CButtonUI;
  root->Add(a);
  root->Add(b);
  // owner deletes the tree at the end of the test; it is declared after pm and rec, so the tree
  // goes first, while the manager still exists.
  std::unique_ptr<CControlUI> owner(root);
  pm.AttachDialog(root);

  // A plain notification reaches notifiers at once; the one flagged asynchronous waits in a queue.
  pm.SendNotify(a, L"now", 1, 2);
  pm.SendNotify(a, L"later", 3, 4, true);
  ASSERT_EQ(rec.Types(), (std::vector<CDuiString>{L"now"}));
  // ProcessAsyncNotify delivers the queued notifications with their wParam and lParam, and returns
  // how many it delivered.
  EXPECT_EQ(pm.ProcessAsyncNotify(), 1);
  EXPECT_EQ(rec.seen.back().type, L"later");
  EXPECT_EQ(rec.seen.back().lParam, 4);

  rec.seen.clear();
  // FireTimer delivers a "timer" notification carrying the id in wParam, but only while the timer
  // is set. After KillTimer it returns false and sends nothing.
  EXPECT_TRUE(pm.SetTimer(a, 7, 900));
  EXPECT_TRUE(pm.FireTimer(a, 7));
  EXPECT_TRUE(pm.KillTimer(a, 7));
  EXPECT_FALSE(pm.FireTimer(a, 7));
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].type, L"timer");
  EXPECT_EQ(rec.seen[0].wParam, 7u);

  rec.seen.clear();
  // Moving focus from a to b raises setfocus for a, killfocus for a, then setfocus for b.
  a->SetFocus();
  b->SetFocus();
  EXPECT_FALSE(a->IsFocused());
  EXPECT_TRUE(b->IsFocused());
  EXPECT_EQ(rec.Types(), (std::vector<CDuiString>{L"setfocus", L"killfocus", L"setfocus"}));
  // Gives b a timer and a post-paint entry, so that removing it shows the manager dropping both
  // its focus and its post-paint entry.
  pm.SetTimer(b, 1, 10);
  pm.AddPostPaint(b);
  root->Remove(b);  // the manager forgets a destroyed control
  EXPECT_EQ(pm.GetFocus(), nullptr);
  EXPECT_EQ(pm.GetPostPaintCount(), 0);
}

TEST(UiControlTest, ButtonClicksOnlyWhenReleasedOverIt)
{
  CPaintManagerUI pm;
  NotifyRecorder rec(pm);
  CButtonUI button;
  pm.AttachDialog(&button);
  // The button spans x 0..49, so the release at x 80 falls outside it while the ones at x 5 fall
  // inside.
  button.SetPos(KRect{0, 0, 50, 20});
  auto down = MakeEvent(UIEVENT_BUTTONDOWN, &button, {5, 5});
  auto upOutside = MakeEvent(UIEVENT_BUTTONUP, &button, {80, 5});
  auto upInside = MakeEvent(UIEVENT_BUTTONUP, &button, {5, 5});
  button.Event(down);
  // Pressing both pushes the button and captures the mouse; the release then decides whether a
  // click happens.
  EXPECT_EQ(button.GetButtonState(), unsigned{UISTATE_PUSHED | UISTATE_CAPTURED});
  button.Event(upOutside);
  EXPECT_TRUE(rec.seen.empty());
  button.Event(down);
  button.Event(upInside);
  EXPECT_EQ(rec.Types(), (std::vector<CDuiString>{L"click"}));

  COptionUI option;
  // The same manager and recorder are reused with the option as the new root.
  pm.AttachDialog(&option);
  rec.seen.clear();
  // An option with no group becomes selected on Activate, raising "click" and then
  // "selectchanged".
  EXPECT_TRUE(option.Activate());
  EXPECT_TRUE(option.IsSelected());
  EXPECT_EQ(rec.Types(), (std::vector<CDuiString>{L"click", L"selectchanged"}));
}

// Options of one group in one window: choosing one, by click or by call, unchooses the rest of
// the group wherever it sits in the tree; another group, an option without one and the same group
// in another window keep their state.
TEST(UiControlTest, ChoosingAGroupedOptionUnchoosesTheRestOfItsGroupInItsWindow)
{
  CPaintManagerUI pm, other;
  NotifyRecorder rec(pm);
  auto *root = new CVerticalLayoutUI;
  std::unique_ptr<CControlUI> owner(root);
  auto *inner = new CHorizontalLayoutUI;
  root->Add(inner);
  // Makes an option, sets its group only when one is given, and adds it to box; the container then
  // owns it.
  auto option = [](CContainerUI *box, const wchar_t *name, const wchar_t *group) {
    auto *o = new COptionUI;
    o->SetName(name);
    if (group)
      o->SetAttribute(L"group", group);
    box->Add(o);
    return o;
  };
  // a and c sit in the root and b in a nested layout, all in group "type", to show that the group
  // is found across the whole tree.
  COptionUI *a = option(root, L"a", L"type"), *b = option(inner, L"b", L"type"), *c = option(root, L"c", L"type");
  COptionUI *p = option(inner, L"p", L"platform"), *lone = option(root, L"lone", nullptr);
  a->SetAttribute(L"selected", L"true");
  pm.AttachDialog(root);
  COptionUI elsewhere;
  elsewhere.SetAttribute(L"group", L"type");
  // elsewhere has the same group name but belongs to another manager, so choices in pm must leave
  // it alone.
  other.AttachDialog(&elsewhere);
  elsewhere.Selected(true, false);
  p->Selected(true, false);
  lone->Selected(true, false);

  auto states = [&] {
    return std::vector<bool>{a->IsSelected(), b->IsSelected(), c->IsSelected(), p->IsSelected(), lone->IsSelected(),
                             elsewhere.IsSelected()};
  };
  rec.seen.clear();
  // Activating b turns a off; p (another group), lone (no group) and elsewhere (another window)
  // keep their state.
  EXPECT_TRUE(b->Activate());
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false, true, true, true}));
  ASSERT_EQ(rec.seen.size(), 3u);  // the click, the one that went off, then the one chosen
  EXPECT_EQ(rec.seen[1].sender, a);
  EXPECT_EQ(rec.seen[2].sender, b);
  EXPECT_TRUE(b->Activate());  // chosen again: stays chosen
  EXPECT_TRUE(b->IsSelected());
  // Choosing by call rather than by click also unchooses the rest of the group: b goes off.
  c->Selected(true);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true, true, true}));
  EXPECT_TRUE(lone->Activate());  // without a group an option toggles
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true, false, true}));
}

TEST(UiListTest, ComboAndListSelection)
{
  CPaintManagerUI pm;
  NotifyRecorder rec(pm);
  CComboUI combo;
  for (const wchar_t *t : {L"COM3", L"COM7"}) {
    auto *e = new CListLabelElementUI;
    e->SetText(t);
    combo.Add(e);
  }
  pm.AttachDialog(&combo);
  // SelectItem(1) puts the second element's text, "COM7", into the combo.
  EXPECT_TRUE(combo.SelectItem(1));
  // An index past the end returns false and raises nothing, so only one notification follows.
  EXPECT_FALSE(combo.SelectItem(5));
  EXPECT_EQ(combo.GetText(), L"COM7");
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].type, L"itemselect");
  // The combo itself, not the element, is the sender of itemselect.
  EXPECT_EQ(rec.seen[0].sender, &combo);

  CListUI list;
  auto *row = new CListTextElementUI;
  // Sets only column 1 of the row, and that text must survive the clicks below.
  row->SetText(1, L"second");
  list.Add(row);
  pm.AttachDialog(&list);
  rec.seen.clear();
  auto down = MakeEvent(UIEVENT_BUTTONDOWN, row);
  auto dbl = MakeEvent(UIEVENT_DBLCLICK, row);
  // A button-down on the row selects it (index 0) and raises itemselect; the double click adds
  // nothing.
  row->Event(down);
  row->Event(dbl);
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_EQ(row->GetText(1), L"second");
  EXPECT_EQ(rec.Types(), std::vector<CDuiString>{L"itemselect"});  // no "itemdbclick" for rows
}

TEST(UiContainerTest, StockLayoutAlignsAndStockWheelScrolls)
{
  CPaintManagerUI pm;
  CHorizontalLayoutUI row;
  auto *a = new CControlUI;
  a->SetFixedWidth(20);
  row.Add(a);
  row.SetChildAlign(DT_CENTER);
  pm.AttachDialog(&row);
  row.SetPos(KRect{0, 0, 100, 10});
  // The child is fixed at 20 in a row 100 wide and centred, so left = (100 - 20) / 2 = 40 and
  // right = 60; its height fills the row's 10.
  EXPECT_EQ(a->GetPos(), (KRect{40, 0, 60, 10}));

  CVerticalLayoutUI column;
  for (int i = 0; i < 3; ++i) {
    auto *c = new CControlUI;
    c->SetFixedHeight(50);
    column.Add(c);
  }
  column.EnableScrollBar(true, false);
  pm.AttachDialog(&column);
  column.SetPos(KRect{0, 0, 100, 100});
  // Three children of fixed height 50 need 150 while only 100 is shown, so there is room to
  // scroll.
  EXPECT_EQ(column.GetLastNeededSize().cy, 150);
  auto wheel = MakeEvent(UIEVENT_SCROLLWHEEL, &column, {}, 1);
  column.Event(wheel);
  // The stock wheel handling moves the vertical scroll bar from 0 to 8 for this one event.
  EXPECT_EQ(column.GetVerticalScrollBar()->GetScrollPos(), 8);
}

}  // namespace
