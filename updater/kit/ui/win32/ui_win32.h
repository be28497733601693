// The Windows headers for the kit's Win32 host. The kit's own names come first (its text-style
// enum shares the system's DT_ names); then the system's macros that would rename the kit's
// methods (DrawText, SendMessage, GetWindowText...) are dropped: this code calls the W functions.
#pragma once

#include "ui_types.h"
#include "win32_api.h"

#undef DrawText
#undef SendMessage
#undef PostMessage
#undef MessageBox
#undef GetWindowText
#undef SetWindowText
#undef CreateWindow
#undef GetClassName
#undef LoadImage
#undef CreateDialog

namespace ui {

// ARGB as the kit keeps it to the system's colour (red and blue swapped, alpha dropped).
inline COLORREF ToColorRef(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
inline RECT ToRect(const KRect &rc) { return RECT{rc.left, rc.top, rc.right, rc.bottom}; }
inline KRect FromRect(const RECT &rc) { return KRect{rc.left, rc.top, rc.right, rc.bottom}; }

// Centres a window over its parent (a child window) or its visible owner, else over the work
// area, and keeps it inside the work area.
void CenterOverOwner(HWND hwnd);

}  // namespace ui
