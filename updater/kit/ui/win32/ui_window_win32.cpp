// The Win32 backend of the kit's windows: real windows whose messages become the paint manager's
// work (painting, mouse, timers, posted work) and whose modal loop is the system's.
#include <map>

#include "ui_container.h"
#include "ui_list.h"
#include "ui_window.h"
#include "ui_gdi_paint.h"
#include "ui_native_edit_win32.h"

namespace {

// Key events of the focused control, numbered before the mouse events of the kit's record.
enum { kEventKeyDown = 3, kEventKeyUp = 4, kEventChar = 5 };

// Control timers run as system timers of their window, from this id on.
const UINT_PTR kFirstControlTimer = 0x7F00;

// What the backend keeps per window object beside the handle.
struct WindowState {
  // Keyed by control and kit timer id; the value is the elapse and the system timer id.
  std::map<std::pair<CControlUI *, unsigned>, std::pair<unsigned, UINT_PTR>> timers;  // elapse, system id
  // Handed out in increasing order; ids of killed timers are not reused.
  UINT_PTR nextTimer = kFirstControlTimer;
  // The control under the mouse, which gets the leave event when the mouse moves away.
  CControlUI *hover = nullptr;
  // The control that got the button-down; it gets mouse moves and the button-up until the button
  // is released.
  CControlUI *click = nullptr;
  // Whether a TME_LEAVE request is active; WM_MOUSELEAVE ends it.
  bool tracking = false;
  // Nesting of HandleMessage calls; AfterMessage runs only when the outermost call returns.
  int depth = 0;
  // Starts at -1 so that the first AfterMessage sees a change and repaints.
  int lastInvalidates = -1;
  // Made at the window's first message and lent to the paint manager until WM_NCDESTROY.
  std::unique_ptr<ui::CWin32EditHost> edits;
  ui::CGdiTextMeasure measure;
};

// One entry per window object. StateOf creates entries; WM_NCDESTROY and the destructor erase
// them.
std::map<const CWindowWnd *, WindowState> &States()
{
  static std::map<const CWindowWnd *, WindowState> states;
  return states;
}

// operator[] creates a default state for a window that has none yet.
WindowState &StateOf(const CWindowWnd *wnd) { return States()[wnd]; }

// The system's procedure of each class that a kit class superclasses.
std::map<std::wstring, WNDPROC> &SuperProcs()
{
  // Filled by Register and read by DefaultHandle.
  static std::map<std::wstring, WNDPROC> procs;
  return procs;
}

// Whether a shown control of the tree waits for its layout (hidden ones are laid out when shown).
bool NeedsLayout(CControlUI *control)
{
  // Invisible subtrees are not searched.
  if (!control || !control->IsVisible())
    return false;
  if (control->IsUpdateNeeded())
    return true;
  if (auto *box = dynamic_cast<CContainerUI *>(control))
    for (int i = 0; i < box->GetCount(); ++i)
      if (NeedsLayout(box->GetItemAt(i)))
        return true;
  return false;
}

HINSTANCE Instance()
{
  // The manager's instance when one is set, otherwise the module that started the process.
  void *instance = CPaintManagerUI::GetInstance();
  return instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleW(nullptr);
}

HWND H(UIHWND h) { return static_cast<HWND>(h); }

// The casts to int16_t keep negative coordinates, as when the mouse is captured left of the
// window: a low word of 0xFFF6 gives x = -10.
KPoint PointOf(LPARAM lParam) { return KPoint{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))}; }

void SendEvent(CControlUI *control, int type, KPoint pt, WPARAM wParam = 0, LPARAM lParam = 0)
{
  // Sending to null does nothing, so callers can pass a hover or click that is unset.
  if (!control)
    return;
  TEventUI e;
  e.Type = type;
  e.pSender = control;
  e.dwTimestamp = GetTickCount();
  e.ptMouse = pt;
  e.wParam = wParam;
  e.lParam = lParam;
  control->Event(e);
}

