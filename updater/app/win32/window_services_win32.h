// The window services on the desktop: the system's windows, file dialog, message boxes, process
// list, version resource and process handles.
#pragma once

#include "ui_services.h"

class CWin32WindowServices : public IWindowServices {
 public:
  intptr_t SendMessage(UIHWND to, unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  void Minimize(UIHWND window) override;
  KRect GetWindowRect(UIHWND window) override;
  void MoveWindow(UIHWND window, int x, int y, int cx, int cy, bool repaint) override;
  void SetWindowSize(UIHWND window, int cx, int cy) override;
  void BringToTop(UIHWND window) override;
  void CenterWindow(UIHWND window) override;
  KRect GetWorkArea() override;
  bool OpenFileDialog(UIHWND owner, const wchar_t *filter, const wchar_t *defaultExt, CDuiString &path) override;
  int MessageBox(UIHWND owner, const wchar_t *text, const wchar_t *caption, unsigned type) override;
  bool ProcessSnapshot(std::vector<ui::ProcessEntry> &out) override;
  bool ProductVersion(uint32_t &mostSignificant, uint32_t &leastSignificant) override;
  void EndProcess(uintptr_t handle) override;
};
