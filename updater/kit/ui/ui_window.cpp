/*
 * Provides the portable half of the kit's window. On the creation message WindowImplBase builds
 * the tree from its skin file, keeps it in m_root, attaches it to m_pm, subscribes to its
 * notifications, applies the skin's initial size and then calls InitWindow. HandleMessage routes
 * messages: size and paint lay the root out over the client area, the first paint also raises
 * "windowinit", the hit test maps the skin's caption band, and destroy unsubscribes. Anything not
 * fully handled there goes through HandleCustomMessage and then CWindowWnd::HandleMessage.
 */
#include "ui_window.h"

#include "ui_container.h"

namespace {

// The deepest visible control under a client point.
CControlUI *ControlAt(CControlUI *control, KPoint pt)
{
  // An invisible control hides its whole subtree, and a point must lie inside every ancestor to
  // reach a child.
  if (!control || !control->IsVisible() || !control->GetPos().Contains(pt))
    return nullptr;
  // Children are tried last to first, so where siblings overlap, the one added last wins.
  if (auto *box = dynamic_cast<CContainerUI *>(control))
    for (int i = box->GetCount() - 1; i >= 0; --i)
      if (CControlUI *hit = ControlAt(box->GetItemAt(i), pt))
        return hit;
  return control;
}

}  // namespace

void CWindowWnd::FinalMessage()
{
  // The handle is cleared before OnFinalMessage, which may delete the object, so GetHWND reads
  // null from then on.
  UIHWND h = m_hWnd;
  m_hWnd = nullptr;
  OnFinalMessage(h);
}

WindowImplBase::WindowImplBase() = default;

// OnDestroy also unsubscribes; doing it here as well covers an object whose window never got the
// destroy message.
WindowImplBase::~WindowImplBase() { m_pm.RemoveNotifier(this); }

// No custom classes here, so the builder is left to its stock ones.
CControlUI *WindowImplBase::CreateControl(const wchar_t *) { return nullptr; }

intptr_t WindowImplBase::HandleCustomMessage(unsigned, uintptr_t, intptr_t, bool &handled)
{
  // Reporting not handled sends every other message on to CWindowWnd::HandleMessage.
  handled = false;
  return 0;
}

intptr_t WindowImplBase::OnCreate()
{
  CDialogBuilder builder;
  // Folder and file are joined as they are, so a non-empty folder needs its own trailing
  // separator.
  CDuiString path = GetSkinFolder() + GetSkinFile();
  CControlUI *root = builder.Create(path.c_str(), this, &m_pm);
  // A skin that fails to load fails the creation with -1, before anything is attached or
  // subscribed.
  if (!root)
    return -1;
  m_root.reset(root);
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  KSize init = m_pm.GetInitSize();
  // The skin's size replaces the one given to Create, but only when both sides are positive.
  if (init.cx > 0 && init.cy > 0)
    ResizeClient(init.cx, init.cy);
  // Runs last, so InitWindow can already find controls by name in the attached tree.
  InitWindow();
  return 0;
}

intptr_t WindowImplBase::OnSize(unsigned, uintptr_t, intptr_t, bool &handled)
{
  // The size message is still passed on after the root has been placed in the new client area.
  handled = false;
  if (m_pm.GetRoot())
    m_pm.GetRoot()->SetPos(GetClientRect());
  return 0;
}

intptr_t WindowImplBase::OnDestroy()
{
  m_pm.RemoveNotifier(this);
  return 0;
}

void WindowImplBase::Layout()
{
  CControlUI *root = m_pm.GetRoot();
  if (!root)
    return;
  root->SetPos(GetClientRect());
  // m_bInitSent makes "windowinit" go out once, on the first paint and after the first layout.
  if (!m_bInitSent) {
    m_bInitSent = true;
    m_pm.SendNotify(root, L"windowinit");
  }
}

int WindowImplBase::HitTest(KPoint pt)
{
  // The caption's top and bottom are client y values; its left and right are insets from the
  // client edges. With 0,0,0,30 in a 300-wide window, the band is x 0..299, y 0..29.
  const KRect &caption = m_pm.GetCaptionRect();
  KRect client = GetClientRect();
  if (pt.y < caption.top || pt.y >= caption.bottom || pt.x < client.left + caption.left ||
      pt.x >= client.right - caption.right)
    return ui::kHitClient;
  CControlUI *hit = ControlAt(m_pm.GetRoot(), pt);
  // Non-zero flags mean a tab stop or a cursor-setting control, which must get its own clicks.
  if (hit && hit->GetControlFlags() != 0)
    return ui::kHitClient;  // takes the keyboard: an enabled button or an edit
  // Other controls of these kinds also keep their clicks; anything else in the band, such as a
  // label, answers caption.
  for (const wchar_t *clickable : {L"Button", L"RichEdit", L"Combo", L"List"})
    if (hit && hit->GetInterface(clickable))
      return ui::kHitClient;
  return ui::kHitCaption;
}

void WindowImplBase::OnClick(TNotifyUI &msg)
{
  // Only a control named exactly "closebtn" closes the window, with the cancel code.
  if (msg.pSender && msg.pSender->GetName() == L"closebtn")
    Close(ui::kIdCancel);
}

void WindowImplBase::Notify(TNotifyUI &msg)
{
  if (msg.sType == L"click")
    OnClick(msg);
}

intptr_t WindowImplBase::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  bool handled = true;
  switch (msg) {
    case ui::kMsgCreate:
      return OnCreate();
    case ui::kMsgSize: {
      intptr_t r = OnSize(msg, wParam, lParam, handled);
      if (handled)
        return r;
      break;
    }
    // Paint lays out and then still goes on to the base handling.
    case ui::kMsgPaint:
      Layout();
      break;
    case ui::kMsgNcHitTest: {
      // The screen point is packed as x in the low 16 bits and y in the high 16 bits; the int16_t
      // casts keep negative coordinates, so lParam 0xFFF6000A gives x 10, y -10.
      KPoint screen{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
      return HitTest(ScreenToClient(screen));
    }
    case ui::kMsgDestroy:
      OnDestroy();
      break;
    default: {
      intptr_t r = HandleCustomMessage(msg, wParam, lParam, handled);
      if (handled)
        return r;
      break;
    }
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}
