// The system's single-line edit window, as the program's edit control drives it: the Win32
// "Edit" class on Windows, a fake that keeps text, selection and caret in tests. Messages carry
// the system's numbers.
#pragma once

#include <cstdint>

#include "ui_types.h"

namespace ui {

enum : unsigned {
  kMsgCreate = 0x0001,
  kMsgKillFocus = 0x0008,
  kMsgClose = 0x0010,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgTimer = 0x0113,
  kMsgMouseWheel = 0x020A,
  kMsgPrint = 0x0317,
  kMsgReflectCommand = 0x2111,     // a child's WM_COMMAND reflected back to it
  kMsgReflectColorEdit = 0x2133,   // WM_CTLCOLOREDIT reflected
  kMsgReflectColorStatic = 0x2138, // WM_CTLCOLORSTATIC reflected
};

enum : unsigned { kEditChange = 0x300, kEditUpdate = 0x400 };  // high word of a command's wParam

enum : unsigned {
  kStyleChild = 0x40000000, kStylePopup = 0x80000000, kStyleVisible = 0x10000000,
  kStyleAutoHScroll = 0x80, kStyleCenter = 0x1, kStyleRight = 0x2, kStylePassword = 0x20,
  kStyleNumber = 0x2000,
};

enum : unsigned { kKeyReturn = 0x0D, kKeyTab = 0x09, kKeyUp = 38, kKeyDown = 40 };

}  // namespace ui

// What the window procedure of a superclassed edit is: messages arrive here first; the rest go to
// the system edit's own procedure (INativeEdit::DefaultProc).
class INativeEditSink {
 public:
  virtual ~INativeEditSink() = default;
  virtual intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) = 0;
  // After the system destroyed the window.
  virtual void OnFinalMessage() = 0;
};

class INativeEdit {
 public:
  virtual ~INativeEdit() = default;
  virtual intptr_t DefaultProc(unsigned msg, uintptr_t wParam, intptr_t lParam) = 0;
  // Queued for the message loop.
  virtual void PostMessage(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0) = 0;
  virtual void Destroy() = 0;

  // Setting the text raises the edit's change notification (a reflected command) at once.
  virtual void SetWindowText(const CDuiString &text) = 0;
  virtual CDuiString GetWindowText() const = 0;
  virtual void SetSel(int start, int end) = 0;
  virtual void GetSel(int *start, int *end) const = 0;
  virtual void SetLimitText(unsigned chars) = 0;
  virtual void SetPasswordChar(wchar_t c) = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual void SetModify(bool on) = 0;
  virtual void SetMargins(int left, int right) = 0;
  virtual void SetFontHeight(int metricHeight) = 0;
  virtual void Enable(bool on) = 0;
  virtual unsigned GetStyle() const = 0;
  virtual void SetStyle(unsigned style) = 0;
  virtual void MoveTo(const KRect &rc, bool resize) = 0;
  virtual void ShowNoActivate() = 0;
  virtual void TakeKeyboardFocus() = 0;
  virtual void InvalidateClient() = 0;
  // A colour request answered: the text colour and background brush (system colour order) set on
  // the device context wParam named; returns the brush for the system (non-zero here).
  virtual intptr_t UseColors(uintptr_t dc, uint32_t textRef, uint32_t brushRef)
  {
    (void)dc, (void)textRef, (void)brushRef;
    return 1;
  }
};

// The system side: creates edit windows whose messages go to a sink.
class INativeEditHost {
 public:
  virtual ~INativeEditHost() = default;
  virtual INativeEdit *CreateEdit(INativeEditSink *sink, unsigned style, const KRect &rc) = 0;
};
