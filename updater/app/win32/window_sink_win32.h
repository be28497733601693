// The window mode's sink of the engine's messages: real window messages and message boxes.
#pragma once

#include "window_sink.h"

class CWin32WindowSink : public WindowSink {
 public:
  bool Post(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam) override;
  intptr_t Send(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam) override;
  void MessageBox(const CStringW &text) override;
};
