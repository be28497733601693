/*
 * A window-less paint manager that holds the attached tree's root, the focus, notifiers and queued
 * notifications, control timers, fonts, the post-paint list, invalidation records and posted
 * tasks. The host drives it: it calls ProcessAsyncNotify, FireTimer and RunPostedTasks from its
 * message loop. A control's destructor calls ReapObjects, which clears every pointer the manager
 * keeps to that control. The instance handle and the two paths are static and shared by all
 * managers.
 */
#include "ui_manager.h"

#include <algorithm>

#include "ui_container.h"

namespace {

// Process-wide, shared by every manager.
void *g_instance = nullptr;

// A function-local static is built on first use, so it is ready even when called during another
// file's static initialisation.
CDuiString &ResourcePath()
{
  static CDuiString path;
  return path;
}

CDuiString &InstancePath()
{
  static CDuiString path;
  return path;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI()
{
  // Controls that outlive the manager must not call back into it.
  if (m_pRoot)
    m_pRoot->SetManager(nullptr, nullptr, false);
}

void CPaintManagerUI::SetInstance(void *instance) { g_instance = instance; }
void *CPaintManagerUI::GetInstance() { return g_instance; }
void CPaintManagerUI::SetResourcePath(const wchar_t *path) { ResourcePath() = path; }
const CDuiString &CPaintManagerUI::GetResourcePath() { return ResourcePath(); }
void CPaintManagerUI::SetInstancePath(const wchar_t *path) { InstancePath() = path; }
const CDuiString &CPaintManagerUI::GetInstancePath() { return InstancePath(); }

bool CPaintManagerUI::AttachDialog(CControlUI *root)
{
  if (!root)
    return false;
  m_pRoot = root;
  return InitControls(root, nullptr);
}

bool CPaintManagerUI::InitControls(CControlUI *control, CControlUI *parent)
{
  if (!control)
    return false;
  // Without an explicit parent, the control keeps the parent it already has.
  control->SetManager(this, parent ? parent : control->GetParent(), true);
  return true;
}

void CPaintManagerUI::ReapObjects(CControlUI *control)
{
  // Every place that can hold the control is cleared, so nothing later calls into a destroyed
  // control.
  if (m_pFocus == control)
    m_pFocus = nullptr;
  if (m_pFocusNeeded == control)
    m_pFocusNeeded = nullptr;
  if (m_pRoot == control)
    m_pRoot = nullptr;
  KillTimer(control);
  RemovePostPaint(control);
  // Queued notifications from the control stay queued, but with a null sender, so notifiers must
  // accept pSender being null.
  for (TNotifyUI &n : m_asyncNotify)
    if (n.pSender == control)
      n.pSender = nullptr;
}

CControlUI *CPaintManagerUI::FindSubControlByName(CControlUI *parent, const wchar_t *name)
{
  if (!parent)
    return nullptr;
  // The search is depth-first, parent before children, and the first match wins.
  if (parent->GetName() == name)
    return parent;
  if (auto *c = dynamic_cast<CContainerUI *>(parent))
    for (int i = 0; i < c->GetCount(); ++i)
      if (CControlUI *found = FindSubControlByName(c->GetItemAt(i), name))
        return found;
  return nullptr;
}

CControlUI *CPaintManagerUI::FindControl(const wchar_t *name) const
{
  // Null or empty names match nothing, so unnamed controls are never found.
  return name && *name ? FindSubControlByName(m_pRoot, name) : nullptr;
}

void CPaintManagerUI::AddNotifier(INotifyUI *notifier)
{
  // Duplicate registrations are ignored, so each notifier hears each message once.
  if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end())
    m_notifiers.push_back(notifier);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI *notifier)
{
  m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier), m_notifiers.end());
}

void CPaintManagerUI::SendNotify(TNotifyUI &msg, bool async)
{
  if (async) {
    // The message is copied into the queue, and no notifier runs until ProcessAsyncNotify.
    m_asyncNotify.push_back(msg);
    return;
  }
  // A notifier may remove itself while it runs: walk a copy.
  std::vector<INotifyUI *> notifiers = m_notifiers;
  for (INotifyUI *n : notifiers)
    n->Notify(msg);
}

void CPaintManagerUI::SendNotify(CControlUI *sender, const wchar_t *type, uintptr_t wParam, intptr_t lParam,
                                 bool async)
{
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, async);
}

int CPaintManagerUI::ProcessAsyncNotify()
{
  int n = 0;
  // The loop runs until the queue is empty, so anything queued by a notifier during this call is
  // also delivered and counted. For example, one queued message whose handler queues another makes
  // the call return 2.
  while (!m_asyncNotify.empty()) {
    TNotifyUI msg = m_asyncNotify.front();
    m_asyncNotify.pop_front();
    SendNotify(msg, false);
    ++n;
  }
  return n;
}

bool CPaintManagerUI::SetTimer(CControlUI *control, unsigned id, unsigned elapse)
{
  if (!control)
    return false;
  // The pair (control, id) is unique. Setting it again only changes the interval and keeps the
  // timer's place in the order.
  for (Timer &t : m_timers)
    if (t.control == control && t.id == id) {
      t.elapse = elapse;
      return true;
    }
  m_timers.push_back(Timer{control, id, elapse});
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI *control, unsigned id)
{
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const Timer &t) { return t.control == control && t.id == id; });
  if (it == m_timers.end())
    return false;
  m_timers.erase(it);
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI *control)
{
  m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [&](const Timer &t) { return t.control == control; }),
                 m_timers.end());
}

