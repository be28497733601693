// Native edit windows on Windows: a class that superclasses the system's "Edit", whose messages
// reach the sink first; what the sink does not handle goes to the system edit.
#pragma once

#include "ui_native_edit.h"
#include "ui_win32.h"

namespace ui {

class CWin32EditHost : public INativeEditHost {
 public:
  // Edits are created as children of parent; the class is registered at the first creation.
  explicit CWin32EditHost(HWND parent, const wchar_t *className = L"KXE_CEditWnd",
                          const wchar_t *superClassName = L"Edit");
  INativeEdit *CreateEdit(INativeEditSink *sink, unsigned style, const KRect &rc) override;
  void SetParent(HWND parent) { m_hParent = parent; }

 private:
  HWND m_hParent;
  const wchar_t *m_className;
  const wchar_t *m_superClassName;
};

// A parent's share of its native edits: the command and colour messages a child edit sends its
// parent go back to that child as the kit's reflected messages. True when msg was one of them.
bool ReflectToChildEdit(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

}  // namespace ui
