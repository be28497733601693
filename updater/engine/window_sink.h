// Where the engine's window messages and message boxes go. The window mode installs a sink that
// posts to its window; console mode keeps the null sink; tests record.
#pragma once

#include <cstdint>

#include "kstring.h"

using UpdWindow = void *;  // the window that receives a thread's messages; null in console mode

enum : unsigned {
  WM_UPD_LOG_TEXT = 8525,
  WM_UPD_SUCCEED = 8526,
  WM_UPD_FAILED = 8527,
  WM_UPD_PROGRESS = 8528,
  WM_UPD_REBOOT_SUCCEED = 8530,
  WM_UPD_REBOOT_FAILED = 8531,
  WM_UPD_TOOL_TEXT = 8532,
  WM_UPD_STATUS_TEXT = 8533,
  WM_UPD_CHILD_STARTED = 10524,
  WM_UPD_CHILD_ENDED = 10525,
};

class WindowSink {
 public:
  virtual ~WindowSink() = default;
  // false when the message could not be posted; the caller then still owns what wParam points at.
  virtual bool Post(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual intptr_t Send(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void MessageBox(const CStringW &text) = 0;  // modal, an OK button
};

WindowSink &CurrentWindowSink();
void SetWindowSink(WindowSink *sink);  // nullptr restores the null sink

// Hands a heap text (made with new[]) to the window; released here when the window is null or
// the post fails.
void PostWindowText(UpdWindow window, unsigned message, char *text, intptr_t lParam = 0);
// A heap copy of text: length + 1 zero-filled bytes made with new[], then the text.
char *NewWindowText(const CStringA &text);
void ShowMessageBox(const CStringW &text);
