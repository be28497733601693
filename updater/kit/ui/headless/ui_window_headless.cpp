/*
 * Simulates a windowing system inside the process for tests. Each window is a HeadlessWindow
 * record whose address is its handle, messages wait in one shared queue, and timers count virtual
 * milliseconds on a single clock. Nothing runs by itself: Pump drains the queue and the paint
 * managers' posted work, Advance moves the clock and fires due timers one at a time, and ShowModal
 * loops over both and asks the modal driver when nothing is pending. Window timers live in the
 * records, while control timers are copied from each live window's paint manager before every
 * firing.
 */
#include "ui_window_headless.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <tuple>

namespace {

// A repeating timer. due is the virtual millisecond of its next firing, and after each firing it
// moves on by elapse, or by 1 when elapse is 0.
struct Timer {
  unsigned elapse;
  unsigned long long due;
};

// One window's record. Its address serves as the window's handle, so a handle maps back to it by
// pointer comparison.
struct HeadlessWindow {
  CWindowWnd *wnd = nullptr;  // null once destroyed
  uiheadless::WindowInfo info;
  // Set from a close message's wParam, and ShowModal returns it. It stays -1 when the window is
  // destroyed without a close.
  int closeCode = -1;
  std::map<unsigned, Timer> timers;
};

struct Message {
  HeadlessWindow *to;
  unsigned msg;
  uintptr_t wParam;
  intptr_t lParam;
};

using ControlTimerKey = std::tuple<CPaintManagerUI *, CControlUI *, unsigned>;

struct Screen {
  std::vector<std::unique_ptr<HeadlessWindow>> windows;  // kept after death so handles stay unique
  std::deque<Message> queue;
  std::map<ControlTimerKey, Timer> controlTimers;
  // The virtual clock in milliseconds. Only FireNext and Advance move it, and never backwards.
  unsigned long long now = 0;
  uiheadless::ModalDriver driver;
  int modalDepth = 0;
};

// One screen for the whole process, created on first use.
Screen &S()
{
  static Screen s;
  return s;
}

// A linear search over every record created since the last Reset. A destroyed window's handle
// gives null, as does any pointer not in the list.
HeadlessWindow *Live(UIHWND h)
{
  for (auto &w : S().windows)
    if (w.get() == h)
      return w->wnd ? w.get() : nullptr;
  return nullptr;
}

intptr_t Dispatch(HeadlessWindow *w, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  // Messages to a null or dead window are dropped and read as 0.
  return w && w->wnd ? w->wnd->HandleMessage(msg, wParam, lParam) : 0;
}

// Control timers as the managers of the live windows hold them: new ones start now, gone ones go.
void SyncControlTimers()
{
  Screen &s = S();
  std::map<ControlTimerKey, Timer> next;
  for (auto &w : s.windows) {
    CPaintManagerUI *pm = w->wnd ? w->wnd->GetPaintManager() : nullptr;
    if (!pm)
      continue;
    for (const CPaintManagerUI::TimerInfo &t : pm->GetTimers()) {
      ControlTimerKey key{pm, t.control, t.id};
      auto old = s.controlTimers.find(key);
      // The map is rebuilt each time, so timers no longer held by a manager disappear. A timer
      // keeps its due time only when the same manager, control and id still hold it with the same
      // period; a new or changed one starts from now. Example: at now 500, a new 0 ms timer is due
      // at 501.
      next[key] = old != s.controlTimers.end() && old->second.elapse == t.elapse
                      ? old->second
                      : Timer{t.elapse, s.now + std::max(1u, t.elapse)};
    }
  }
  s.controlTimers.swap(next);
}

bool RunOne()
{
  Screen &s = S();
  // Messages for windows destroyed since they were posted are thrown away here and do not count as
  // work.
  while (!s.queue.empty()) {
    Message m = s.queue.front();
    s.queue.pop_front();
    if (m.to->wnd) {
      Dispatch(m.to, m.msg, m.wParam, m.lParam);
      return true;
    }
  }
  // With the queue empty, the first live window whose manager runs any posted task or asynchronous
  // notification counts as one step. Both kinds run for that manager, since both operands of the
  // sum are evaluated.
  for (auto &w : s.windows)
    if (CPaintManagerUI *pm = w->wnd ? w->wnd->GetPaintManager() : nullptr)
      if (pm->RunPostedTasks() + pm->ProcessAsyncNotify() > 0)
        return true;
  return false;
}

// Fires the first timer due no later than limit; false when there is none.
bool FireNext(unsigned long long limit)
{
  Screen &s = S();
  SyncControlTimers();
  HeadlessWindow *win = nullptr;
  unsigned winId = 0;
  const ControlTimerKey *ctl = nullptr;
  // Starting one past limit leaves out every timer due later than limit. Window timers are scanned
  // first, and a control timer wins only if it is strictly earlier, so on a tie a window timer
  // fires, from the earliest-created window.
  unsigned long long best = limit + 1;
  for (auto &w : s.windows)
    if (w->wnd)
      for (auto &t : w->timers)
        if (t.second.due < best)
          best = t.second.due, win = w.get(), winId = t.first, ctl = nullptr;
  for (auto &t : s.controlTimers)
    if (t.second.due < best)
      best = t.second.due, ctl = &t.first, win = nullptr;
  if (!win && !ctl)
    return false;
  // The clock jumps forward to the firing time; an overdue timer leaves it where it is.
  s.now = std::max(s.now, best);
  if (win) {
    // The next due time counts from the old one, not from now, so a late timer fires again on each
    // later call until it catches up. Rescheduling before dispatch lets the handler's own SetTimer
    // or KillTimer stand.
    win->timers[winId].due += std::max(1u, win->timers[winId].elapse);
    Dispatch(win, ui::kMsgTimer, winId, 0);
  } else {
    ControlTimerKey key = *ctl;
    // Same rule for a control timer. If its manager kills it meanwhile, the next SyncControlTimers
    // drops it.
    s.controlTimers[key].due += std::max(1u, s.controlTimers[key].elapse);
    std::get<0>(key)->FireTimer(std::get<1>(key), std::get<2>(key));
  }
  // Work posted by the timer runs before the next timer is looked for.
  uiheadless::Pump();
  return true;
}

void Destroy(HeadlessWindow *w)
{
  if (!w || !w->wnd)
    return;
  // The window still handles its destroy message. Only afterwards is it cut off from its handle,
  // so nothing that reaches the handle after FinalMessage touches the object.
  Dispatch(w, ui::kMsgDestroy, 0, 0);
  CWindowWnd *wnd = w->wnd;
  w->wnd = nullptr;
  w->timers.clear();
  wnd->FinalMessage();
}

}  // namespace

