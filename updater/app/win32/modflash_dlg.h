// The window mode's top-level window: a dialog without visible controls of its own, covered by
// the main window as its child. It gives the main window a taskbar entry and icon, the modal loop,
// the keys the dialog manager would otherwise take, the arrivals of COM ports, and the session's
// end: held while a whole-package run goes on, and when it comes anyway the run is stopped as the
// X stops it, before Windows ends the process.
#pragma once

#include "main_window.h"
#include "mfc_dialog.h"
#include "session_hold.h"

class CModflashDlg : public CDialogEx {
 public:
  explicit CModflashDlg(HWND parent = nullptr);

  CDuiFrameWnd &MainWindow() { return m_wndMain; }
  // The reason the window gives Windows for holding the session's end; empty when it holds none.
  const CSessionHold &SessionHold() const { return m_sessionHold; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG *msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  HCURSOR OnQueryDragIcon() override { return reinterpret_cast<HCURSOR>(m_hIcon); }
  void OnOK() override {}  // Enter never closes the dialog

 private:
  // Holds the session's end while a whole-package run goes on (it may not end), and only then.
  void FollowRun(bool mayEnd);

  CDuiFrameWnd m_wndMain;
  HICON m_hIcon;
  CSessionHold m_sessionHold;
};
