/*
 * Implements the base control and two rectangle helpers. Most setters store a value and then call
 * Invalidate, which repaints the control's own rectangle, or NeedUpdate/NeedParentUpdate, which
 * asks the manager for a relayout. Sizes are stored unscaled and scaled when read through the
 * manager's DPI object; with no manager they come back as stored. DoEvent handles focus, timer and
 * context-menu events itself and passes every other event type to the parent's DoEvent.
 * SetAttribute maps known names to setters and keeps unknown ones under a lower-cased key for
 * GetKeptAttribute.
 */
#include "ui_control.h"

#include <algorithm>

#include "ui_attr.h"
#include "ui_manager.h"

// Takes the larger near edges and the smaller far edges, so {0,0,10,10} with {5,5,20,20} gives
// {5,5,10,10}; when the result is empty, a default rectangle is returned instead of a reversed
// one.
KRect KRect::Intersect(const KRect &o) const
{
  KRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  return r.IsEmpty() ? KRect{} : r;
}

// An empty operand is skipped so it cannot stretch the bounding box toward its coordinates.
KRect KRect::Join(const KRect &o) const
{
  if (o.IsEmpty())
    return *this;
  if (IsEmpty())
    return o;
  return KRect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI()
{
  if (m_pManager)
    m_pManager->ReapObjects(this);
}

CControlUI *CControlUI::GetInterface(const wchar_t *name)
{
  return ui::EqualsNoCase(name, L"Control") ? this : nullptr;
}

void CControlUI::SetText(const wchar_t *text)
{
  // Equal text returns early, so no repaint is requested.
  if (m_sText == text)
    return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init)
{
  m_pManager = manager;
  m_pParent = parent;
  // Init runs only after both pointers are stored, so a subclass's DoInit can already use the
  // manager and the parent.
  if (init)
    Init();
}

void CControlUI::Init() { DoInit(); }

void CControlUI::SetPos(KRect rc, bool needInvalidate)
{
  // A reversed rectangle is clamped to zero size, e.g. {10,0,5,4} becomes {10,0,10,4}; storing it
  // also clears the update flag.
  if (rc.right < rc.left)
    rc.right = rc.left;
  if (rc.bottom < rc.top)
    rc.bottom = rc.top;
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (needInvalidate)
    Invalidate();
}

void CControlUI::Move(KSize offset, bool needInvalidate)
{
  // All four edges shift by the same amount, so the size is kept and no relayout is requested.
  m_rcItem.left += offset.cx, m_rcItem.right += offset.cx;
  m_rcItem.top += offset.cy, m_rcItem.bottom += offset.cy;
  if (needInvalidate)
    Invalidate();
}

static int Scaled(const CPaintManagerUI *m, int v)
{
  // Without a manager there is no DPI object, so the stored value is used unscaled.
  return m ? const_cast<CPaintManagerUI *>(m)->GetDPIObj()->Scale(v) : v;
}

int CControlUI::GetFixedWidth() const { return Scaled(m_pManager, m_cxyFixed.cx); }
int CControlUI::GetFixedHeight() const { return Scaled(m_pManager, m_cxyFixed.cy); }
int CControlUI::GetMinWidth() const { return Scaled(m_pManager, m_cxyMin.cx); }
int CControlUI::GetMaxWidth() const { return Scaled(m_pManager, m_cxyMax.cx); }
int CControlUI::GetMinHeight() const { return Scaled(m_pManager, m_cxyMin.cy); }
int CControlUI::GetMaxHeight() const { return Scaled(m_pManager, m_cxyMax.cy); }

void CControlUI::SetFixedWidth(int cx)
{
  // Negative sizes are ignored; the parent is asked to relayout because a child's size feeds into
  // the parent's layout.
  if (cx < 0)
    return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy)
{
  if (cy < 0)
    return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx)
{
  if (cx >= 0)
    m_cxyMin.cx = cx, NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx)
{
  if (cx >= 0)
    m_cxyMax.cx = cx, NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy)
{
  if (cy >= 0)
    m_cxyMin.cy = cy, NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy)
{
  if (cy >= 0)
    m_cxyMax.cy = cy, NeedParentUpdate();
}

// The default estimate is the fixed size; a 0 along the line makes the child a stretch child in
// the linear layouts.
KSize CControlUI::EstimateSize(KSize) { return KSize{GetFixedWidth(), GetFixedHeight()}; }

void CControlUI::SetVisible(bool visible)
{
  if (m_bVisible == visible)
    return;
  // Relayout depends on effective visibility, so a control that is already hidden by
  // SetInternVisible can change its own flag without a relayout.
  bool was = IsVisible();
  m_bVisible = visible;
  if (m_bFocused && !visible && m_pManager)
    m_pManager->SetFocus(nullptr);
  if (was != IsVisible())
    NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool visible)
{
  // Unlike SetVisible, this only drops focus and requests no relayout.
  m_bInternVisible = visible;
  if (!visible && m_bFocused && m_pManager)
    m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled)
{
  if (m_bEnabled == enabled)
    return;
  m_bEnabled = enabled;
  Invalidate();
}

void CControlUI::SetFocus()
{
  if (m_pManager)
    m_pManager->SetFocus(this);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CDuiString CControlUI::GetKeptAttribute(const wchar_t *name) const
{
  CDuiString key = name;
  // The key is lower-cased to match how SetAttribute stores it; an unknown name yields an empty
  // string.
  auto it = m_kept.find(key.MakeLower());
  return it == m_kept.end() ? CDuiString() : it->second;
}

void CControlUI::Invalidate()
{
  // Hidden controls and controls without a manager request no repaint.
  if (m_pManager && IsVisible())
    m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate()
{
  m_bUpdateNeeded = true;
  if (m_pManager)
    m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate()
{
  // A control without a parent (the root) asks for its own update instead.
  if (m_pParent)
    m_pParent->NeedUpdate();
  else
    NeedUpdate();
}

void CControlUI::Event(TEventUI &event)
{
  // A subscriber that returns false stops the event before DoEvent.
  if (OnEvent(&event))
    DoEvent(event);
}

void CControlUI::DoEvent(TEventUI &event)
{
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      return;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      return;
    case UIEVENT_TIMER:
      if (m_pManager)
        m_pManager->SendNotify(this, L"timer", event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      if (m_pManager)
        m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
      return;
    default:
      // Unhandled event types bubble up, so containers see their children's mouse and key events.
      if (m_pParent)
        m_pParent->DoEvent(event);
  }
}

void CControlUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  using ui::EqualsNoCase;
  if (EqualsNoCase(name, L"name"))
    SetName(value);
  else if (EqualsNoCase(name, L"text"))
    SetText(value);
  else if (EqualsNoCase(name, L"tooltip"))
    SetToolTip(value);
  else if (EqualsNoCase(name, L"pos")) {
    // "pos" sets both the floating offset (left, top) and the fixed size, e.g. {10,20,110,50}
    // gives offset 10,20 and size 100x30; the fields are written directly, with no relayout
    // request.
    KRect rc = ui::ParseRect(value);
    m_cXY = KSize{rc.left, rc.top};
    m_cxyFixed = KSize{rc.GetWidth(), rc.GetHeight()};
  } else if (EqualsNoCase(name, L"float"))
    m_bFloat = ui::ParseBool(value);
  else if (EqualsNoCase(name, L"padding"))
    SetPadding(ui::ParseRect(value));
  else if (EqualsNoCase(name, L"width"))
    SetFixedWidth(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"height"))
    SetFixedHeight(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"minwidth"))
    SetMinWidth(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"maxwidth"))
    SetMaxWidth(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"minheight"))
    SetMinHeight(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"maxheight"))
    SetMaxHeight(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"visible"))
    SetVisible(ui::ParseBool(value));
  else if (EqualsNoCase(name, L"enabled"))
    SetEnabled(ui::ParseBool(value));
  else if (EqualsNoCase(name, L"mouse"))
    SetMouseEnabled(ui::ParseBool(value));
  else if (EqualsNoCase(name, L"bkcolor"))
    SetBkColor(ui::ParseColor(value));
  else if (EqualsNoCase(name, L"bordercolor"))
    m_dwBorderColor = ui::ParseColor(value), Invalidate();
  else if (EqualsNoCase(name, L"bordersize"))
    m_rcBorderSize = ui::ParseRect(value), Invalidate();
  else if (EqualsNoCase(name, L"borderround"))
    m_cxyBorderRound = ui::ParseSize(value), Invalidate();
  else {
    // Unknown names are stored lower-cased, and a later value for the same name replaces the
    // earlier one.
    CDuiString key = name;
    m_kept[key.MakeLower()] = value;
  }
}