struct WindowBackend {
  // Clears a window's handle so that its later destructor finds no live record; Reset relies on
  // this.
  static void Forget(CWindowWnd &wnd) { wnd.m_hWnd = nullptr; }
};

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd()
{
  // An object destroyed while its window is live is detached without a destroy message or
  // FinalMessage.
  if (HeadlessWindow *w = Live(m_hWnd)) {
    w->wnd = nullptr;  // no messages reach a half-destroyed object
    w->timers.clear();
  }
}

bool CWindowWnd::RegisterWindowClass() { return true; }
bool CWindowWnd::RegisterSuperclass() { return true; }

UIHWND CWindowWnd::Create(UIHWND parent, const wchar_t *name, unsigned style, unsigned exStyle, int x, int y, int cx,
                          int cy, void *)
{
  // The record stays on the screen until Reset, even when creation fails below, so its address is
  // never reused as another window's handle.
  auto w = std::make_unique<HeadlessWindow>();
  w->wnd = this;
  w->info.parent = parent;
  w->info.name = name ? name : L"";
  w->info.style = style;
  w->info.exStyle = exStyle;
  w->info.rect = KRect{x, y, x + cx, y + cy};
  w->info.visible = (style & ui::kStyleVisible) != 0;
  HeadlessWindow *raw = w.get();
  S().windows.push_back(std::move(w));
  // The handle is set before the create message so the handler can already post, set timers and
  // read its rectangle. A handler that returns -1 destroys the window and makes Create return
  // null.
  m_hWnd = raw;
  if (Dispatch(raw, ui::kMsgCreate, 0, 0) == -1) {
    Destroy(raw);
    m_hWnd = nullptr;
    return nullptr;
  }
  // The first paint follows creation.
  S().queue.push_back(Message{raw, ui::kMsgPaint, 0, 0});
  return m_hWnd;
}

void CWindowWnd::ShowWindow(bool show, bool)
{
  if (HeadlessWindow *w = Live(m_hWnd))
    w->info.visible = show;
}

int CWindowWnd::ShowModal()
{
  HeadlessWindow *w = Live(m_hWnd);
  if (!w)
    return -1;
  Screen &s = S();
  // The parent is disabled while the loop runs and enabled again only if it is still alive.
  HeadlessWindow *parent = Live(w->info.parent);
  if (parent)
    parent->info.enabled = false;
  w->info.visible = true;
  ++s.modalDepth;
  // One hour of virtual time, 3,600,000 ms. After that no timer fires and the loop closes the
  // window itself.
  const unsigned long long giveUp = s.now + 3600ull * 1000;
  // Each turn takes the first available of: a queued message or posted task, a driver action, or
  // the next timer before giveUp. With none of these, a close with code -1 is dispatched directly.
  // The loop ends only when the window is destroyed.
  while (w->wnd) {
    if (RunOne())
      continue;
    if (s.driver && s.driver(*this))
      continue;
    if (s.now < giveUp && FireNext(giveUp))
      continue;
    Dispatch(w, ui::kMsgClose, static_cast<uintptr_t>(-1), 0);
  }
  --s.modalDepth;
  if (parent && parent->wnd)
    parent->info.enabled = true;
  // The record outlives the window, so its close code can still be read here.
  return w->closeCode;
}

// The close is posted, not sent, so the window closes on the next pump or modal turn, and
// DefaultHandle stores ret as the close code.
void CWindowWnd::Close(int ret) { PostMessage(ui::kMsgClose, static_cast<uintptr_t>(ret), 0); }

