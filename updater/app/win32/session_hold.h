// A window's hold on the end of the session (log-off, shutdown): the reason Windows shows the
// person for it while the window refuses the end. The system's functions for it are looked up in
// user32 when first used, as older systems lack them; there the window only refuses.
#pragma once

#include <string>

#include "ui_win32.h"

class CSessionHold {
 public:
  CSessionHold() = default;
  ~CSessionHold() { Release(); }
  CSessionHold(const CSessionHold &) = delete;
  CSessionHold &operator=(const CSessionHold &) = delete;

  // Gives Windows the reason why the window holds the session's end (replacing an earlier one).
  void Hold(HWND window, const wchar_t *reason);
  // Withdraws the reason; nothing when none is held.
  void Release();
  // The reason held (empty: none), and whether Windows took it.
  const std::wstring &Reason() const { return m_reason; }
  bool Taken() const { return m_taken; }

 private:
  HWND m_window = nullptr;
  std::wstring m_reason;
  bool m_taken = false;
};
