// The kit's windows without a screen: messages wait in one queue, timers run on a virtual clock
// and modal loops ask a driver (the test) what the user does. Nothing happens until the caller
// pumps, advances the clock or runs a modal loop.
#pragma once

#include <functional>
#include <vector>

#include "ui_window.h"

namespace uiheadless {

struct WindowInfo {
  UIHWND parent = nullptr;
  CDuiString name;
  unsigned style = 0, exStyle = 0;
  KRect rect;  // screen rectangle; the client area is the whole window
  bool visible = false, enabled = true;
  int centred = 0;  // how often CenterWindow ran
};

// The headless screen's work area.
KRect WorkArea();

// Null for a handle that is not a live window.
CWindowWnd *FromHandle(UIHWND window);
const WindowInfo *Info(UIHWND window);
std::vector<CWindowWnd *> LiveWindows();

// Runs queued messages and each window's posted work and asynchronous notifications until none
// is left; how many ran.
int Pump();
// Moves the virtual clock on, firing each timer as it falls due (a window timer as its message,
// a control timer through its window's paint manager), pumping after each.
void Advance(unsigned ms);
unsigned long long Now();

// Asked whenever a modal loop has nothing left to run: act on the window (click, say) and return
// true, or return false to let the clock run to the next timer. When no timer is left either, or
// an hour of virtual time has passed, the loop closes the window itself, as a user would.
using ModalDriver = std::function<bool(CWindowWnd &)>;
void SetModalDriver(ModalDriver driver);
int ModalDepth();

// Forgets every window, message and timer and the driver.
void Reset();

}  // namespace uiheadless
