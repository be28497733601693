/*
 * Runs a dialog template as a modal window with its own message loop and routes its messages to
 * virtual handlers on the C++ object. DoModal passes the object through the creation parameter. At
 * WM_INITDIALOG, DialogProc stores it in DWLP_USER and subclasses the window, so SubclassProc
 * sends every message through WindowProc, and Default hands the recorded message to the saved
 * system procedure. EndDialog sets the flag the loop tests after each message. CFileDialog turns a
 * pipe-separated filter into the NUL-separated form the open-file dialog needs.
 */
#include "mfc_dialog.h"

#include <commdlg.h>

CDialogEx::CDialogEx(UINT templateId, HWND parent)
    : m_hInstance(GetModuleHandleW(nullptr)), m_templateId(templateId), m_hParent(parent)
{
}

CDialogEx::~CDialogEx()
{
  if (m_hWnd)
    DestroyWindow(m_hWnd);
}

INT_PTR CDialogEx::DoModal()
{
  // Reset so a second DoModal on the same object runs its loop again instead of returning at once
  // with the old result.
  m_bEnd = false;
  m_nResult = -1;
  // OnInitDialog runs inside this call, through DialogProc's WM_INITDIALOG branch, before the loop
  // starts.
  if (!CreateDialogParamW(m_hInstance, MAKEINTRESOURCEW(m_templateId), m_hParent, &CDialogEx::DialogProc,
                          reinterpret_cast<LPARAM>(this)))
    return -1;
  if (m_hParent)
    EnableWindow(m_hParent, FALSE);
  MSG msg;
  while (!m_bEnd) {
    // GetMessageW returns 0 for WM_QUIT and -1 on error; either ends the loop without a result
    // from EndDialog.
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0)
        PostQuitMessage(static_cast<int>(msg.wParam));  // the quit belongs to the loop outside
      break;
    }
    // The derived class sees each message first; only messages it did not handle are translated
    // and dispatched.
    if (!PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (m_hParent)
    EnableWindow(m_hParent, TRUE);
  // SubclassProc clears m_hWnd at WM_NCDESTROY, so after this the destructor finds no window to
  // destroy.
  if (m_hWnd)
    DestroyWindow(m_hWnd);
  // -1 when the loop ended through WM_QUIT or an error rather than EndDialog.
  return m_nResult;
}

void CDialogEx::EndDialog(int result)
{
  m_nResult = result;
  m_bEnd = true;
  if (m_hWnd)
    PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
}

BOOL CDialogEx::PreTranslateMessage(MSG *msg)
{
  // Only keyboard messages go to the dialog manager; mouse and all other messages are dispatched
  // normally.
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !m_hWnd)
    return FALSE;
  return IsDialogMessageW(m_hWnd, msg);
}

LRESULT CDialogEx::WindowProc(UINT msg, WPARAM, LPARAM)
{
  switch (msg) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    default:
      return Default();
  }
}

LRESULT CDialogEx::Default()
{
  // m_current holds the message SubclassProc is handling, so the original parameters reach the
  // system procedure even though WindowProc's arguments are not passed here.
  return CallWindowProcW(m_systemProc, m_current.hwnd, m_current.message, m_current.wParam, m_current.lParam);
}

INT_PTR CALLBACK CDialogEx::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_INITDIALOG) {
    // The object is tied to the window and the window procedure subclassed (so that WindowProc
    // sees every message), then the dialog's own set-up runs.
    auto *self = reinterpret_cast<CDialogEx *>(lParam);
    // DWLP_USER is set before subclassing because SubclassProc reads the object from it for every
    // message it receives.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->m_hWnd = hwnd;
    self->m_systemProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CDialogEx::SubclassProc)));
    return self->OnInitDialog();
  }
  // Messages arriving before WM_INITDIALOG find DWLP_USER still zero and are left to the dialog
  // manager.
  auto *self = reinterpret_cast<CDialogEx *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self)
    return FALSE;
  switch (msg) {
    case WM_COMMAND:
      // Every WM_COMMAND is reported handled; Enter and Escape arrive here as IDOK and IDCANCEL
      // through IsDialogMessageW.
      if (LOWORD(wParam) == IDOK)
        self->OnOK();
      else if (LOWORD(wParam) == IDCANCEL)
        self->OnCancel();
      return TRUE;
    case WM_CLOSE:
      self->OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK CDialogEx::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto *self = reinterpret_cast<CDialogEx *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Saving and restoring m_current keeps Default correct when a handler sends a message that
  // re-enters this procedure.
  MSG saved = self->m_current;
  self->m_current = MSG{hwnd, msg, wParam, lParam, 0, {0, 0}};
  LRESULT r = self->WindowProc(msg, wParam, lParam);
  self->m_current = saved;
  // The original procedure is put back and m_hWnd cleared, so EndDialog, DoModal and the
  // destructor no longer use the dead handle.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->m_systemProc));
    self->m_hWnd = nullptr;
  }
  return r;
}

CFileDialog::CFileDialog(const wchar_t *filter, const wchar_t *defaultExt, HWND owner)
    : m_filter(filter), m_defaultExt(defaultExt), m_hOwner(owner)
{
  // "Bin|*.bin||" becomes "Bin\0*.bin\0\0", and the extra NUL pushed below ensures a double NUL
  // even without a trailing "||".
  for (wchar_t &c : m_filter)
    if (c == L'|')
      c = L'\0';
  m_filter.push_back(L'\0');
  // "*.bin" becomes "bin", the form lpstrDefExt takes.
  if (!m_defaultExt.empty() && m_defaultExt.compare(0, 2, L"*.") == 0)
    m_defaultExt.erase(0, 2);
}

INT_PTR CFileDialog::DoModal()
{
  // Zeroed so the dialog opens with no initial file name; the chosen path is limited to MAX_PATH
  // characters.
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hOwner;
  ofn.lpstrFilter = m_filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  // Cancel and failure both give IDCANCEL, leaving m_path unchanged.
  if (!GetOpenFileNameW(&ofn))
    return IDCANCEL;
  m_path = file;
  return IDOK;
}

int AfxMessageBox(const wchar_t *text, UINT type)
{
  return MessageBoxW(GetActiveWindow(), text, L"Modflash", type);
}
