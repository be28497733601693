/*
 * Tests the value adjusters using a fixture: a captioned module placed in a recording page whose
 * class is one the module reports to, plus a second control that takes focus away. It covers the
 * built looks and range, slider releases versus drags, committed and stepped edit values, the
 * wheel over the slider, and a value edit on its own.
 */
#include "app_test_util.h"
#include "cst_value.h"

namespace {

using apptest::Send;
using apptest::Spy;

// A captioned module inside a page that records the events reaching it.
struct ModuleFixture {
  ModuleFixture()
  {
    // This class name lets the upward searches stop at this page.
    page->cls = L"CCst_SetLayerPage_UI";
    page->Add(txvam);
    w.Attach(page);
    // Commit moves focus here so the inner edit finishes and commits.
    other = w.Attach(new CControlUI);
    module = txvam->GetModule();
    slider = module->GetSlider();
    valueEdit = module->GetValueEdit();
    edit = valueEdit->GetEdit();
    // Fixed positions give the release points below fixed values.
    slider->SetPos(KRect{0, 0, 110, 14});
    edit->SetPos(KRect{0, 0, 60, 20});
  }
  std::vector<int> PageTypes() const
  {
    std::vector<int> t;
    for (const TEventUI &e : page->events)
      t.push_back(e.Type);
    return t;
  }
  // Who told the page of a change; other events bubble up through the page as well.
  std::vector<CControlUI *> ChangeSenders() const
  {
    std::vector<CControlUI *> s;
    for (const TEventUI &e : page->events)
      if (e.Type == EVENT_CST_VALUE_CHANGED)
        s.push_back(e.pSender);
    return s;
  }
  // Types into the native edit that the focused inner edit opens, then moves focus away and pumps
  // so the commit reaches the value edit.
  void Commit(const wchar_t *text)
  {
    edit->SetFocus();
    w.edits.Last()->Type(text);
    other->SetFocus();
    w.edits.Last()->Pump();
  }

