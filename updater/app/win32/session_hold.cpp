/*
 * Gives Windows a window's reason for holding the session's end, through user32 functions looked
 * up once on first use; Hold first withdraws any earlier reason.
 */
#include "session_hold.h"

namespace {

using ReasonCreate = BOOL(WINAPI *)(HWND, LPCWSTR);
using ReasonDestroy = BOOL(WINAPI *)(HWND);

template <class F>
F User32Function(const char *name)
{
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  FARPROC f = user32 ? GetProcAddress(user32, name) : nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

void CSessionHold::Hold(HWND window, const wchar_t *reason)
{
  Release();
  static const auto create = User32Function<ReasonCreate>("ShutdownBlockReasonCreate");
  m_window = window;
  m_reason = reason;
  // Without the function, or when Windows refuses, m_reason is still kept but Taken reports false.
  m_taken = create && create(window, reason);
}

void CSessionHold::Release()
{
  if (!m_window)
    return;
  static const auto destroy = User32Function<ReasonDestroy>("ShutdownBlockReasonDestroy");
  if (m_taken && destroy)
    destroy(m_window);
  m_window = nullptr;
  m_reason.clear();
  m_taken = false;
}
