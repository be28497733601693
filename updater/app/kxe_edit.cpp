/*
 * Implements a single-line edit that draws its own text, tip and state images, and creates a
 * native edit window (KXE_CEditWnd) only when it gets the focus or is clicked while focused. While
 * that window exists, the setters push each change to it and SetPos and Move keep it over the text
 * area. The window writes typed text back into m_sText and clears m_pEditWnd when it closes.
 * CCst_Edit_UI adds an integer range: it clamps the text on steps and on losing focus, and reports
 * the value and Enter to the nearest CCst_ValueEdit_UI ancestor.
 */
#include "kxe_edit.h"

#include "cst_common.h"
#include "ui_manager.h"

using ui::EqualsNoCase;

namespace {

CDuiString Decimal(int v) { return kit::Format<wchar_t>(L"%d", v); }

}  // namespace

KXE_CEditUI::KXE_CEditUI()
{
  // CalPos subtracts this padding too, so it also shapes the native window's rectangle.
  m_rcTextPadding = KRect{4, 3, 4, 3};
  m_dwBackColor = 0xFFFFFFFF;
}

KXE_CEditUI::~KXE_CEditUI()
{
  // The owner goes first, so the window is destroyed at once; DestroyForOwner clears the window's
  // back pointer so its final message leaves this object alone.
  if (m_pEditWnd)
    m_pEditWnd->DestroyForOwner();
}

CControlUI *KXE_CEditUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"KXE_CEditUI") ? this : CLabelUI::GetInterface(name);
}

unsigned KXE_CEditUI::GetControlFlags() const
{
  // A disabled edit falls back to the label's flags, so it is neither a tab stop nor sets the
  // cursor.
  return IsEnabled() ? UIFLAG_TABSTOP | UIFLAG_SETCURSOR : CLabelUI::GetControlFlags();
}

void KXE_CEditUI::CreateEditWnd()
{
  m_pEditWnd = new KXE_CEditWnd;
  // Init fails when there is no manager, no native edit host, or the host creates no edit;
  // m_pEditWnd then stays null and later calls skip the native window.
  if (!m_pEditWnd->Init(this)) {
    delete m_pEditWnd;
    m_pEditWnd = nullptr;
  }
}

void KXE_CEditUI::SelectAll()
{
  if (!m_pEditWnd)
    return;
  int n = m_sText.GetLength();
  // Empty text still selects 0..1; with text "42" the selection is 0..2.
  m_pEditWnd->GetNative()->SetSel(0, n > 0 ? n : 1);
}

void KXE_CEditUI::SetText(const wchar_t *text)
{
  // The old selection end is read before the text changes and the caret is put there afterwards,
  // so nothing stays selected.
  int start = 0, end = 0;
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->GetSel(&start, &end);
  m_sText = text;
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->SetWindowText(m_sText);
  Invalidate();
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->SetSel(end, end);
}

void KXE_CEditUI::SetPos(KRect rc, bool needInvalidate)
{
  CControlUI::SetPos(rc, needInvalidate);
  // SetPos repaints the native window after moving it (true); Move does not.
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->MoveTo(m_pEditWnd->CalPos(), true);
}

void KXE_CEditUI::Move(KSize offset, bool needInvalidate)
{
  CControlUI::Move(offset, needInvalidate);
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->MoveTo(m_pEditWnd->CalPos(), false);
}

void KXE_CEditUI::SetVisible(bool visible)
{
  CControlUI::SetVisible(visible);
  // The check uses the visibility after the base call; taking the focus away makes an open native
  // window lose focus and close.
  if (!IsVisible() && m_pEditWnd && m_pManager)
    m_pManager->SetFocus(nullptr);
}

void KXE_CEditUI::SetInternVisible(bool visible)
{
  // When an ancestor hides the control, dropping the focus closes an open native window.
  if (!visible && m_pEditWnd && m_pManager)
    m_pManager->SetFocus(nullptr);
}

void KXE_CEditUI::SetEnabled(bool enabled)
{
  CControlUI::SetEnabled(enabled);
  // Clearing m_nState drops the hot flag, so a re-enabled edit does not start highlighted.
  if (!IsEnabled())
    m_nState = 0;
}