  apptest::Window w;
  Spy<CVerticalLayoutUI> *page = new Spy<CVerticalLayoutUI>;
  CCst_TxVAM_UI *txvam = new CCst_TxVAM_UI;
  CControlUI *other;
  CCst_ValAdjModual_UI *module;
  CCst_Slider_UI *slider;
  CCst_ValueEdit_UI *valueEdit;
  CCst_Edit_UI *edit;
};

TEST(CstValueTest, TheModuleIsBuiltWithItsLooksAndRange)
{
  ModuleFixture f;
  EXPECT_EQ(f.module->GetFixedHeight(), 230);  // taken from the value edit's own init
  EXPECT_EQ(f.txvam->GetFixedHeight(), 60);
  EXPECT_EQ(f.slider->GetMinValue(), -300);
  EXPECT_EQ(f.slider->GetMaxValue(), 1080);
  EXPECT_EQ(f.edit->GetNumMin(), -300);
  EXPECT_EQ(f.edit->GetNumMax(), 1080);
  EXPECT_EQ(f.edit->GetName(), L"val_edit");
  EXPECT_EQ(f.edit->GetValueMode(), 1);
  EXPECT_EQ(f.valueEdit->GetPlusButton()->GetKeptAttribute(L"normalimage"), L"file='skin\\res\\bt_plus_n.png' ");
  EXPECT_EQ(f.slider->GetThumbSize().cx, 14);
  EXPECT_EQ(f.slider->GetKeptAttribute(L"foreimage"), L"file='skin\\res\\slider_blue_2.png' corner = '4,0,0,0''");
  EXPECT_EQ(static_cast<CContainerUI *>(f.slider->GetParent())->GetItemIndex(f.slider), 1);  // between its two spacers
  EXPECT_EQ(f.txvam->GetCaption()->GetPadding(), (KRect{8, 0, 0, 0}));

  f.module->SetRangeMax(1000000);
  EXPECT_EQ(f.slider->GetMaxValue(), 1080);
  f.module->SetRangeMax(-300);
  EXPECT_FALSE(f.slider->IsMouseEnabled());
  EXPECT_EQ(f.edit->GetNumMax(), -300);
}

TEST(CstValueTest, ReleasingTheThumbSetsTheEditAndDraggingDoesNot)
{
  ModuleFixture f;
  struct {
    int x, value;
  } releases[] = {{55, 390}, {103, 1080}, {200, 1080}, {7, -300}, {-5, -300}};
  for (const auto &r : releases) {
    Send(f.slider, UIEVENT_BUTTONUP, {r.x, 7});
    EXPECT_EQ(f.slider->GetValue(), r.value) << r.x;
    EXPECT_EQ(f.module->GetValue(), r.value);
    EXPECT_EQ(f.edit->GetText(), kit::Format<wchar_t>(L"%d", r.value));
  }
  EXPECT_EQ(f.slider->GetModule(), f.module);
  f.w.rec.seen.clear();
  Send(f.slider, UIEVENT_BUTTONUP, {55, 7});
  Send(f.slider, UIEVENT_BUTTONUP, {55, 7});
  // Repeating the same release still notifies each time.
  EXPECT_EQ(f.w.rec.Types(), (std::vector<CDuiString>{L"valuechanged", L"valuechanged"}));
  // The release reaches the pages only as the module's own 560.
  EXPECT_FALSE(f.ChangeSenders().empty());
  // Slider releases reach the page directly from the module, not through the caption wrapper.
  for (CControlUI *sender : f.ChangeSenders())
    EXPECT_EQ(sender, f.module);

  Send(f.slider, UIEVENT_BUTTONDOWN, {20, 7});
  Send(f.slider, UIEVENT_MOUSEMOVE, {103, 7});
  // While dragging, the slider's value moves but the module ignores the drag report.
  EXPECT_EQ(f.slider->GetValue(), 1080);
  EXPECT_EQ(f.edit->GetText(), L"390");  // only the release updates the edit
  EXPECT_EQ(f.module->GetValue(), 390);
  Send(f.slider, UIEVENT_BUTTONUP, {103, 7});
  EXPECT_EQ(f.edit->GetText(), L"1080");
}

TEST(CstValueTest, CommittedAndSteppedValuesMoveTheSlider)
{
  ModuleFixture f;
  f.Commit(L"500");
  EXPECT_EQ(f.slider->GetValue(), 500);
  EXPECT_EQ(f.module->GetValue(), 0);  // only the slider's release sets it
  // Edit commits reach the page only through the wrapper, which the module tells directly.
  EXPECT_EQ(f.ChangeSenders(), (std::vector<CControlUI *>{f.txvam}));

  f.page->events.clear();
  f.Commit(L"500");  // the slider already stands there
  // The module sends nothing when the slider already holds the value.
  EXPECT_TRUE(f.ChangeSenders().empty());

  f.Commit(L"1080");
  f.page->events.clear();
  Send(f.valueEdit->GetPlusButton(), UIEVENT_BUTTONUP);  // 1081, clamped back to 1080
  EXPECT_EQ(f.edit->GetText(), L"1080");
  EXPECT_TRUE(f.ChangeSenders().empty());
  Send(f.valueEdit->GetMinusButton(), UIEVENT_BUTTONUP);
  EXPECT_EQ(f.edit->GetText(), L"1079");
  // The minus step commits 1079, which differs from the slider, so the slider follows.
  EXPECT_EQ(f.slider->GetValue(), 1079);

  // Enter released in the edit commits through the focus moving to the value edit.
  f.edit->SetFocus();
  uitest::FakeEdit *native = f.w.edits.Last();
  native->Type(L"-20");
  native->Send(ui::kMsgKeyUp, ui::kKeyReturn);
  native->Pump();
  EXPECT_EQ(f.slider->GetValue(), -20);
  // Pressing Enter ended editing, and the native edit window is gone.
  EXPECT_EQ(f.edit->GetEditWnd(), nullptr);
}

TEST(CstValueTest, TheWheelOverTheSliderGoesUpAndMovesNothing)
{
  ModuleFixture f;
  Send(f.slider, UIEVENT_SCROLLWHEEL, {55, 7}, 1);
  // The wheel reached the page through the module and changed no value.
  EXPECT_EQ(f.slider->GetValue(), 0);
  EXPECT_EQ(f.slider->GetModule(), nullptr);
  ASSERT_EQ(f.PageTypes(), (std::vector<int>{UIEVENT_SCROLLWHEEL}));
}

TEST(CstValueTest, AValueEditAloneStepsAndTellsNoOne)
{
  apptest::Window w;
  auto *ve = w.Attach(new CCst_ValueEdit_UI);
  // Without a module no range was set, so the edit keeps its own maximum.
  EXPECT_EQ(ve->GetEdit()->GetNumMax(), 999999);
  Send(ve->GetPlusButton(), UIEVENT_BUTTONUP);
  Send(ve->GetPlusButton(), UIEVENT_BUTTONUP);
  // Each plus step commits, but no receiver is found above, so nothing else changes.
  EXPECT_EQ(ve->GetEdit()->GetText(), L"2");
  ve->SetValue(1000000);
  // A value above the maximum is ignored and the text stays as it was.
  EXPECT_EQ(ve->GetEdit()->GetText(), L"2");
  ve->SetValue(-7);
  EXPECT_EQ(ve->GetEdit()->GetText(), L"-7");
  // A value edit destroyed before its initialisation frees its parts.
  delete new CCst_ValueEdit_UI;
}

}  // namespace