void CWindowWnd::CenterWindow()
{
  HeadlessWindow *w = Live(m_hWnd);
  if (!w)
    return;
  HeadlessWindow *parent = Live(w->info.parent);
  // The window is centred over its parent's rectangle or over the work area. Example: a 400x300
  // window on the 1920x1040 work area moves to left 760, top 370.
  KRect over = parent ? parent->info.rect : uiheadless::WorkArea();
  KRect &rc = w->info.rect;
  int cx = rc.GetWidth(), cy = rc.GetHeight();
  rc.left = over.left + (over.GetWidth() - cx) / 2;
  rc.top = over.top + (over.GetHeight() - cy) / 2;
  rc.right = rc.left + cx;
  rc.bottom = rc.top + cy;
  ++w->info.centred;
}

void CWindowWnd::ResizeClient(int cx, int cy)
{
  HeadlessWindow *w = Live(m_hWnd);
  if (!w)
    return;
  w->info.rect.right = w->info.rect.left + cx;
  w->info.rect.bottom = w->info.rect.top + cy;
  // lParam packs the width into the low 16 bits and the height into the next 16: 800 by 600 gives
  // 800 | 600 << 16.
  Dispatch(w, ui::kMsgSize, 0, (cx & 0xFFFF) | ((cy & 0xFFFF) << 16));
}

KRect CWindowWnd::GetClientRect() const
{
  HeadlessWindow *w = Live(m_hWnd);
  return w ? KRect{0, 0, w->info.rect.GetWidth(), w->info.rect.GetHeight()} : KRect{};
}

KPoint CWindowWnd::ScreenToClient(KPoint screen) const
{
  HeadlessWindow *w = Live(m_hWnd);
  // A dead window leaves the point unchanged.
  return w ? KPoint{screen.x - w->info.rect.left, screen.y - w->info.rect.top} : screen;
}

intptr_t CWindowWnd::SendMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  return Dispatch(Live(m_hWnd), msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  HeadlessWindow *w = Live(m_hWnd);
  if (!w)
    return false;
  S().queue.push_back(Message{w, msg, wParam, lParam});
  return true;
}

bool CWindowWnd::SetTimer(unsigned id, unsigned elapse)
{
  HeadlessWindow *w = Live(m_hWnd);
  if (!w)
    return false;
  // Setting an existing id replaces that timer and restarts its period from now; a 0 ms period is
  // treated as 1 ms.
  w->timers[id] = Timer{elapse, S().now + std::max(1u, elapse)};
  return true;
}

bool CWindowWnd::KillTimer(unsigned id)
{
  HeadlessWindow *w = Live(m_hWnd);
  return w && w->timers.erase(id) > 0;
}

intptr_t CWindowWnd::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  return DefaultHandle(msg, wParam, lParam);
}

intptr_t CWindowWnd::DefaultHandle(unsigned msg, uintptr_t wParam, intptr_t)
{
  // Only close is handled: the close code is stored and the window is destroyed at once.
  if (msg == ui::kMsgClose) {
    if (HeadlessWindow *w = Live(m_hWnd)) {
      w->closeCode = static_cast<int>(wParam);
      Destroy(w);
    }
  }
  return 0;
}

void CWindowWnd::OnFinalMessage(UIHWND) {}

namespace uiheadless {

// The same 1920x1040 rectangle that the fake window services report by default.
KRect WorkArea() { return KRect{0, 0, 1920, 1040}; }

CWindowWnd *FromHandle(UIHWND window)
{
  HeadlessWindow *w = Live(window);
  return w ? w->wnd : nullptr;
}

const WindowInfo *Info(UIHWND window)
{
  HeadlessWindow *w = Live(window);
  return w ? &w->info : nullptr;
}

std::vector<CWindowWnd *> LiveWindows()
{
  std::vector<CWindowWnd *> out;
  for (auto &w : S().windows)
    if (w->wnd)
      out.push_back(w->wnd);
  return out;
}

int Pump()
{
  int n = 0;
  while (RunOne())
    ++n;
  return n;
}

void Advance(unsigned ms)
{
  Screen &s = S();
  // Example: with now 0 and one 100 ms timer, Advance(250) fires it at 100 and at 200, then leaves
  // the clock at 250 with the timer due at 300.
  unsigned long long target = s.now + ms;
  Pump();
  while (FireNext(target)) {
  }
  s.now = target;
  Pump();
}

unsigned long long Now() { return S().now; }

void SetModalDriver(ModalDriver driver) { S().driver = std::move(driver); }
int ModalDepth() { return S().modalDepth; }

void Reset()
{
  Screen &s = S();
  // Live windows lose their handles without a destroy message or FinalMessage, and every record is
  // freed. The virtual clock keeps its value.
  for (auto &w : s.windows)
    if (w->wnd)
      WindowBackend::Forget(*w->wnd), w->wnd = nullptr;
  s.windows.clear();
  s.queue.clear();
  s.controlTimers.clear();
  s.driver = nullptr;
  s.modalDepth = 0;
}

}  // namespace uiheadless
