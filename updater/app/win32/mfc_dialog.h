// The few pieces of the Windows class library the program uses, on plain Win32: a modal dialog
// from a template with the library's message loop (PreTranslateMessage before the dialog
// manager), the open-file dialog, message boxes, and do-nothing stand-ins for the shell manager,
// the visual manager and the registry key.
#pragma once

#include <string>

#include "ui_win32.h"

class CDialogEx {
 public:
  CDialogEx(UINT templateId, HWND parent);
  virtual ~CDialogEx();
  CDialogEx(const CDialogEx &) = delete;
  CDialogEx &operator=(const CDialogEx &) = delete;

  // Creates the dialog, runs the modal loop until EndDialog, destroys the window; the result
  // given to EndDialog, or -1 when the dialog could not be created.
  INT_PTR DoModal();
  void EndDialog(int result);
  HWND GetSafeHwnd() const { return m_hWnd; }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  // True when the message was handled and must not be dispatched. The base gives the dialog
  // manager its keys (Tab, Enter, Escape...).
  virtual BOOL PreTranslateMessage(MSG *msg);
  // Every message of the dialog window; the base handles painting and the drag icon, then the
  // system's dialog procedure.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void OnPaint() { Default(); }
  virtual HCURSOR OnQueryDragIcon() { return nullptr; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // The system's handling of the message being handled.
  LRESULT Default();

  HWND m_hWnd = nullptr;
  HINSTANCE m_hInstance;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  UINT m_templateId;
  HWND m_hParent;
  WNDPROC m_systemProc = nullptr;
  bool m_bEnd = false;
  int m_nResult = -1;
  MSG m_current{};
};

// An open-file dialog: filter in the library's form ("Name|pattern||"), a default extension.
class CFileDialog {
 public:
  CFileDialog(const wchar_t *filter, const wchar_t *defaultExt, HWND owner);
  // IDOK when a file was chosen, else IDCANCEL.
  INT_PTR DoModal();
  std::wstring GetPathName() const { return m_path; }

 private:
  std::wstring m_filter, m_defaultExt, m_path;
  HWND m_hOwner;
};

// A message box with the program's name as caption.
int AfxMessageBox(const wchar_t *text, UINT type = MB_OK);

// Kept only so that start-up reads as the library's: none of them does anything here.
class CShellManager {};
class CMFCVisualManagerWindows {};
class CMFCVisualManager {
 public:
  template <class T>
  static void SetDefaultManager() {}
};
inline void AfxEnableControlContainer() {}
inline void SetRegistryKey(const wchar_t *) {}