// Forgets controls that left the tree (a combo's rows rebuilt, say) so no event reaches them.
bool InTree(CControlUI *root, CControlUI *control)
{
  // Walks the whole tree on every call.
  if (!root || !control)
    return false;
  if (root == control)
    return true;
  if (auto *box = dynamic_cast<CContainerUI *>(root))
    for (int i = 0; i < box->GetCount(); ++i)
      if (InTree(box->GetItemAt(i), control))
        return true;
  return false;
}

// A combo has no drop list of its own here: a menu of its rows stands in for it.
void DropCombo(HWND hwnd, CComboUI *combo)
{
  // Menu ids are index + 1 because TrackPopupMenu returns 0 when the menu is dismissed: the third
  // row has id 3, and choosing it selects index 2.
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < combo->GetCount(); ++i)
    AppendMenuW(menu, MF_STRING | (i == combo->GetCurSel() ? MF_CHECKED : 0), static_cast<UINT_PTR>(i + 1),
                combo->GetItemAt(i)->GetText().c_str());
  const KRect &rc = combo->GetPos();
  POINT pt{rc.left, rc.bottom};
  ClientToScreen(hwnd, &pt);
  int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, pt.x, pt.y, 0, hwnd, nullptr);
  // The menu is destroyed before the selection, which may rebuild the combo's rows.
  DestroyMenu(menu);
  if (chosen > 0)
    combo->SelectItem(chosen - 1);
}

}  // namespace

