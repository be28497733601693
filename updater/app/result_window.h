// The small modal window shown at the end of every update: the result, a note under it when the run
// left one, a five-step countdown on its button (900 ms a step), then it closes itself; its close
// button ends it earlier.
#pragma once

#include "ui_window.h"

class CDuiFrameWndNotify : public WindowImplBase {
 public:
  static constexpr unsigned TIMER_NOTIFY_COUNTDOWN = 1799;
  static constexpr unsigned kStepMs = 900;

  CDuiFrameWndNotify() = default;

  const wchar_t *GetWindowClassName() const override { return L"DUIMainFrame"; }
  intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  void InitWindow() override {}
  void OnClick(TNotifyUI &) override {}
  void Notify(TNotifyUI &msg) override;

  void SetHandles(UIHWND owner, UIHWND self);
  void SetResult(int result) { m_nResult = result; }
  // After Create: the note in a line of its own under the result ("notify_note"), the window grown
  // to hold it and centred again. No note, or a skin without that line, leaves the window as it is.
  void ShowNote(const CDuiString &note);
  intptr_t OnTimer(unsigned msg, uintptr_t wParam, intptr_t lParam);

  bool m_bCountdownOver = false;
  int32_t m_nResult = 0;
  int32_t m_nCountdown = 0;
  UIHWND m_hOwner = nullptr;
  UIHWND m_hSelf = nullptr;
  CControlUI *m_pWarnMsg = nullptr;
  CControlUI *m_pOkBtn = nullptr;

 protected:
  CDuiString GetSkinFile() override { return L"//skin//xml//duilib_notify.xml"; }
  CDuiString GetSkinFolder() override { return L""; }

 private:
  const wchar_t *ResultText() const { return m_nResult == 1 ? L"Update SUCCESS!!!" : L"Update FAIL!!!"; }
  void CloseNow();
};
