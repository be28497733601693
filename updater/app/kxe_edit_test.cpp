#include "app_test_util.h"
#include "cst_common.h"
#include "kxe_edit.h"

namespace {

using apptest::Send;
using apptest::Spy;
using ui::kKeyDown;
using ui::kKeyReturn;
using ui::kKeyUp;
using ui::kMsgKeyDown;
using ui::kMsgKeyUp;
using ui::kMsgMouseWheel;

// A numeric edit inside a stand-in of the value edit that records what reaches it.
struct EditFixture {
  EditFixture()
  {
    valueEdit->cls = L"CCst_ValueEdit_UI";
    valueEdit->Add(edit);
    w.Attach(valueEdit);
    other = w.Attach(new CControlUI);
    w.root->SetPos(KRect{0, 0, 200, 200});
    edit->SetPos(KRect{0, 0, 100, 30});
  }
  uitest::FakeEdit *Focus()
  {
    edit->SetFocus();
    return w.edits.Last();
  }
  std::vector<int> ReceivedTypes() const
  {
    std::vector<int> t;
    for (const TEventUI &e : valueEdit->events)
      t.push_back(e.Type);
    return t;
  }

  apptest::Window w;
  Spy<CHorizontalLayoutUI> *valueEdit = new Spy<CHorizontalLayoutUI>;
  CCst_Edit_UI *edit = new CCst_Edit_UI;
  CControlUI *other;
};

TEST(KxeEditTest, ArrowKeysStepThenClamp)
{
  EditFixture f;
  f.edit->SetNumMin(0);
  f.edit->SetNumMax(10);
  uitest::FakeEdit *native = f.Focus();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(f.edit->GetEditWnd()->GetNative(), native);

  native->Send(kMsgKeyDown, kKeyDown);  // "" steps to -1, then the clamp brings 0
  EXPECT_EQ(native->GetWindowText(), L"0");
  EXPECT_EQ(f.edit->GetText(), L"0");

  native->Type(L"10");
  native->Send(kMsgKeyDown, kKeyUp);
  EXPECT_EQ(f.edit->GetText(), L"10");
  EXPECT_TRUE(f.valueEdit->events.empty());  // event 652 reaches no ancestor

  native->Type(L"abc");  // text that is no number counts as 0
  native->Send(kMsgKeyDown, kKeyUp);
  EXPECT_EQ(f.edit->GetText(), L"1");
  EXPECT_EQ(native->selStart, 1);
  EXPECT_EQ(native->selEnd, 1);
}

TEST(KxeEditTest, StepsWithoutLimitsAndTheWheelOnlyInValueMode)
{
  EditFixture f;
  uitest::FakeEdit *native = f.Focus();
  native->Send(kMsgKeyDown, kKeyDown);
  EXPECT_EQ(native->GetWindowText(), L"-1");
  EXPECT_EQ(native->selStart, 2);

  native->Send(kMsgMouseWheel, 120u << 16);  // outside value mode: swallowed
  EXPECT_EQ(f.edit->GetText(), L"-1");
  f.edit->SetValueMode(1);
  native->Send(kMsgMouseWheel, 120u << 16);
  EXPECT_EQ(f.edit->GetText(), L"0");
  native->Send(kMsgMouseWheel, static_cast<uintptr_t>(static_cast<uint32_t>(-120) << 16));
  EXPECT_EQ(f.edit->GetText(), L"-1");
  EXPECT_TRUE(native->defaultMsgs.empty());  // the system edit saw none of them
}

TEST(KxeEditTest, LeavingCommitsTheClampedValue)
{
  EditFixture f;
  f.edit->SetNumMin(5);
  uitest::FakeEdit *native = f.Focus();
  f.other->SetFocus();
  EXPECT_EQ(f.edit->GetText(), L"5");
  ASSERT_EQ(f.ReceivedTypes(), (std::vector<int>{EVENT_CST_VALUE}));
  EXPECT_EQ(f.valueEdit->events[0].wParam, 5u);
  EXPECT_EQ(f.valueEdit->events[0].pSender, f.edit);

  // The native window closes on the next turn of the message loop and detaches itself.
  EXPECT_EQ(native->posted, (std::vector<unsigned>{ui::kMsgClose}));
  native->Pump();
  EXPECT_FALSE(native->alive);
  EXPECT_EQ(f.edit->GetEditWnd(), nullptr);
}

TEST(KxeEditTest, EnterIsReportedTwice)
{
  EditFixture f;
  uitest::FakeEdit *native = f.Focus();
  f.w.rec.seen.clear();
  native->Send(kMsgKeyDown, kKeyReturn);
  EXPECT_EQ(f.w.rec.Types(), (std::vector<CDuiString>{L"return"}));
  EXPECT_EQ(f.w.rec.seen[0].sender, f.edit);
  native->Send(kMsgKeyUp, kKeyReturn);
  // 602 to the value edit; the 600 itself then goes up the tree as any unhandled event.
  EXPECT_EQ(f.ReceivedTypes(), (std::vector<int>{EVENT_CST_VALUE_RETURN, EVENT_CST_RETURN}));
  EXPECT_EQ(f.w.rec.seen.size(), 1u);
  EXPECT_TRUE(native->defaultMsgs.empty());
}

TEST(KxeEditTest, NativeWindowSetUpFromTheOwner)
{
  EditFixture f;
  f.edit->SetText(L"42");
  f.edit->SetAttribute(L"MAXCHAR", L"6");
  f.edit->SetAttribute(L"ReadOnly", L"TRUE");
  f.edit->SetAttribute(L"numberonly", L"true");
  f.edit->SetAttribute(L"password", L"true");
  f.edit->SetAttribute(L"passwordchar", L"#");
  f.edit->SetAttribute(L"font", L"5");
  f.edit->SetAttribute(L"align", L"right");
  uitest::FakeEdit *n = f.Focus();
  EXPECT_EQ(n->GetWindowText(), L"42");
  EXPECT_EQ(n->limit, 6u);
  EXPECT_TRUE(n->readOnly);
  EXPECT_FALSE(n->modified);
  EXPECT_EQ(n->passwordChar, L'#');
  EXPECT_EQ(n->fontHeight, 14);
  EXPECT_EQ(n->GetStyle(), unsigned{ui::kStyleChild | ui::kStyleAutoHScroll | ui::kStyleRight |
                                    ui::kStylePassword | ui::kStyleNumber});
  EXPECT_EQ(n->selEnd, 2);  // the whole text selected
  EXPECT_TRUE(n->focused);
  // Text padding 4,3,4,3 leaves 92 by 24; the 14-pixel font is centred in it.
  EXPECT_EQ(n->Rect(), (KRect{4, 8, 96, 22}));
  f.edit->SetPos(KRect{0, 0, 100, 40});
  EXPECT_EQ(n->Rect(), (KRect{4, 13, 96, 27}));
  // Hiding the control takes the focus away, which closes the window.
  f.edit->SetVisible(false);
  n->Pump();
  EXPECT_EQ(f.edit->GetEditWnd(), nullptr);
}

TEST(KxeEditTest, ColoursOfTheNativeWindow)
{
  EditFixture f;
  uitest::FakeEdit *n = f.Focus();
  EXPECT_EQ(n->Send(ui::kMsgReflectColorEdit), 0);  // FFFFFFFF: the system's own colours
  EXPECT_FALSE(f.edit->GetEditWnd()->HasBrush());
  f.other->SetFocus();
  n->Pump();
  f.edit->SetAttribute(L"nativebkcolor", L"#FF333333");
  f.edit->SetAttribute(L"textcolor", L"#FF102030");
  n = f.Focus();
  EXPECT_NE(n->Send(ui::kMsgReflectColorStatic), 0);
  EXPECT_EQ(f.edit->GetEditWnd()->GetBrushColorRef(), 0x333333u);
  EXPECT_EQ(f.edit->GetEditWnd()->GetTextColorRef(), 0x302010u);  // red and blue swapped
}

TEST(KxeEditTest, PaintingTipPasswordAndStateImages)
{
  apptest::Window w;
  auto *edit = w.Attach(new KXE_CEditUI);
  edit->SetPos(KRect{0, 0, 100, 30});
  edit->SetAttribute(L"tipvalue", L"Port");
  edit->SetAttribute(L"password", L"true");
  uitest::RecordingDevice dev;
  edit->PaintText(dev);
  edit->SetText(L"secret");
  edit->PaintText(dev);
  ASSERT_EQ(dev.texts.size(), 2u);
  EXPECT_EQ(dev.texts[0].text, L"Port");
  EXPECT_EQ(dev.texts[0].color, 0xFFBAC0C5u);
  EXPECT_EQ(dev.texts[1].text, L"******");
  EXPECT_EQ(dev.texts[1].rc, (KRect{4, 3, 96, 27}));
  EXPECT_TRUE(dev.texts[1].style & DT_SINGLELINE);

  edit->SetAttribute(L"normalimage", L"n.png");
  edit->SetAttribute(L"hotimage", L"missing.png");
  Send(edit, UIEVENT_MOUSEENTER);
  edit->PaintStatusImage(dev);  // the hot image cannot be drawn: the normal one is
  EXPECT_EQ(dev.images, (std::vector<CDuiString>{L"missing.png", L"n.png"}));
  EXPECT_EQ(edit->GetState(), unsigned{UISTATE_HOT});
  edit->SetEnabled(false);
  EXPECT_EQ(edit->GetState(), 0u);
  EXPECT_EQ(edit->GetControlFlags(), 0u);
}

TEST(KxeEditTest, LimitsAndMouseRules)
{
  CCst_Edit_UI edit;
  edit.SetNumMax(1000000);
  edit.SetNumMin(-1000000);
  EXPECT_EQ(edit.GetNumMax(), 999999);
  EXPECT_EQ(edit.GetNumMin(), -999999);
  edit.SetAttribute(L"CST_NUM_MAX", L"10");
  EXPECT_EQ(edit.GetNumMax(), 10);
  edit.SetText(L"5x");
  edit.ClampText();  // within the limits: left as it is
  EXPECT_EQ(edit.GetText(), L"5x");
  edit.SetText(L"77");
  edit.ClampText();
  EXPECT_EQ(edit.GetText(), L"10");
  EXPECT_TRUE(edit.StepUp());
  EXPECT_EQ(edit.GetText(), L"10");

  // Mouse events of an edit that takes no mouse input go to its parent.
  apptest::Window w;
  auto *parent = new Spy<CHorizontalLayoutUI>;
  auto *deaf = new KXE_CEditUI;
  parent->Add(deaf);
  w.Attach(parent);
  deaf->SetMouseEnabled(false);
  Send(deaf, UIEVENT_BUTTONDOWN);
  ASSERT_EQ(parent->events.size(), 1u);
  EXPECT_EQ(deaf->GetEditWnd(), nullptr);
  Send(deaf, UIEVENT_SETCURSOR);
  EXPECT_EQ(w.pm.GetCursor(), kCursorIBeam);
}

}  // namespace