struct WindowBackend {
  // Shared by every kit window class; the window object is found through the user data.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    CWindowWnd *wnd = nullptr;
    if (msg == WM_NCCREATE) {
      wnd = static_cast<CWindowWnd *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
      // Set here so that Create can return the handle as soon as CreateWindowExW returns.
      wnd->m_hWnd = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wnd));
    } else {
      wnd = reinterpret_cast<CWindowWnd *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!wnd)
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    // The default handling runs first while the object is still whole. The user data is then
    // cleared, the lent objects are taken back, and the state is erased before FinalMessage, which
    // may delete the object.
    if (msg == WM_NCDESTROY) {
      LRESULT r = wnd->DefaultHandle(msg, wParam, lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (CPaintManagerUI *pm = wnd->GetPaintManager()) {  // what the backend lent it goes now
        pm->SetNativeEditHost(nullptr);
        pm->SetTextMeasure(nullptr);
      }
      States().erase(wnd);
      wnd->FinalMessage();
      return r;
    }
    return wnd->HandleMessage(msg, wParam, lParam);
  }

  // A superclass copies the system class and records its procedure; a new class gets double-click
  // messages and its class style.
  static bool Register(CWindowWnd &wnd, bool super)
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (super) {
      if (!GetClassInfoExW(nullptr, wnd.GetSuperClassName(), &wc) &&
          !GetClassInfoExW(Instance(), wnd.GetSuperClassName(), &wc))
        return false;
      // emplace keeps the first procedure recorded for a name.
      SuperProcs().emplace(wnd.GetSuperClassName(), wc.lpfnWndProc);
    } else {
      wc.style = wnd.GetClassStyle() | CS_DBLCLKS;
      wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
      wc.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(131));
    }
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowBackend::Proc;
    wc.hInstance = Instance();
    wc.lpszClassName = wnd.GetWindowClassName();
    wc.hbrBackground = nullptr;
    // Registering a class a second time, for a second window of the same class, does not count as
    // a failure.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  // Control timers of the manager as system timers: new ones set, changed ones reset, gone ones killed.
  static void SyncTimers(CWindowWnd &wnd, CPaintManagerUI &pm)
  {
    // Rebuilds the table from what the manager wants. Each kept or reset entry is moved out of
    // st.timers, so whatever is left there at the end is a timer that is gone.
    WindowState &st = StateOf(&wnd);
    auto wanted = pm.GetTimers();
    std::map<std::pair<CControlUI *, unsigned>, std::pair<unsigned, UINT_PTR>> next;
    for (const CPaintManagerUI::TimerInfo &t : wanted) {
      auto key = std::make_pair(t.control, t.id);
      auto old = st.timers.find(key);
      // Same control, id and elapse: the running system timer is kept as it is.
      if (old != st.timers.end() && old->second.first == t.elapse) {
        next[key] = old->second;
        st.timers.erase(old);
        continue;
      }
      // A changed elapse reuses its system id, and SetTimer with an existing id replaces that
      // timer.
      UINT_PTR id = old != st.timers.end() ? old->second.second : st.nextTimer++;
      if (old != st.timers.end())
        st.timers.erase(old);
      ::SetTimer(H(wnd.m_hWnd), id, t.elapse, nullptr);
      next[key] = std::make_pair(t.elapse, id);
    }
    // Timers the manager no longer lists are killed.
    for (auto &gone : st.timers)
      ::KillTimer(H(wnd.m_hWnd), gone.second.second);
    st.timers.swap(next);
  }

  // The paint manager's share of a window message; true when the message was used up.
  static bool KitMessage(CWindowWnd &wnd, CPaintManagerUI &pm, UINT msg, WPARAM wParam, LPARAM lParam,
                         LRESULT &result)
  {
    // Returns true when the message was used; result is then the reply.
    HWND hwnd = H(wnd.m_hWnd);
    WindowState &st = StateOf(&wnd);
    CControlUI *root = pm.GetRoot();
    // A hovered or clicked control that left the tree is forgotten before any event could reach
    // it.
    if (!InTree(root, st.hover))
      st.hover = nullptr;
    if (!InTree(root, st.click))
      st.click = nullptr;
    result = 0;
    switch (msg) {
      case WM_ERASEBKGND:
        // Returning 1 stops the system from erasing, so the buffered paint below is the only thing
        // drawn.
        result = 1;
        return true;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        ::GetClientRect(hwnd, &client);
        // Double buffering: the tree is painted into a bitmap the size of the client area, clipped
        // to rcPaint, and only rcPaint is copied to the screen.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(mem, bmp);
        FillRect(mem, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (root) {
          // The layout is redone over the whole client area before painting whenever any shown
          // control waits for it.
          if (NeedsLayout(root))
            root->SetPos(ui::FromRect(client));
          ui::PaintTree(mem, &pm, root, ps.rcPaint);
        }
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(hwnd, &ps);
        return true;
      }
      case WM_SIZE:
        // The whole window is repainted, and false lets the default handling run as well.
        InvalidateRect(hwnd, nullptr, FALSE);
        return false;
      case WM_TIMER:
        // Maps the system id back to its control and kit id.
        for (auto &t : st.timers)
          if (t.second.second == wParam) {
            pm.FireTimer(t.first.first, t.first.second);
            return true;
          }
        return false;
      case WM_MOUSEMOVE: {
        KPoint pt = PointOf(lParam);
        // The leave request is renewed after each WM_MOUSELEAVE.
        if (!st.tracking) {
          TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
          st.tracking = TrackMouseEvent(&tme) != 0;
        }
        CControlUI *hit = ui::ControlAt(root, pt);
        // The old control gets its leave before the new one gets its enter.
        if (hit != st.hover) {
          SendEvent(st.hover, UIEVENT_MOUSELEAVE, pt);
          st.hover = hit;
          SendEvent(hit, UIEVENT_MOUSEENTER, pt);
        }
        // While a button is held, moves go to the control that was clicked, even outside it.
        SendEvent(st.click ? st.click : hit, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
        return true;
      }
      case WM_MOUSELEAVE:
        st.tracking = false;
        SendEvent(st.hover, UIEVENT_MOUSELEAVE, KPoint{});
        st.hover = nullptr;
        return true;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        KPoint pt = PointOf(lParam);
        ::SetFocus(hwnd);  // a native edit that had the keys closes
        CControlUI *hit = ui::ControlAt(root, pt);
        if (!hit)
          return true;
        // Kept so that moves and the button-up go to this control.
        st.click = hit;
        // A row gives the focus to its list, as the list's keys and double-click expect.
        auto *row = dynamic_cast<CListLabelElementUI *>(hit);
        auto *list = row ? dynamic_cast<CControlUI *>(row->GetOwner()) : nullptr;
        (list ? list : hit)->SetFocus();
        ::SetCapture(hwnd);
        // The event comes before the combo check, so the combo sees its button-down before its
        // menu opens.
        SendEvent(hit, msg == WM_LBUTTONDBLCLK ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN, pt, wParam, lParam);
        if (auto *combo = dynamic_cast<CComboUI *>(hit))
          if (combo->IsEnabled() && msg == WM_LBUTTONDOWN) {
            ::ReleaseCapture();
            st.click = nullptr;
            DropCombo(hwnd, combo);
          }
        return true;
      }
      case WM_LBUTTONUP: {
        KPoint pt = PointOf(lParam);
        ::ReleaseCapture();
        // Copied and cleared before sending, so the state is already reset when the handler runs.
        CControlUI *click = st.click;
        st.click = nullptr;
        SendEvent(click, UIEVENT_BUTTONUP, pt, wParam, lParam);
        return true;
      }
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_CONTEXTMENU: {
        KPoint pt = PointOf(lParam);
        // WM_CONTEXTMENU gives screen coordinates, while the button messages give client
        // coordinates.
        if (msg == WM_CONTEXTMENU) {
          POINT p{pt.x, pt.y};
          ::ScreenToClient(hwnd, &p);
          pt = KPoint{p.x, p.y};
        }
        int type = msg == WM_RBUTTONDOWN ? UIEVENT_RBUTTONDOWN : msg == WM_RBUTTONUP ? UIEVENT_RBUTTONUP
                                                                                      : UIEVENT_CONTEXTMENU;
        SendEvent(ui::ControlAt(root, pt), type, pt, wParam, lParam);
        return true;
      }
      case WM_MOUSEWHEEL: {
        // Wheel messages carry screen coordinates.
        POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        ::ScreenToClient(hwnd, &p);
        KPoint pt{p.x, p.y};
        // As the kit's controls read it: 1 (line down) when the wheel turned towards the user.
        WPARAM dir = static_cast<int16_t>(HIWORD(wParam)) < 0 ? 1 : 0;
        SendEvent(ui::ControlAt(root, pt), UIEVENT_SCROLLWHEEL, pt, dir, lParam);
        return true;
      }
      case WM_SETCURSOR: {
        // Outside the client area the system keeps its own cursors.
        if (LOWORD(lParam) != HTCLIENT)
          return false;
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(hwnd, &p);
        KPoint pt{p.x, p.y};
        CControlUI *hit = ui::ControlAt(root, pt);
        // Reset to 0 so a control's handler can choose the cursor; 0 gives the arrow.
        pm.SetCursor(0);
        if (hit && (hit->GetControlFlags() & UIFLAG_SETCURSOR))
          SendEvent(hit, UIEVENT_SETCURSOR, pt, wParam, lParam);
        ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(pm.GetCursor() ? pm.GetCursor() : 32512)));
        result = TRUE;
        return true;
      }
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        if (CControlUI *focus = pm.GetFocus()) {
          TEventUI e;
          e.Type = msg == WM_KEYDOWN ? kEventKeyDown : msg == WM_KEYUP ? kEventKeyUp : kEventChar;
          e.pSender = focus;
          e.dwTimestamp = GetTickCount();
          e.chKey = static_cast<wchar_t>(wParam);
          e.wParam = wParam;
          e.lParam = lParam;
          focus->Event(e);
        }
        // False lets key messages go on to the default handling.
        return false;
      case WM_COMMAND:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORSTATIC:
        return ui::ReflectToChildEdit(msg, wParam, lParam, &result);
      default:
        return false;
    }
  }

  // After a message: the manager's posted work, asynchronous notifications, timers and repaint.
  static void AfterMessage(CWindowWnd &wnd, CPaintManagerUI &pm, UINT msg)
  {
    // Runs until both report nothing done, since a task can post more work.
    HWND hwnd = H(wnd.m_hWnd);
    while (pm.RunPostedTasks() + pm.ProcessAsyncNotify() > 0) {
    }
    // A task may have destroyed the window, or given the object a different handle.
    if (!IsWindow(hwnd) || wnd.m_hWnd != hwnd)
      return;
    SyncTimers(wnd, pm);
    WindowState &st = StateOf(&wnd);
    // The manager's counter goes up when something asks for a repaint; a change since the last
    // message means the window needs painting.
    bool changed = pm.GetInvalidateCount() != st.lastInvalidates;
    st.lastInvalidates = pm.GetInvalidateCount();
    // Never during WM_PAINT, where invalidating would ask for another paint straight away.
    if (msg != WM_PAINT && (changed || NeedsLayout(pm.GetRoot())))
      InvalidateRect(hwnd, nullptr, FALSE);
  }
};

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd()
{
  // No message may reach a half-destroyed object.
  if (m_hWnd && IsWindow(H(m_hWnd)))
    SetWindowLongPtrW(H(m_hWnd), GWLP_USERDATA, 0);
  // Also erased here for a window object that never reached WM_NCDESTROY.
  States().erase(this);
}

