// What the windows need of the desktop beyond their own windows: the host dialog (a window of the
// system that is not the kit's), the work area, the file dialog, message boxes, the process list,
// the program's version resource and the external tools' process handles. Win32 answers on Windows;
// tests install a recording fake (headless/ui_services_fake.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui_types.h"

using UIHWND = void *;

namespace ui {

// Message box buttons and icon, the system's values.
enum : unsigned { kMbOk = 0x0, kMbOkCancel = 0x1, kMbIconExclamation = 0x30 };

struct ProcessEntry {
  uint32_t pid = 0;
  std::wstring exeName;
};

}  // namespace ui

class IWindowServices {
 public:
  virtual ~IWindowServices() = default;

  // A window that is not the kit's.
  virtual intptr_t SendMessage(UIHWND to, unsigned msg, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void Minimize(UIHWND window) = 0;
  virtual KRect GetWindowRect(UIHWND window) = 0;
  virtual void MoveWindow(UIHWND window, int x, int y, int cx, int cy, bool repaint) = 0;
  // New size, same place and Z order.
  virtual void SetWindowSize(UIHWND window, int cx, int cy) = 0;
  // To the top of the Z order, same place and size.
  virtual void BringToTop(UIHWND window) = 0;
  // Centred over its owner, or over the work area without one.
  virtual void CenterWindow(UIHWND window) = 0;
  virtual KRect GetWorkArea() = 0;

  // An open-file dialog; filter as "name|patterns||". False when the user cancels.
  virtual bool OpenFileDialog(UIHWND owner, const wchar_t *filter, const wchar_t *defaultExt, CDuiString &path) = 0;
  // Modal; the button pressed (ui::kIdOk, ui::kIdCancel). A null owner makes it the application's.
  virtual int MessageBox(UIHWND owner, const wchar_t *text, const wchar_t *caption, unsigned type) = 0;

  // The running processes; false when no snapshot can be had.
  virtual bool ProcessSnapshot(std::vector<ui::ProcessEntry> &out) = 0;
  // The two product-version words of the program's version resource; false without one.
  virtual bool ProductVersion(uint32_t &mostSignificant, uint32_t &leastSignificant) = 0;
  // Ends an external tool (exit code -1) and closes its handle.
  virtual void EndProcess(uintptr_t handle) = 0;
};

// The installed services; until one is installed, services that do nothing (message boxes answer
// Cancel, no dialog is chosen, no process runs).
IWindowServices &WindowServices();
void SetWindowServices(IWindowServices *services);  // nullptr restores the do-nothing services