void KXE_CEditUI::SetReadOnly(bool on)
{
  if (m_bReadOnly == on)
    return;
  m_bReadOnly = on;
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->SetReadOnly(on);
  Invalidate();
}

void KXE_CEditUI::SetNumberOnly(bool on)
{
  // The number style is only stored here; Init ORs m_nExtraStyles into the next window's style,
  // and an open window is not changed.
  if (on)
    m_nExtraStyles |= ui::kStyleNumber;
  else
    m_nExtraStyles &= ~static_cast<unsigned>(ui::kStyleNumber);
}

void KXE_CEditUI::SetPasswordMode(bool on)
{
  if (m_bPassword == on)
    return;
  m_bPassword = on;
  Invalidate();
  if (m_pEditWnd) {
    INativeEdit *n = m_pEditWnd->GetNative();
    n->SetStyle(on ? n->GetStyle() | ui::kStylePassword : n->GetStyle() & ~static_cast<unsigned>(ui::kStylePassword));
  }
}

void KXE_CEditUI::SetPasswordChar(wchar_t c)
{
  if (m_chPassword == c)
    return;
  m_chPassword = c;
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->SetPasswordChar(c);
  Invalidate();
}

void KXE_CEditUI::SetMaxChar(unsigned n)
{
  m_nMaxChars = n;
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->SetLimitText(n);
}

void KXE_CEditUI::SetSel(int start, int end)
{
  if (m_pEditWnd)
    m_pEditWnd->GetNative()->SetSel(start, end);
}

void KXE_CEditUI::DoEvent(TEventUI &event)
{
  const int t = event.Type;
  // Mouse events of an edit that takes no mouse input go to the parent, or to the label when there
  // is none; this relies on the mouse event types forming one range from UIEVENT_MOUSEMOVE to
  // UIEVENT_SCROLLWHEEL.
  if (t >= UIEVENT_MOUSEMOVE && t <= UIEVENT_SCROLLWHEEL && !IsMouseEnabled()) {
    if (m_pParent)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  if (t == UIEVENT_SETCURSOR && IsEnabled()) {
    if (m_pManager)
      m_pManager->SetCursor(kCursorIBeam);
    return;
  }
  if (t == UIEVENT_WINDOWSIZE && m_pEditWnd && m_pManager)
    m_pManager->SetFocusNeeded(this);
  // With the native window open, its own procedure handles the wheel, so the control ignores it.
  if (t == UIEVENT_SCROLLWHEEL && m_pEditWnd)
    return;
  if (t == UIEVENT_SETFOCUS && IsEnabled()) {
    // Focus arriving while the window exists is swallowed; otherwise the window is created and the
    // event still goes on to the label below.
    if (m_pEditWnd)
      return;
    CreateEditWnd();
    Invalidate();
  }
  if (t == UIEVENT_KILLFOCUS && IsEnabled())
    Invalidate();
  if (t == UIEVENT_BUTTONDOWN || t == UIEVENT_DBLCLICK || t == UIEVENT_RBUTTONDOWN) {
    if (IsEnabled()) {
      if (m_pManager)
        m_pManager->ReleaseCapture();
      // A click on a focused control without a window creates one and selects all only when the
      // point lies inside the control; with a window already open, each click selects all again.
      if (IsFocused() && !m_pEditWnd) {
        CreateEditWnd();
        if (m_rcItem.Contains(event.ptMouse))
          SelectAll();
      } else if (m_pEditWnd) {
        SelectAll();
      }
    }
    // Presses never reach the label, even when the edit is disabled.
    return;
  }
  if (t == UIEVENT_MOUSEMOVE || t == UIEVENT_BUTTONUP || t == UIEVENT_CONTEXTMENU)
    return;
  // Hot state is tracked only while enabled; a disabled edit passes enter and leave to the label.
  if ((t == UIEVENT_MOUSEENTER || t == UIEVENT_MOUSELEAVE) && IsEnabled()) {
    if (t == UIEVENT_MOUSEENTER)
      m_nState |= UISTATE_HOT;
    else
      m_nState &= ~static_cast<unsigned>(UISTATE_HOT);
    Invalidate();
    return;
  }
  CLabelUI::DoEvent(event);
}

void KXE_CEditUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"readonly"))
    SetReadOnly(ui::ParseBool(value));
  else if (EqualsNoCase(name, L"numberonly"))
    SetNumberOnly(ui::ParseBool(value));
  else if (EqualsNoCase(name, L"password"))
    SetPasswordMode(ui::ParseBool(value));
  else if (EqualsNoCase(name, L"passwordchar"))
    SetPasswordChar(*value);
  else if (EqualsNoCase(name, L"maxchar"))
    SetMaxChar(static_cast<unsigned>(ui::ParseInt(value)));
  else if (EqualsNoCase(name, L"normalimage"))
    SetNormalImage(value);
  else if (EqualsNoCase(name, L"hotimage"))
    SetHotImage(value);
  else if (EqualsNoCase(name, L"focusedimage"))
    SetFocusedImage(value);
  else if (EqualsNoCase(name, L"disabledimage"))
    SetDisabledImage(value);
  else if (EqualsNoCase(name, L"tipvalue"))
    SetTipValue(value);
  else if (EqualsNoCase(name, L"tipvaluecolor"))
    SetTipValueColor(ui::ParseColor(value));
  else if (EqualsNoCase(name, L"nativetextcolor"))
    SetNativeTextColor(ui::ParseColor(value));
  else if (EqualsNoCase(name, L"nativebkcolor"))
    SetNativeBkColor(ui::ParseColor(value));
  else if (EqualsNoCase(name, L"edit_tx_or_val"))
    SetValueMode(ui::ParseInt(value));
  else
    CLabelUI::SetAttribute(name, value);
}

