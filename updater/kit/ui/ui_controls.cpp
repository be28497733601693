/*
 * Implements labels, buttons, options, progress bars, sliders and the rich edit's interface
 * lookup. Each class answers GetInterface for its own name and otherwise defers to its base. Each
 * SetAttribute handles its own names and passes the rest down, so an attribute reaches the first
 * class in the chain that knows it. Buttons and sliders track a press in m_uButtonState across the
 * down, move and up events and report through the manager's SendNotify. Options that share a group
 * unselect one another by walking the manager's whole control tree.
 */
#include "ui_controls.h"

#include "ui_attr.h"
#include "ui_container.h"
#include "ui_manager.h"

using ui::EqualsNoCase;

namespace {

// The other options of a group under this control, however deep; they go off as the user would
// see them (with their notification when asked).
void DeselectGroup(CControlUI *control, const COptionUI *chosen, const CDuiString &group, bool notify)
{
  // The control itself is checked first, and then, if it is a container, each child in order; the
  // chosen option is skipped by pointer so it stays on.
  if (auto *option = dynamic_cast<COptionUI *>(control))
    if (option != chosen && option->GetGroup() == group)
      option->Selected(false, notify);
  if (auto *box = dynamic_cast<CContainerUI *>(control))
    for (int i = 0; i < box->GetCount(); ++i)
      DeselectGroup(box->GetItemAt(i), chosen, group, notify);
}

}  // namespace

CControlUI *CLabelUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Label") ? this : CControlUI::GetInterface(name);
}

KSize CLabelUI::EstimateSize(KSize available)
{
  // A fixed height wins; otherwise the height is the font height plus 8 (a 16-pixel font gives
  // 24), and the width stays the fixed width.
  if (GetFixedHeight() != 0 || !m_pManager)
    return CControlUI::EstimateSize(available);
  const TFontInfo *f = m_pManager->GetFontInfo(m_iFont);
  // When GetFontInfo returns null, the default font's height is used.
  int height = (f ? f : &m_pManager->GetDefaultFontInfo())->tmHeight;
  return KSize{GetFixedWidth(), height + 8};
}

void CLabelUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"textcolor"))
    SetTextColor(ui::ParseColor(value));
  else if (EqualsNoCase(name, L"disabledtextcolor"))
    SetDisabledTextColor(ui::ParseColor(value));
  else if (EqualsNoCase(name, L"font"))
    SetFont(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"align")) {
    // Both horizontal bits are cleared first so a new value replaces the old one; any other value,
    // "left" for one, leaves DT_LEFT.
    m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
    if (EqualsNoCase(value, L"center"))
      m_uTextStyle |= DT_CENTER;
    else if (EqualsNoCase(value, L"right"))
      m_uTextStyle |= DT_RIGHT;
  } else if (EqualsNoCase(name, L"valign")) {
    // "center" and "vcenter" both select vertical centring; any other value leaves the text at the
    // top.
    m_uTextStyle &= ~(DT_VCENTER | DT_BOTTOM);
    if (EqualsNoCase(value, L"center") || EqualsNoCase(value, L"vcenter"))
      m_uTextStyle |= DT_VCENTER;
    else if (EqualsNoCase(value, L"bottom"))
      m_uTextStyle |= DT_BOTTOM;
  } else if (EqualsNoCase(name, L"textpadding"))
    SetTextPadding(ui::ParseRect(value));
  else if (EqualsNoCase(name, L"showhtml"))
    m_bShowHtml = ui::ParseBool(value);
  else if (EqualsNoCase(name, L"autocalcwidth"))
    m_bAutoCalcWidth = ui::ParseBool(value);
  else
    CControlUI::SetAttribute(name, value);
}

void CLabelUI::PaintText(IRenderDevice &dev)
{
  // The text rectangle is the item rectangle shrunk by the text padding on each side.
  KRect rc = m_rcItem;
  rc.left += m_rcTextPadding.left, rc.top += m_rcTextPadding.top;
  rc.right -= m_rcTextPadding.right, rc.bottom -= m_rcTextPadding.bottom;
  dev.DrawText(rc, GetText(), IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor, m_iFont, m_uTextStyle);
}

CControlUI *CButtonUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Button") ? this : CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate()
{
  // A hidden or disabled button returns false and sends no "click".
  if (!CControlUI::Activate())
    return false;
  if (m_pManager)
    m_pManager->SendNotify(this, L"click");
  return true;
}

