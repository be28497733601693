// The window mode's top-level window: a dialog without visible controls of its own, covered by
// the main window as its child. It gives the main window a taskbar entry and icon, the modal loop,
// the keys the dialog manager would otherwise take, and the arrivals of COM ports.
#pragma once

#include "main_window.h"
#include "mfc_dialog.h"

class CModflashDlg : public CDialogEx {
 public:
  explicit CModflashDlg(HWND parent = nullptr);

  CDuiFrameWnd &MainWindow() { return m_wndMain; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG *msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  HCURSOR OnQueryDragIcon() override { return reinterpret_cast<HCURSOR>(m_hIcon); }
  void OnOK() override {}  // Enter never closes the dialog

 private:
  CDuiFrameWnd m_wndMain;
  HICON m_hIcon;
};
