// Test stand-ins of the screen: a text measure with a fixed advance per character, a device that
// records what is drawn, a notification recorder and fake native edit windows.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "ui_manager.h"
#include "ui_native_edit.h"

namespace uitest {

// Reports text width as advance times character count and height as the font's tmHeight, ignoring
// style; with advance 7, "abc" in a 14-high font measures 21 by 14.
class FixedAdvance : public ITextMeasure {
 public:
  explicit FixedAdvance(int advance) : advance_(advance) {}
  KSize Measure(const CDuiString &text, const TFontInfo &font, unsigned) override
  {
    return KSize{advance_ * text.GetLength(), font.tmHeight};
  }

 private:
  int advance_;
};

struct DrawnText {
  KRect rc;
  CDuiString text;
  uint32_t color;
  int font;
  unsigned style;
};

// Keeps every text draw and every image request in call order, so a test can check what was
// painted.
class RecordingDevice : public IRenderDevice {
 public:
  void DrawText(const KRect &rc, const CDuiString &text, uint32_t color, int font, unsigned style) override
  {
    texts.push_back(DrawnText{rc, text, color, font, style});
  }
  bool DrawImage(const KRect &, const CDuiString &image) override
  {
    images.push_back(image);
    // Drawing fails for an empty image name or any name containing "missing", so a test can make
    // an image fail through its name alone.
    return !image.IsEmpty() && image.find(L"missing") == CDuiString::npos;
  }
  std::vector<DrawnText> texts;
  std::vector<CDuiString> images;
};

struct Seen {
  CDuiString type;
  CControlUI *sender;
  uintptr_t wParam;
  intptr_t lParam;
};

// Subscribes in its constructor and unsubscribes in its destructor through a stored reference. It
// must therefore be destroyed before the manager it watches.
class NotifyRecorder : public INotifyUI {
 public:
  explicit NotifyRecorder(CPaintManagerUI &pm) : pm_(pm) { pm.AddNotifier(this); }
  ~NotifyRecorder() override { pm_.RemoveNotifier(this); }
  // Copies type, sender, wParam and lParam of each notification in arrival order; the record keeps
  // only the sender pointer.
  void Notify(TNotifyUI &msg) override { seen.push_back(Seen{msg.sType, msg.pSender, msg.wParam, msg.lParam}); }
  // Gives just the types in order, for comparing against an expected list.
  std::vector<CDuiString> Types() const
  {
    std::vector<CDuiString> t;
    for (const Seen &s : seen)
      t.push_back(s.type);
    return t;
  }
  std::vector<Seen> seen;