void CButtonUI::DoEvent(TEventUI &event)
{
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // A press counts only over an enabled button; CAPTURED marks it so the moves and the release
      // that follow are acted on.
      if (m_rcItem.Contains(event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While captured, the pushed look follows whether the pointer is over the button.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (m_rcItem.Contains(event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      // The release always ends the press, but the click fires only when the pointer is released
      // over the button, so dragging off cancels it.
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (m_rcItem.Contains(event.ptMouse))
          Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      CLabelUI::DoEvent(event);
  }
}

CControlUI *COptionUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Option") ? this : CButtonUI::GetInterface(name);
}

void COptionUI::Selected(bool selected, bool notify)
{
  // An unchanged state returns early, so no duplicate "selectchanged" is sent.
  if (m_bSelected == selected)
    return;
  m_bSelected = selected;
  // One option of a group is chosen in a window: choosing it unchooses the rest.
  if (selected && !m_sGroupName.IsEmpty() && m_pManager)
    DeselectGroup(m_pManager->GetRoot(), this, m_sGroupName, notify);
  if (notify && m_pManager)
    m_pManager->SendNotify(this, L"selectchanged");
  Invalidate();
}

bool COptionUI::Activate()
{
  if (!CButtonUI::Activate())
    return false;
  // Without a group a click toggles the option; in a group it only selects. The "selectchanged"
  // notification comes after the "click" that CButtonUI::Activate already sent.
  Selected(m_sGroupName.IsEmpty() ? !m_bSelected : true);
  return true;
}

void COptionUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  // Set from markup without a notification; because Selected reads the group name, "group" must be
  // applied before "selected" for the other options to be unselected.
  if (EqualsNoCase(name, L"selected"))
    Selected(ui::ParseBool(value), false);
  else if (EqualsNoCase(name, L"group"))
    m_sGroupName = value;
  else
    CButtonUI::SetAttribute(name, value);
}

CControlUI *CProgressUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Progress") ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::UpdateText()
{
  // The text is the bare value, e.g. 42 becomes "42", and it is set only when showtext is on.
  if (m_bShowText)
    SetText(kit::Format<wchar_t>(L"%d", m_nValue).c_str());
}

void CProgressUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"min"))
    SetMinValue(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"max"))
    SetMaxValue(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"value"))
    SetValue(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"hor"))
    m_bHorizontal = ui::ParseBool(value);
  else if (EqualsNoCase(name, L"showtext"))
    m_bShowText = ui::ParseBool(value);
  else
    CLabelUI::SetAttribute(name, value);
}

CControlUI *CSliderUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Slider") ? this : CProgressUI::GetInterface(name);
}

KRect CSliderUI::GetThumbRect() const
{
  const KRect &r = m_rcItem;
  // With max not above min the range is taken as 1, so there is no division by zero.
  long long range = m_nMax > m_nMin ? m_nMax - m_nMin : 1;
  if (m_bHorizontal) {
    // For item {0,0,110,20}, a 10x20 thumb and min 0, max 100, value 50, left is 0+50*100/100=50,
    // giving {50,0,60,20}.
    int left = r.left + static_cast<int>((m_nValue - m_nMin) * (r.GetWidth() - m_szThumb.cx) / range);
    int top = (r.top + r.bottom - m_szThumb.cy) / 2;
    return KRect{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
  }
  // Vertical thumbs count up from the bottom, so the minimum value sits at the bottom.
  int top = r.bottom - m_szThumb.cy - static_cast<int>((m_nValue - m_nMin) * (r.GetHeight() - m_szThumb.cy) / range);
  int left = (r.left + r.right - m_szThumb.cx) / 2;
  return KRect{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
}

int CSliderUI::ValueFromPoint(KPoint pt) const
{
  const KRect &r = m_rcItem;
  long long span = static_cast<long long>(m_nMax) - m_nMin;
  if (m_bHorizontal) {
    int tw = m_szThumb.cx;
    // Within half a thumb of an end the value snaps to that end; e.g. with width 110 and thumb 10,
    // x≥105 gives max.
    if (pt.x >= r.right - tw / 2)
      return m_nMax;
    if (pt.x <= r.left + tw / 2)
      return m_nMin;
    long long track = r.right - r.left - tw;
    // For x=55 on that track (100 pixels), the value is 0+100*(55-0-5)/100=50; a track of zero or
    // less yields min.
    return track <= 0 ? m_nMin : static_cast<int>(m_nMin + span * (pt.x - r.left - tw / 2) / track);
  }
  int th = m_szThumb.cy;
  // The vertical axis is inverted: the bottom end gives min and the top end gives max.
  if (pt.y >= r.bottom - th / 2)
    return m_nMin;
  if (pt.y <= r.top + th / 2)
    return m_nMax;
  long long track = r.bottom - r.top - th;
  return track <= 0 ? m_nMin : static_cast<int>(m_nMin + span * (r.bottom - pt.y - th / 2) / track);
}

void CSliderUI::DoEvent(TEventUI &event)
{
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // Unlike the button, any press on an enabled slider sets the value at once and starts the
      // capture.
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_CAPTURED;
        m_nValue = ValueFromPoint(event.ptMouse);
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        m_nValue = ValueFromPoint(event.ptMouse);
        // "valuechanged" is sent on every captured release, even when the value did not change.
        if (m_pManager)
          m_pManager->SendNotify(this, L"valuechanged");
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_nValue = ValueFromPoint(event.ptMouse);
        // Moves send "movevaluechanged" only when sendmove is on.
        if (m_bSendMove && m_pManager)
          m_pManager->SendNotify(this, L"movevaluechanged");
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      // Cursor events stop here instead of reaching CProgressUI.
      return;
    default:
      CProgressUI::DoEvent(event);
  }
}

void CSliderUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  // A new thumb size is stored without a repaint or a relayout.
  if (EqualsNoCase(name, L"thumbsize"))
    m_szThumb = ui::ParseSize(value);
  else if (EqualsNoCase(name, L"sendmove"))
    m_bSendMove = ui::ParseBool(value);
  else
    CProgressUI::SetAttribute(name, value);
}

CControlUI *CRichEditUI::GetInterface(const wchar_t *name)
{
  // RichEdit answers only to "RichEdit" and "Control".
  return EqualsNoCase(name, L"RichEdit") ? this : CControlUI::GetInterface(name);
}