KSize KXE_CEditUI::EstimateSize(KSize available)
{
  // With no fixed height the height comes from the font plus 6: a 14-pixel font gives 20, and the
  // fixed width is kept.
  if (GetFixedHeight() != 0 || !m_pManager)
    return CControlUI::EstimateSize(available);
  const TFontInfo *f = m_pManager->GetFontInfo(m_iFont);
  return KSize{GetFixedWidth(), (f ? f : &m_pManager->GetDefaultFontInfo())->tmHeight + 6};
}

void KXE_CEditUI::PaintStatusImage(IRenderDevice &dev)
{
  // The focused and disabled bits are recomputed before each paint; the image is then chosen by
  // priority disabled, focused, hot.
  m_nState = IsFocused() ? m_nState | UISTATE_FOCUSED : m_nState & ~static_cast<unsigned>(UISTATE_FOCUSED);
  m_nState = !IsEnabled() ? m_nState | UISTATE_DISABLED : m_nState & ~static_cast<unsigned>(UISTATE_DISABLED);
  const CDuiString *image = nullptr;
  if (m_nState & UISTATE_DISABLED)
    image = &m_strDisabledImage;
  else if (m_nState & UISTATE_FOCUSED)
    image = &m_strFocusedImage;
  else if (m_nState & UISTATE_HOT)
    image = &m_strHotImage;
  // When the state image is empty or fails to draw, the normal image is drawn instead.
  if (image && !image->IsEmpty() && DrawImage(dev, *image))
    return;
  if (!m_strNormalImage.IsEmpty())
    DrawImage(dev, m_strNormalImage);
}