bool CPaintManagerUI::HasTimer(CControlUI *control, unsigned id) const
{
  return std::any_of(m_timers.begin(), m_timers.end(),
                     [&](const Timer &t) { return t.control == control && t.id == id; });
}

unsigned CPaintManagerUI::GetTimerElapse(CControlUI *control, unsigned id) const
{
  for (const Timer &t : m_timers)
    if (t.control == control && t.id == id)
      return t.elapse;
  // 0 is returned both for a missing timer and for one set with interval 0.
  return 0;
}

std::vector<CPaintManagerUI::TimerInfo> CPaintManagerUI::GetTimers() const
{
  std::vector<TimerInfo> out;
  for (const Timer &t : m_timers)
    out.push_back(TimerInfo{t.control, t.id, t.elapse});
  return out;
}

bool CPaintManagerUI::FireTimer(CControlUI *control, unsigned id)
{
  // Unknown timers are ignored. Firing does not remove the timer, so it keeps repeating until
  // killed.
  if (!HasTimer(control, id))
    return false;
  TEventUI e;
  e.Type = UIEVENT_TIMER;
  e.pSender = control;
  e.wParam = id;
  control->Event(e);
  return true;
}

void CPaintManagerUI::SetFocus(CControlUI *control)
{
  // A pending keyboard owner hears about the loss first, even when the focus does not change. Its
  // state is cleared before the callback runs, so a SetFocus from inside the callback does not
  // call it again.
  if (m_keyboardFocusLost) {
    std::function<void()> lost = std::move(m_keyboardFocusLost);
    m_keyboardFocusLost = nullptr;
    m_pKeyboardOwner = nullptr;
    lost();
  }
  if (control == m_pFocus)
    return;
  if (CControlUI *old = m_pFocus) {
    // The focus is cleared before the kill event, so its handlers see no focus. The event's sender
    // is the new control, which may be null.
    m_pFocus = nullptr;
    TEventUI e;
    e.Type = UIEVENT_KILLFOCUS;
    e.pSender = control;
    old->Event(e);
    SendNotify(old, L"killfocus");
  }
  // Only a visible, enabled control of this manager gets the focus; otherwise the focus stays null
  // after the old control has lost it.
  if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
    m_pFocus = control;
    TEventUI e;
    e.Type = UIEVENT_SETFOCUS;
    e.pSender = control;
    control->Event(e);
    SendNotify(control, L"setfocus");
  }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI *control) { m_pFocusNeeded = control; }

void CPaintManagerUI::SetKeyboardFocusOwner(void *owner, std::function<void()> onLost)
{
  m_pKeyboardOwner = owner;
  m_keyboardFocusLost = std::move(onLost);
}

void CPaintManagerUI::ReleaseKeyboardFocusOwner(void *owner)
{
  // A stale owner cannot release the current owner's hold, and a release never runs the callback.
  if (m_pKeyboardOwner != owner)
    return;
  m_pKeyboardOwner = nullptr;
  m_keyboardFocusLost = nullptr;
}

void CPaintManagerUI::AddFont(int id, const wchar_t *name, int size, bool bold, int metricHeight)
{
  // operator[] creates the font entry or overwrites an existing one with the same id.
  TFontInfo &f = m_fonts[id];
  f.sFontName = name;
  f.iSize = size;
  f.bBold = bold;
  f.tmHeight = metricHeight;
}

const TFontInfo *CPaintManagerUI::GetFontInfo(int id) const
{
  auto it = m_fonts.find(id);
  return it == m_fonts.end() ? nullptr : &it->second;
}

void CPaintManagerUI::SetDefaultFont(const wchar_t *name, int size, bool bold, int metricHeight)
{
  m_defaultFont.sFontName = name;
  m_defaultFont.iSize = size;
  m_defaultFont.bBold = bold;
  m_defaultFont.tmHeight = metricHeight;
}

KSize CPaintManagerUI::MeasureText(const CDuiString &text, int font, unsigned style) const
{
  const TFontInfo *f = GetFontInfo(font);
  // Without a measurer every text measures 0 by 0. A font index with no entry is measured in the
  // default font.
  if (!m_pMeasure)
    return KSize{};
  return m_pMeasure->Measure(text, f ? *f : m_defaultFont, style);
}

bool CPaintManagerUI::AddPostPaint(CControlUI *control)
{
  // A control is listed at most once; adding it again returns false.
  if (std::find(m_postPaint.begin(), m_postPaint.end(), control) != m_postPaint.end())
    return false;
  m_postPaint.push_back(control);
  return true;
}

bool CPaintManagerUI::RemovePostPaint(CControlUI *control)
{
  auto it = std::find(m_postPaint.begin(), m_postPaint.end(), control);
  if (it == m_postPaint.end())
    return false;
  m_postPaint.erase(it);
  return true;
}

void CPaintManagerUI::Invalidate(const KRect &rc)
{
  // Only the count and the last rectangle are kept, not their union: after two calls the count is
  // 2 and the rectangle is the second one.
  ++m_nInvalidates;
  m_rcInvalid = rc;
}

int CPaintManagerUI::RunPostedTasks()
{
  int n = 0;
  while (!m_tasks.empty()) {
    // The task is moved out and popped before it runs, so it may post more tasks. Those run in the
    // same call and add to the count.
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    task();
    ++n;
  }
  return n;
}
