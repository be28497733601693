// The kit's window: CWindowWnd is one system window whose messages reach HandleMessage;
// WindowImplBase builds a window's control tree from its skin and turns the window's messages into
// the paint manager's work. The system side lives in a backend, one source per system: Win32 (real
// windows) or headless (no screen: messages, timers and modal loops are driven by the caller, see
// ui_window_headless.h). Sources that also include <windows.h> undefine its SendMessage and
// PostMessage macros before this header.
#pragma once

#include <cstdint>

#include "ui_builder.h"
#include "ui_manager.h"
#include "ui_services.h"

using UIHWND = void *;  // the system's window handle

namespace ui {

// Window messages the windows use, with the system's numbers.
enum : unsigned {
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,
  kMsgPaint = 0x000F,
  kMsgNcHitTest = 0x0084,
  kMsgNcMouseMove = 0x00A0,
  kMsgNcLButtonDown = 0x00A1,
  kMsgChar = 0x0102,
  kMsgLButtonDblClk = 0x0203,
  kMsgCut = 0x0300,
  kMsgCopy = 0x0301,
  kMsgPaste = 0x0302,
  kMsgClear = 0x0303,
  kMsgUndo = 0x0304,
  kMsgUser = 0x0400,
};

// Hit-test answers of the non-client hit test.
enum : int { kHitClient = 1, kHitCaption = 2 };

// Window styles the windows are created with.
enum : unsigned {
  kStyleClipSiblings = 0x04000000,
  kStyleClipChildren = 0x02000000,
  kStyleCaption = 0x00C00000,
  kStyleSysMenu = 0x00080000,
  // The kit's dialog style: popup, visible, caption, system menu, clip siblings and children.
  kStyleDialog = 0x96C80000,
};

// Dialog answers.
enum : int { kIdOk = 1, kIdCancel = 2 };

}  // namespace ui

// Every member of CWindowWnd but FinalMessage is the backend's; WindowImplBase is portable. A
// backend also runs the control timers of GetPaintManager (CPaintManagerUI::GetTimers), its posted
// tasks and asynchronous notifications, and lends the manager a text measure and native edits.
class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd &) = delete;
  CWindowWnd &operator=(const CWindowWnd &) = delete;

  UIHWND GetHWND() const { return m_hWnd; }
  operator UIHWND() const { return m_hWnd; }

  bool RegisterWindowClass();
  bool RegisterSuperclass();

  // Null when the window cannot be made. HandleMessage sees the creation message before it returns.
  UIHWND Create(UIHWND parent, const wchar_t *name, unsigned style, unsigned exStyle, int x, int y, int cx,
                int cy, void *menu = nullptr);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Runs a modal loop (the parent disabled meanwhile) until this window is destroyed; the code that
  // Close gave, or -1.
  int ShowModal();
  // Posts the close message with the code ShowModal returns.
  void Close(int ret = ui::kIdOk);
  // Centres the window over its parent, or over the work area without one.
  void CenterWindow();
  // Gives the client area this size.
  void ResizeClient(int cx, int cy);
  KRect GetClientRect() const;
  KPoint ScreenToClient(KPoint screen) const;

  intptr_t SendMessage(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);
  bool PostMessage(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);

  // A system timer of this window: its message arrives with the id as wParam.
  bool SetTimer(unsigned id, unsigned elapse);
  bool KillTimer(unsigned id);

  virtual intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam);

  // The manager of the window's controls, when it has one; the backend runs its timers and posted
  // work.
  virtual CPaintManagerUI *GetPaintManager() { return nullptr; }

  // For the backend: the system destroyed the window; forgets the handle, then OnFinalMessage.
  void FinalMessage();

 protected:
  virtual const wchar_t *GetWindowClassName() const = 0;
  virtual const wchar_t *GetSuperClassName() const { return nullptr; }
  virtual unsigned GetClassStyle() const { return 0; }
  // The system's own handling of a message (destroying the window on a close, say).
  intptr_t DefaultHandle(unsigned msg, uintptr_t wParam, intptr_t lParam);
  // After the window is gone; the object may be deleted here.
  virtual void OnFinalMessage(UIHWND hWnd);

  UIHWND m_hWnd = nullptr;

 private:
  friend struct WindowBackend;
};

class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  CPaintManagerUI *GetPaintManager() override { return &m_pm; }
  CPaintManagerUI &GetManager() { return m_pm; }

  void Notify(TNotifyUI &msg) override;
  CControlUI *CreateControl(const wchar_t *className) override;

  virtual void InitWindow() {}
  virtual void OnClick(TNotifyUI &msg);

  // The skin's caption band: the non-client hit test answers caption inside it, except over a
  // control that takes clicks (buttons, options, edits).
  int HitTest(KPoint clientPoint);
  // Lays the control tree out in the client area; the first time also raises "windowinit".
  void Layout();

 protected:
  virtual CDuiString GetSkinFile() = 0;
  virtual CDuiString GetSkinFolder() = 0;
  virtual intptr_t HandleCustomMessage(unsigned msg, uintptr_t wParam, intptr_t lParam, bool &handled);
  virtual intptr_t OnCreate();
  virtual intptr_t OnSize(unsigned msg, uintptr_t wParam, intptr_t lParam, bool &handled);
  virtual intptr_t OnDestroy();

  CPaintManagerUI m_pm;

 private:
  std::unique_ptr<CControlUI> m_root;
  bool m_bInitSent = false;
};
