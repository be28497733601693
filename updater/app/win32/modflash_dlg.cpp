#include "modflash_dlg.h"

#include "com_thread.h"
#include "modflash_dlg_res.h"

#include <dbt.h>

CModflashDlg::CModflashDlg(HWND parent)
    : CDialogEx(IDD_MODFLASH_DIALOG, parent), m_hIcon(LoadIconW(m_hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

BOOL CModflashDlg::OnInitDialog()
{
  CDialogEx::OnInitDialog();
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  SetWindowLongW(m_hWnd, GWL_STYLE, GetWindowLongW(m_hWnd, GWL_STYLE) | WS_MINIMIZEBOX);
  SetWindowPos(m_hWnd, nullptr, 0, 0, 1620, 950, SWP_NOZORDER);

  // The skins are looked up beside the program.
  CPaintManagerUI::SetInstance(m_hInstance);
  CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath().c_str());

  UIHWND child = m_wndMain.Create(m_hWnd, L"DUIWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                                  0, 0, 200, 600, nullptr);
  m_wndMain.SetOwner(m_hWnd, child);
  return TRUE;
}

BOOL CModflashDlg::PreTranslateMessage(MSG *msg)
{
  switch (msg->message) {
    case WM_KEYDOWN:
      if (msg->wParam == VK_ESCAPE)
        return TRUE;  // Escape never closes the dialog
      if (msg->wParam == VK_LEFT || msg->wParam == VK_UP || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN ||
          msg->wParam == VK_RETURN)
        m_wndMain.HandleMessage(msg->message, msg->wParam, msg->lParam);
      break;
    case WM_CHAR:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      m_wndMain.HandleMessage(msg->message, msg->wParam, msg->lParam);
      break;
    default:
      break;
  }
  return CDialogEx::PreTranslateMessage(msg);
}

LRESULT CModflashDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_DEVICECHANGE && wParam == DBT_DEVICEARRIVAL && lParam) {
    auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(lParam);
    if (header->dbch_devicetype == DBT_DEVTYP_PORT) {
      ArrivedPort entry;
      entry.tag = 0;
      entry.name = reinterpret_cast<const DEV_BROADCAST_PORT_W *>(lParam)->dbcp_name;
      ComThread_Process::GetInstance().PushArrivedPort(entry, 0);
    }
  }
  return CDialogEx::WindowProc(msg, wParam, lParam);
}

void CModflashDlg::OnPaint()
{
  if (!IsIconic(m_hWnd)) {
    Default();
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  int x = (rc.right - rc.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &ps);
}