void KXE_CEditUI::PaintText(IRenderDevice &dev)
{
  // Zero colours count as unset and are replaced by the manager's defaults, which then stay
  // stored.
  if (m_dwTextColor == 0 && m_pManager)
    m_dwTextColor = m_pManager->GetDefaultFontColor();
  if (m_dwDisabledTextColor == 0 && m_pManager)
    m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
  CDuiString text = m_sText, tip = GetTipValue();
  uint32_t color = m_dwTextColor;
  // The tip is drawn in the tip colour when the text is empty or equals the tip, even in password
  // mode; empty text with tip "Port" draws "Port".
  if (text == tip || text.IsEmpty()) {
    text = tip;
    color = m_clrTipValue;
  } else if (m_bPassword) {
    // One password character per character of the text.
    text = CDuiString(m_sText.size(), m_chPassword);
  }
  KRect rc = m_rcItem;
  rc.left += m_rcTextPadding.left, rc.top += m_rcTextPadding.top;
  rc.right -= m_rcTextPadding.right, rc.bottom -= m_rcTextPadding.bottom;
  // Text is drawn inside the padding: 4,3,4,3 on a 100 by 30 control gives 4,3,96,27, and
  // single-line style is always added.
  dev.DrawText(rc, text, IsEnabled() ? color : m_dwDisabledTextColor, m_iFont, m_uTextStyle | DT_SINGLELINE);
}

CControlUI *CCst_Edit_UI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Edit") ? this : KXE_CEditUI::GetInterface(name);
}

void CCst_Edit_UI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  // Every attribute, the two range ones included, is then also passed on to
  // KXE_CEditUI::SetAttribute.
  if (EqualsNoCase(name, L"cst_num_max"))
    SetNumMax(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"cst_num_min"))
    SetNumMin(ui::ParseInt(value));
  KXE_CEditUI::SetAttribute(name, value);
}

void CCst_Edit_UI::ClampText()
{
  // Empty text becomes 0 brought into range: with minimum 5 it becomes "5".
  if (m_sText.IsEmpty()) {
    int v = 0;
    if (v > m_nNumMax)
      v = m_nNumMax;
    if (v < m_nNumMin)
      v = m_nNumMin;
    SetText(Decimal(v).c_str());
    return;
  }
  // Text whose parsed value is already in range is left as written, so "5x" with maximum 10 stays
  // "5x"; only out-of-range values are rewritten.
  int v = ui::ParseInt(m_sText.c_str());
  bool limited = false;
  if (v > m_nNumMax)
    v = m_nNumMax, limited = true;
  if (v < m_nNumMin)
    v = m_nNumMin, limited = true;
  if (limited)
    SetText(Decimal(v).c_str());
}

bool CCst_Edit_UI::Step(int delta)
{
  // The sum is formed in long long so adding the delta cannot overflow int; "10" with maximum 10
  // steps to 11 and clamps back to "10".
  long long v = static_cast<long long>(ui::ParseInt(m_sText.c_str())) + delta;
  SetText(kit::Format<wchar_t>(L"%d", v).c_str());
  ClampText();
  return true;
}

void CCst_Edit_UI::DoEvent(TEventUI &event)
{
  // Values and Enter are delivered to the nearest ancestor whose class is CCst_ValueEdit_UI.
  static const std::initializer_list<const wchar_t *> kValueEdit = {L"CCst_ValueEdit_UI"};
  switch (event.Type) {
    // The native window has already written the stepped text, so only clamping is left; the event
    // then goes on to the base.
    case EVENT_CST_WHEEL_STEP:
      if (event.wParam == ui::kKeyUp || event.wParam == ui::kKeyDown)
        ClampText();
      KXE_CEditUI::DoEvent(event);
      return;
    // Key steps are clamped and stop here, so they reach no ancestor.
    case EVENT_CST_KEY_STEP:
      if (event.wParam == ui::kKeyUp || event.wParam == ui::kKeyDown)
        ClampText();
      return;
    case UIEVENT_KILLFOCUS:
      // Clamping first makes the reported value the one kept: empty text with minimum 5 reports 5.
      ClampText();
      cst::SendToAncestor(this, kValueEdit, EVENT_CST_VALUE, this, cst::ValueParam(ui::ParseInt(m_sText.c_str())));
      KXE_CEditUI::DoEvent(event);
      return;
    case EVENT_CST_RETURN:
      // The ancestor gets only the event; the original event then goes to the base, which can pass
      // it further up.
      cst::SendToAncestor(this, kValueEdit, EVENT_CST_VALUE_RETURN, this);
      KXE_CEditUI::DoEvent(event);
      return;
    default:
      KXE_CEditUI::DoEvent(event);
  }
}