 private:
  CPaintManagerUI &pm_;
};

// Fills only type, sender, mouse point and wParam; timestamp, key, key state and lParam stay zero.
inline TEventUI MakeEvent(int type, CControlUI *sender = nullptr, KPoint pt = {}, uintptr_t wParam = 0)
{
  TEventUI e;
  e.Type = type;
  e.pSender = sender;
  e.ptMouse = pt;
  e.wParam = wParam;
  return e;
}

// One fake edit window: text, selection, caret, style, and the messages its procedure saw.
class FakeEdit : public INativeEdit {
 public:
  // sink is not owned and must stay valid for as long as this fake edit is used.
  FakeEdit(INativeEditSink *sink, unsigned style, KRect rc) : sink_(sink), style_(style), rc_(rc) {}
  // Logs each message passed on to the system's handling and answers 0.
  intptr_t DefaultProc(unsigned msg, uintptr_t, intptr_t) override
  {
    defaultMsgs.push_back(msg);
    return 0;
  }
  // Posted messages only queue up until Pump delivers them.
  void PostMessage(unsigned msg, uintptr_t, intptr_t) override { posted.push_back(msg); }
  void Destroy() override
  {
    // A second Destroy does nothing, so the sink's OnFinalMessage runs once.
    if (!alive)
      return;
    alive = false;
    sink_->OnFinalMessage();
  }
  void SetWindowText(const CDuiString &text) override
  {
    text_ = text;
    // Setting the text resets the selection to 0,0, whereas Type puts the caret at the end.
    selStart = selEnd = 0;
    // The change notification reaches the window through the kit's reflection, before this returns.
    sink_->HandleMessage(ui::kMsgReflectCommand, static_cast<uintptr_t>(ui::kEditChange) << 16, 0);
  }
  CDuiString GetWindowText() const override { return text_; }
  // The start is clamped to 0..n and a negative end means the end of the text; for "abcd",
  // SetSel(-3, -1) gives 0,4 and SetSel(2, 9) gives 2,4.
  void SetSel(int start, int end) override
  {
    int n = text_.GetLength();
    selStart = std::min(std::max(start, 0), n);
    selEnd = end < 0 ? n : std::min(end, n);
  }
  void GetSel(int *start, int *end) const override { *start = selStart, *end = selEnd; }
  void SetLimitText(unsigned chars) override { limit = chars; }
  void SetPasswordChar(wchar_t c) override { passwordChar = c; }
  void SetReadOnly(bool on) override { readOnly = on; }
  void SetModify(bool on) override { modified = on; }
  void SetMargins(int left, int right) override { marginL = left, marginR = right; }
  void SetFontHeight(int h) override { fontHeight = h; }
  void Enable(bool on) override { enabled = on; }
  unsigned GetStyle() const override { return style_; }
  void SetStyle(unsigned style) override { style_ = style; }
  // Without resize only the top-left moves and the size is kept; rc_ 0,0,100,20 moved to 10,5
  // becomes 10,5,110,25.
  void MoveTo(const KRect &rc, bool resize) override
  {
    if (resize)
      rc_ = rc;
    else
      rc_ = KRect{rc.left, rc.top, rc.left + rc_.GetWidth(), rc.top + rc_.GetHeight()};
  }
  void ShowNoActivate() override { shown = true; }
  void TakeKeyboardFocus() override { focused = true; }
  void InvalidateClient() override { ++invalidates; }

  // What the user does: typing replaces the text and moves the caret to its end.
  void Type(const CDuiString &text)
  {
    text_ = text;
    selStart = selEnd = text.GetLength();
    sink_->HandleMessage(ui::kMsgReflectCommand, static_cast<uintptr_t>(ui::kEditChange) << 16, 0);
  }
  // Hands a message straight to the sink and returns its answer, as if the system delivered it.
  intptr_t Send(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0) { return sink_->HandleMessage(msg, wParam, lParam); }
  // The message loop delivers what was posted; a close destroys the window.
  void Pump()
  {
    // Swapping out the queue first means anything posted during delivery waits for the next Pump.
    std::vector<unsigned> msgs;
    msgs.swap(posted);
    // Only a close does anything, and only while the window is alive; every other posted message
    // is dropped.
    for (unsigned m : msgs)
      if (alive && m == ui::kMsgClose)
        Destroy();
  }
  const KRect &Rect() const { return rc_; }

  // The starting values let a test tell whether a setter ran, for example margins stay -1 until
  // SetMargins is called.
  bool alive = true, readOnly = false, modified = true, enabled = false, shown = false, focused = false;
  int selStart = 0, selEnd = 0, marginL = -1, marginR = -1, fontHeight = 0, invalidates = 0;
  unsigned limit = 0;
  wchar_t passwordChar = 0;
  std::vector<unsigned> defaultMsgs, posted;

 private:
  INativeEditSink *sink_;
  unsigned style_;
  KRect rc_;
  CDuiString text_;
};

// Owns every fake edit it made, as the system owns its windows.
class FakeEditHost : public INativeEditHost {
 public:
  // The fake stays owned by the host even after Destroy, so a test can still inspect an edit that
  // was closed.
  INativeEdit *CreateEdit(INativeEditSink *sink, unsigned style, const KRect &rc) override
  {
    edits.push_back(std::make_unique<FakeEdit>(sink, style, rc));
    return edits.back().get();
  }
  // The most recently created edit, or nullptr when none has been made.
  FakeEdit *Last() const { return edits.empty() ? nullptr : edits.back().get(); }
  std::vector<std::unique_ptr<FakeEdit>> edits;
};

}  // namespace uitest
