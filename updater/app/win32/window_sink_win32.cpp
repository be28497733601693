/*
 * Delivers the engine's messages to real windows; a null window is refused, Post then reporting
 * false and Send returning 0 without calling the system.
 */
#include "window_sink_win32.h"

#include "mfc_dialog.h"

bool CWin32WindowSink::Post(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
  return window && PostMessageW(static_cast<HWND>(window), message, wParam, lParam) != 0;
}

intptr_t CWin32WindowSink::Send(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
  return window ? SendMessageW(static_cast<HWND>(window), message, wParam, lParam) : 0;
}

void CWin32WindowSink::MessageBox(const CStringW &text) { AfxMessageBox(text.c_str(), MB_OK); }
