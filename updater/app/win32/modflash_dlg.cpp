/*
 * Implements the program's main dialog, which hosts a child UI window (m_wndMain) and ties the
 * session's end to whether a run is going on. A one-second timer and WM_QUERYENDSESSION pass
 * SessionMayEnd() to FollowRun, which places a hold with a reason while ending is not allowed and
 * releases it otherwise. WM_ENDSESSION stops the run when the session really ends. Arrow, Enter,
 * character and edit messages go to the child window before the dialog manager sees them.
 * Port-arrival notifications are queued to ComThread_Process.
 */
#include "modflash_dlg.h"

#include "com_thread.h"
#include "modflash_dlg_res.h"
#include "window_stop.h"

#include <dbt.h>

namespace {

// How often the window looks whether a run has started or ended, to hold the session's end only
// meanwhile (Windows shows a held reason whenever a log-off is asked).
const UINT_PTR kRunTimer = 1;
const UINT kRunTimerMs = 1000;

}  // namespace

CModflashDlg::CModflashDlg(HWND parent)
    : CDialogEx(IDD_MODFLASH_DIALOG, parent), m_hIcon(LoadIconW(m_hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

BOOL CModflashDlg::OnInitDialog()
{
  CDialogEx::OnInitDialog();
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  // The minimize box lets the dialog be minimized, which OnPaint's iconic branch then draws.
  SetWindowLongW(m_hWnd, GWL_STYLE, GetWindowLongW(m_hWnd, GWL_STYLE) | WS_MINIMIZEBOX);
  // Without SWP_NOMOVE this also moves the window to (0,0) while sizing it to 1620 by 950.
  SetWindowPos(m_hWnd, nullptr, 0, 0, 1620, 950, SWP_NOZORDER);

  // The skins are looked up beside the program.
  CPaintManagerUI::SetInstance(m_hInstance);
  CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath().c_str());

  UIHWND child = m_wndMain.Create(m_hWnd, L"DUIWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                                  0, 0, 200, 600, nullptr);
  m_wndMain.SetOwner(m_hWnd, child);
  // The first tick comes one second after start, so the hold follows a run's start or end within
  // about a second.
  SetTimer(m_hWnd, kRunTimer, kRunTimerMs, nullptr);
  return TRUE;
}

BOOL CModflashDlg::PreTranslateMessage(MSG *msg)
{
  switch (msg->message) {
    case WM_KEYDOWN:
      if (msg->wParam == VK_ESCAPE)
        return TRUE;  // Escape never closes the dialog
      // These keys reach the child window before IsDialogMessageW, which would otherwise use them
      // for focus movement or the default button; they still go on to the base afterwards.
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
      // The child's result is ignored; the base still decides, and it passes non-keyboard messages
      // such as WM_PASTE on to normal dispatch.
      m_wndMain.HandleMessage(msg->message, msg->wParam, msg->lParam);
      break;
    default:
      break;
  }
  return CDialogEx::PreTranslateMessage(msg);
}

void CModflashDlg::FollowRun(bool mayEnd)
{
  // An empty reason means no hold is active, so a hold is placed only once and not again on every
  // tick.
  if (mayEnd)
    m_sessionHold.Release();
  else if (m_sessionHold.Reason().empty())
    m_sessionHold.Hold(m_hWnd, SessionHoldReason());
}

LRESULT CModflashDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
    case WM_QUERYENDSESSION: {
      const bool mayEnd = SessionMayEnd();
      FollowRun(mayEnd);
      // FALSE asks Windows to keep the session; the hold placed just before gives the reason it
      // shows.
      if (!mayEnd)
        return FALSE;
      break;
    }
    case WM_ENDSESSION:
      // Ending anyway (a forced log-off, or the person chose to end it): Windows may end the
      // process once this returns.
      if (wParam)
        StopWindowRunAndEnd();
      break;
    case WM_TIMER:
      if (wParam == kRunTimer) {
        FollowRun(SessionMayEnd());
        return 0;
      }
      break;
    case WM_DESTROY:
      // Stopping the timer and releasing here keeps the hold from outliving the window.
      KillTimer(m_hWnd, kRunTimer);
      m_sessionHold.Release();
      break;
    default:
      break;
  }
  // Checked for every message after the switch; tag 0 and the port name from the broadcast are
  // queued for the COM thread.
  if (msg == WM_DEVICECHANGE && wParam == DBT_DEVICEARRIVAL && lParam) {
    auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(lParam);
    if (header->dbch_devicetype == DBT_DEVTYP_PORT) {
      ArrivedPort entry;
      entry.tag = 0;
      entry.name = reinterpret_cast<const DEV_BROADCAST_PORT_W *>(lParam)->dbcp_name;
      ComThread_Process::GetInstance().PushArrivedPort(entry, 0);
    }
  }
  // Every message, including a WM_QUERYENDSESSION that may end, reaches the base, which paints and
  // calls Default.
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
  // Centers the icon, e.g. client width 200 and icon width 32 give (200 - 32 + 1) / 2 = 84.
  int x = (rc.right - rc.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &ps);
}
