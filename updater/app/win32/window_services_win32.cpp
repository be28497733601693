/*
 * Carries out each window service with the plain Win32 call on the handle it is given, turning the
 * kit's handle type into HWND by a cast and system rectangles into KRect through ui::FromRect. The
 * file dialog, message box, process list and version lookup report failure through their return
 * values.
 */
#include "window_services_win32.h"

#include <vector>

#include "mfc_dialog.h"

#include <tlhelp32.h>

namespace {

HWND H(UIHWND h) { return static_cast<HWND>(h); }

}  // namespace

intptr_t CWin32WindowServices::SendMessage(UIHWND to, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  return SendMessageW(H(to), msg, wParam, lParam);
}

void CWin32WindowServices::Minimize(UIHWND window) { ShowWindow(H(window), SW_MINIMIZE); }

KRect CWin32WindowServices::GetWindowRect(UIHWND window)
{
  RECT rc{};
  ::GetWindowRect(H(window), &rc);
  return ui::FromRect(rc);
}

void CWin32WindowServices::MoveWindow(UIHWND window, int x, int y, int cx, int cy, bool repaint)
{
  ::MoveWindow(H(window), x, y, cx, cy, repaint);
}

void CWin32WindowServices::SetWindowSize(UIHWND window, int cx, int cy)
{
  // SWP_NOMOVE and SWP_NOZORDER make the zero position and null insert-after ignored, so only the
  // size changes.
  SetWindowPos(H(window), nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
}

void CWin32WindowServices::BringToTop(UIHWND window)
{
  // HWND_TOP raises the window in the z-order; the zero position and size are ignored under
  // SWP_NOMOVE and SWP_NOSIZE.
  SetWindowPos(H(window), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CWin32WindowServices::CenterWindow(UIHWND window) { ui::CenterOverOwner(H(window)); }

KRect CWin32WindowServices::GetWorkArea()
{
  RECT rc{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
  return ui::FromRect(rc);
}

bool CWin32WindowServices::OpenFileDialog(UIHWND owner, const wchar_t *filter, const wchar_t *defaultExt,
                                          CDuiString &path)
{
  CFileDialog dialog(filter, defaultExt, H(owner));
  if (dialog.DoModal() != IDOK)
    return false;
  path = dialog.GetPathName();
  return true;
}

int CWin32WindowServices::MessageBox(UIHWND owner, const wchar_t *text, const wchar_t *caption, unsigned type)
{
  // Without an owner the box goes to AfxMessageBox, which takes no caption from here; an owned box
  // with a null or empty caption gets "Modflash".
  if (!owner)
    return AfxMessageBox(text, type);
  return MessageBoxW(H(owner), text, caption && *caption ? caption : L"Modflash", type);
}

bool CWin32WindowServices::ProcessSnapshot(std::vector<ui::ProcessEntry> &out)
{
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE)
    return false;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  // Entries are appended, so out keeps whatever it held before; false comes only when the snapshot
  // itself fails.
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe))
    out.push_back(ui::ProcessEntry{pe.th32ProcessID, pe.szExeFile});
  CloseHandle(snap);
  return true;
}

bool CWin32WindowServices::ProductVersion(uint32_t &mostSignificant, uint32_t &leastSignificant)
{
  wchar_t path[MAX_PATH] = {};
  // The running program's own file: its fixed version block, read at the root "\\", gives the
  // product version.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0)
    return false;
  std::vector<char> data(size);
  VS_FIXEDFILEINFO *info = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoW(path, 0, size, data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &len) || !info)
    return false;
  mostSignificant = info->dwProductVersionMS;
  leastSignificant = info->dwProductVersionLS;
  return true;
}

void CWin32WindowServices::EndProcess(uintptr_t handle)
{
  HANDLE process = reinterpret_cast<HANDLE>(handle);
  TerminateProcess(process, static_cast<UINT>(-1));
  // The runner has told the window the tool ended before it closed its own handle, so this one
  // still names the tool: closing it here leaves no handle behind.
  CloseHandle(process);
}