bool CWindowWnd::RegisterWindowClass() { return WindowBackend::Register(*this, false); }
bool CWindowWnd::RegisterSuperclass() { return WindowBackend::Register(*this, true); }

UIHWND CWindowWnd::Create(UIHWND parent, const wchar_t *name, unsigned style, unsigned exStyle, int x, int y, int cx,
                          int cy, void *menu)
{
  // A window with a super class name superclasses that class; any other gets a class of its own.
  if (GetSuperClassName() ? !RegisterSuperclass() : !RegisterWindowClass())
    return nullptr;
  HWND hwnd = CreateWindowExW(exStyle, GetWindowClassName(), name ? name : L"", style, x, y, cx, cy, H(parent),
                              static_cast<HMENU>(menu), Instance(), this);
  // m_hWnd was set by Proc at WM_NCCREATE.
  return hwnd ? m_hWnd : nullptr;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus)
{
  ::ShowWindow(H(m_hWnd), show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Runs its own loop for all windows of the thread until hwnd is gone or WM_QUIT arrives, with the
// owner disabled meanwhile. Returns the wParam of a WM_CLOSE posted to this window, else -1.
int CWindowWnd::ShowModal()
{
  HWND hwnd = H(m_hWnd);
  if (!IsWindow(hwnd))
    return -1;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  if (owner)
    EnableWindow(owner, FALSE);
  int ret = -1;
  MSG msg{};
  bool quit = false;
  while (IsWindow(hwnd)) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // A WM_QUIT taken here is posted again after the loop so the outer loop ends too.
      quit = got == 0;
      break;
    }
    // Close posts WM_CLOSE, so it arrives through this loop with its return code.
    if (msg.message == WM_CLOSE && msg.hwnd == hwnd) {
      ret = static_cast<int>(msg.wParam);
      if (owner)
        EnableWindow(owner, TRUE);  // before the window goes, so the focus can return to the owner
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (owner) {
    EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  if (quit)
    PostQuitMessage(static_cast<int>(msg.wParam));
  return ret;
}

void CWindowWnd::Close(int ret) { PostMessage(WM_CLOSE, static_cast<uintptr_t>(ret), 0); }

void CWindowWnd::CenterWindow() { ui::CenterOverOwner(H(m_hWnd)); }

void ui::CenterOverOwner(HWND hwnd)
{
  RECT rc, area, over;
  ::GetWindowRect(hwnd, &rc);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  HWND owner = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : GetWindow(hwnd, GW_OWNER);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner))
    ::GetWindowRect(owner, &over);
  else
    over = area;
  int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  // For an owner spanning 100 to 500 and a window 200 wide, x = (100 + 500 - 200) / 2 = 200. The
  // checks below then keep the window inside the work area.
  int x = (over.left + over.right - cx) / 2, y = (over.top + over.bottom - cy) / 2;
  if (x < area.left)
    x = area.left;
  else if (x + cx > area.right)
    x = area.right - cx;
  if (y < area.top)
    y = area.top;
  else if (y + cy > area.bottom)
    y = area.bottom - cy;
  // A child window is placed in its parent's client coordinates.
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) {
    POINT p{x, y};
    ::ScreenToClient(GetParent(hwnd), &p);
    x = p.x, y = p.y;
  }
  // The -1 sizes are ignored because of SWP_NOSIZE.
  SetWindowPos(hwnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::ResizeClient(int cx, int cy)
{
  HWND hwnd = H(m_hWnd);
  RECT rc{0, 0, cx, cy};
  // Adds the frame, caption and menu bar, so the client area comes out cx by cy.
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

KRect CWindowWnd::GetClientRect() const
{
  RECT rc{};
  ::GetClientRect(H(m_hWnd), &rc);
  return ui::FromRect(rc);
}

KPoint CWindowWnd::ScreenToClient(KPoint screen) const
{
  POINT p{screen.x, screen.y};
  ::ScreenToClient(H(m_hWnd), &p);
  return KPoint{p.x, p.y};
}

intptr_t CWindowWnd::SendMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  return SendMessageW(H(m_hWnd), msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  return PostMessageW(H(m_hWnd), msg, wParam, lParam) != 0;
}

bool CWindowWnd::SetTimer(unsigned id, unsigned elapse) { return ::SetTimer(H(m_hWnd), id, elapse, nullptr) != 0; }
bool CWindowWnd::KillTimer(unsigned id) { return ::KillTimer(H(m_hWnd), id) != 0; }

intptr_t CWindowWnd::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  CPaintManagerUI *pm = GetPaintManager();
  if (!pm)
    return DefaultHandle(msg, wParam, lParam);
  HWND hwnd = H(m_hWnd);
  WindowState &st = StateOf(this);
  // The host and measure are lent before any kit handling, so controls built from then on can use
  // them.
  if (!st.edits) {  // the first message of the window, before its skin is built
    st.edits.reset(new ui::CWin32EditHost(hwnd));
    pm->SetNativeEditHost(st.edits.get());
    pm->SetTextMeasure(&st.measure);
  }
  // depth counts nested messages, such as a SendMessage made from inside a handler.
  ++st.depth;
  LRESULT result = 0;
  bool used = WindowBackend::KitMessage(*this, *pm, msg, wParam, lParam, result);
  if (!used)
    result = DefaultHandle(msg, wParam, lParam);
  // The state may have gone with the window (its last message).
  auto it = States().find(this);
  // Only the outermost call, and only if the window still has the same handle, runs the posted
  // work, timer sync and repaint.
  if (it != States().end() && --it->second.depth == 0 && m_hWnd == hwnd)
    WindowBackend::AfterMessage(*this, *pm, msg);
  return result;
}

intptr_t CWindowWnd::DefaultHandle(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  // The superclassed class's procedure when one was recorded, otherwise DefWindowProcW.
  WNDPROC proc = DefWindowProcW;
  if (const wchar_t *super = GetSuperClassName()) {
    auto it = SuperProcs().find(super);
    if (it != SuperProcs().end())
      proc = it->second;
  }
  return CallWindowProcW(proc, H(m_hWnd), msg, wParam, lParam);
}

// Does nothing by default.
void CWindowWnd::OnFinalMessage(UIHWND) {}
