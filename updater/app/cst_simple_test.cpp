/*
 * Tests the simple controls inside a test window that records notifications. It checks name lookup
 * in any letter case with fallback to base names, the option-look button's toggling and look
 * updates, the rule that the button clicks only after a press, and the shared text size estimate.
 */
#include "app_test_util.h"
#include "cst_simple.h"

namespace {

using apptest::Send;

TEST(CstSimpleTest, NamesAnswerInAnyCaseAndFallBackToTheKit)
{
  CCst_ButtonUI button;
  EXPECT_EQ(button.GetInterface(L"cst_button"), &button);
  EXPECT_EQ(button.GetInterface(L"Button"), &button);  // the kit button's own answer
  // A sibling class's name is not in the button's base chain, so lookup returns null.
  EXPECT_EQ(button.GetInterface(L"Cst_Label"), nullptr);
  CCst_Option_BKUI bk;
  for (const wchar_t *name : {L"CST_OPTION_BK", L"Cst_Button", L"Button", L"Label", L"Control"})
    EXPECT_EQ(bk.GetInterface(name), &bk) << name;
  EXPECT_EQ(bk.GetClass(), L"CCst_Option_BKUI");
  CCst_OptionUI option;
  EXPECT_EQ(option.GetInterface(L"option"), &option);
  UIControlEx ex;
  EXPECT_EQ(ex.GetInterface(L"controlex"), &ex);
}

TEST(CstSimpleTest, OptionLookTogglesOnPressAndNeverClicks)
{
  apptest::Window w;
  auto *bk = w.Attach(new CCst_Option_BKUI);
  bk->SetPos(KRect{0, 0, 40, 20});
  EXPECT_EQ(bk->GetBkColor(), 0xFF666666u);  // the unselected look after init
  EXPECT_EQ(bk->GetBorderColor(), 0xFF797979u);
  Send(bk, UIEVENT_BUTTONDOWN, {5, 5});
  EXPECT_TRUE(bk->IsLookSelected());
  EXPECT_EQ(bk->GetBkColor(), 0xFF006600u);
  EXPECT_EQ(bk->GetBorderColor(), 0xFF009900u);
  Send(bk, UIEVENT_BUTTONUP, {5, 5});
  Send(bk, UIEVENT_BUTTONDOWN, {5, 5});
  EXPECT_FALSE(bk->IsLookSelected());
  EXPECT_EQ(bk->GetButtonState(), 0u);  // never hot, pushed or captured
  // No notification is recorded because the option-look button's DoEvent never reaches the button
  // code.
  EXPECT_TRUE(w.rec.seen.empty());

  // Only the unselected background given: the rest is kept, the current look shows it at once.
  bk->SetLooks(L"", L"", L"", L"", L"", L"#FF333333");
  EXPECT_EQ(bk->GetBkColor(), 0xFF333333u);
  EXPECT_EQ(bk->GetBorderColor(), 0xFF797979u);
  Send(bk, UIEVENT_BUTTONDOWN, {5, 5});
  EXPECT_EQ(bk->GetBkColor(), 0xFF006600u);

  bk->SetToggleOnPress(0);
  Send(bk, UIEVENT_BUTTONDOWN, {5, 5});
  // The press at the previous step left the look selected. With toggling off, this press keeps it
  // selected.
  EXPECT_TRUE(bk->IsLookSelected());
}

TEST(CstSimpleTest, ButtonHelpersClickOnlyAfterAPress)
{
  apptest::Window w;
  auto *button = w.Attach(new CCst_ButtonUI);
  // Without a prior Press there is no capture, so nothing is clicked.
  EXPECT_FALSE(button->Release());
  EXPECT_TRUE(w.rec.seen.empty());
  button->SetHot();
  button->Press();
  EXPECT_EQ(button->GetButtonState(), unsigned{UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED});
  EXPECT_TRUE(button->Release());
  EXPECT_EQ(w.rec.Types(), (std::vector<CDuiString>{L"click"}));
  button->ClearHot();
  // Release already cleared pushed and captured, so removing hot leaves no bits set.
  EXPECT_EQ(button->GetButtonState(), 0u);
  button->SetEnabled(false);
  button->Press();
  EXPECT_EQ(button->GetButtonState(), 0u);
}

TEST(CstSimpleTest, SharedEstimateFollowsTheTextWhenAutoCalcIsOn)
{
  apptest::Window w;
  auto *label = w.Attach(new CCst_LabelUI);
  label->SetText(L"Firmware");  // 8 characters of 7 pixels
  label->SetAttribute(L"textpadding", L"3,0,5,0");
  label->SetAttribute(L"autocalcwidth", L"true");
  KSize s = label->EstimateSize(KSize{500, 500});
  // 56 pixels of text plus 3 + 5 of padding give 64. With no fixed height, the width returns with
  // height 0.
  EXPECT_EQ(s.cx, 64);
  EXPECT_EQ(s.cy, 0);  // stretches in a column
  EXPECT_EQ(label->GetFixedWidth(), 64);

  auto *option = w.Attach(new CCst_OptionUI);
  option->SetText(L"abc");
  option->SetAutoCalcWidth(true);
  option->SetFixedHeight(30);
  s = option->EstimateSize(KSize{500, 500});
  // Three characters at 7 pixels write 21 as the fixed width. The fixed height of 30 sends the
  // call to the base estimate.
  EXPECT_EQ(s.cx, 21);  // the kit's estimate, with the stored width
  EXPECT_EQ(s.cy, 30);

  auto *plain = w.Attach(new CCst_ButtonUI);
  plain->SetText(L"long text");
  plain->SetFixedWidth(40);
  // Without auto-calc the set width of 40 stands even for longer text, and the zero fixed height
  // returns it directly.
  EXPECT_EQ(plain->EstimateSize(KSize{500, 500}).cx, 40);
}

}  // namespace
