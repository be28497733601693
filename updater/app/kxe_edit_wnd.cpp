/*
 * Runs the native edit window that KXE_CEditUI lays over itself while focused. Init builds the
 * window from the owner's settings and registers it as keyboard focus owner; HandleMessage then
 * copies typed text back, turns Up and Down keys and the wheel into steps, reports Enter and
 * supplies colours. Losing focus posts a close; the final message clears the owner's pointer,
 * releases the focus registration and deletes the object. When the owner is destroyed first,
 * DestroyForOwner detaches it before destroying the window.
 */
#include "cst_common.h"
#include "kxe_edit.h"
#include "ui_manager.h"

namespace {

const unsigned kCaretTimer = 6553;

// ARGB to the system's colour order: red and blue swapped, alpha dropped.
uint32_t ToColorRef(uint32_t argb) { return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF); }

}  // namespace

bool KXE_CEditWnd::Init(KXE_CEditUI *owner)
{
  CPaintManagerUI *pm = owner->GetManager();
  if (!pm || !pm->GetNativeEditHost())
    return false;
  // m_pOwner must be set before CalPos, which reads the owner's position, padding and font.
  m_pOwner = owner;
  KRect rc = CalPos();
  unsigned style = ui::kStyleChild | ui::kStyleAutoHScroll;
  unsigned textStyle = owner->GetTextStyle();
  // Centre wins over right alignment; left needs no style.
  if (textStyle & DT_CENTER)
    style |= ui::kStyleCenter;
  else if (textStyle & DT_RIGHT)
    style |= ui::kStyleRight;
  if (owner->IsPasswordMode())
    style |= ui::kStylePassword;
  m_pEdit = pm->GetNativeEditHost()->CreateEdit(this, style, rc);
  if (!m_pEdit)
    return false;
  const TFontInfo *font = owner->GetFont() == -1 ? nullptr : pm->GetFontInfo(owner->GetFont());
  m_pEdit->SetFontHeight((font ? font : &pm->GetDefaultFontInfo())->tmHeight);
  m_pEdit->SetLimitText(owner->GetMaxChar());
  if (owner->IsPasswordMode())
    m_pEdit->SetPasswordChar(owner->GetPasswordChar());
  m_pEdit->SetWindowText(owner->GetText());
  // Loading the owner's text leaves the window unmodified.
  m_pEdit->SetModify(false);
  m_pEdit->SetMargins(0, 0);
  m_pEdit->Enable(owner->IsEnabled());
  m_pEdit->SetReadOnly(owner->IsReadOnly());
  m_pEdit->SetStyle(m_pEdit->GetStyle() | owner->GetExtraStyles());
  m_pEdit->ShowNoActivate();
  m_pEdit->TakeKeyboardFocus();
  // When the manager gives keyboard focus elsewhere it calls back with a kill-focus message, which
  // starts the close.
  pm->SetKeyboardFocusOwner(this, [this] { HandleMessage(ui::kMsgKillFocus, 0, 0); });
  int n = owner->GetText().GetLength();
  m_pEdit->SetSel(0, n > 0 ? n : 1);
  // Change notifications raised while Init wrote the text are ignored until this flag is set.
  m_bInit = true;
  return true;
}

KRect KXE_CEditWnd::CalPos() const
{
  KRect rc = m_pOwner->GetPos();
  const KRect &pad = m_pOwner->GetTextPadding();
  // Owner 0,0,100,30 with padding 4,3,4,3 gives 4,3,96,27; a 14-pixel font then centres it to
  // 4,8,96,22.
  rc.left += pad.left, rc.top += pad.top, rc.right -= pad.right, rc.bottom -= pad.bottom;
  if (CPaintManagerUI *pm = m_pOwner->GetManager()) {
    const TFontInfo *font = pm->GetFontInfo(m_pOwner->GetFont());
    int fh = (font ? font : &pm->GetDefaultFontInfo())->tmHeight;
    if (fh < rc.GetHeight()) {
      rc.top += (rc.GetHeight() - fh) / 2;
      rc.bottom = rc.top + fh;
    }
  }
  // Each ancestor clips the rectangle; a hidden ancestor or an empty intersection yields an empty
  // rectangle.
  for (CControlUI *p = m_pOwner->GetParent(); p; p = p->GetParent()) {
    if (!p->IsVisible())
      return KRect{};
    rc = rc.Intersect(p->GetClientPos());
    if (rc.IsEmpty())
      return KRect{};
  }
  return rc;
}

intptr_t KXE_CEditWnd::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  switch (msg) {
    case ui::kMsgKillFocus:
      return OnKillFocus(msg, wParam, lParam);
    case ui::kMsgReflectCommand: {
      // The notification code is the high word of wParam.
      unsigned code = static_cast<unsigned>(wParam >> 16) & 0xFFFF;
      if (code == ui::kEditChange)
        OnEditChanged();
      else if (code == ui::kEditUpdate)
        m_pEdit->InvalidateClient();
      return 0;
    }
    case ui::kMsgKeyUp:
      // Enter is reported twice, a "return" notification on key down and EVENT_CST_RETURN on key
      // up; neither reaches the system edit.
      if (wParam != ui::kKeyReturn)
        break;
      if (m_pOwner)
        cst::SendEvent(m_pOwner, EVENT_CST_RETURN, m_pOwner);
      return 0;
    case ui::kMsgKeyDown:
      if (wParam == ui::kKeyReturn) {
        if (m_pOwner && m_pOwner->GetManager())
          m_pOwner->GetManager()->SendNotify(m_pOwner, L"return");
        return 0;
      }
      if (wParam == ui::kKeyTab)
        return 0;  // windows that are not layered have no tab navigation here
      if (wParam == ui::kKeyUp || wParam == ui::kKeyDown) {
        Step(wParam == ui::kKeyUp, EVENT_CST_KEY_STEP);
        return 0;
      }
      break;
    case ui::kMsgReflectColorEdit:
    case ui::kMsgReflectColorStatic:
      return OnColorRequest(wParam);
    case ui::kMsgTimer:
      if (wParam != kCaretTimer)
        break;
      m_bDrawCaret = !m_bDrawCaret;
      m_pEdit->InvalidateClient();
      return 0;
    case ui::kMsgMouseWheel:
      if (!m_pOwner)
        return 0;
      if (m_pOwner->GetValueMode() == 1) {
        // In value mode a positive delta steps up; otherwise the wheel goes to an enclosing
        // CCst_PresetBar_UI as a scroll event, and with neither it is swallowed.
        Step(static_cast<int32_t>(static_cast<uint32_t>(wParam)) > 0, EVENT_CST_WHEEL_STEP);
      } else if (CControlUI *bar = cst::FindAncestor(m_pOwner, {L"CCst_PresetBar_UI"})) {
        TEventUI e;
        e.Type = UIEVENT_SCROLLWHEEL;
        e.pSender = m_pOwner;
        // The wheel delta is the high word of wParam; below zero it turned towards the user.
        e.wParam = static_cast<int16_t>((wParam >> 16) & 0xFFFF) < 0 ? 1 : 0;
        e.lParam = lParam;
        bar->DoEvent(e);
      }
      return 0;
    default:
      break;
  }
  return m_pEdit->DefaultProc(msg, wParam, lParam);
}

intptr_t KXE_CEditWnd::OnKillFocus(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  // The default handling runs first, then the close is posted, so the window closes on a later
  // turn of the message loop.
  intptr_t r = m_pEdit->DefaultProc(msg, wParam, lParam);
  m_pEdit->PostMessage(ui::kMsgClose);
  return r;
}

intptr_t KXE_CEditWnd::OnEditChanged()
{
  if (!m_bInit || !m_pOwner)
    return 0;
  // Typed text goes straight into m_sText rather than through SetText, so the native caret and
  // selection are left alone.
  m_pOwner->m_sText = m_pEdit->GetWindowText();
  if (m_pOwner->GetManager())
    m_pOwner->GetManager()->SendNotify(m_pOwner, L"textchanged");
  return 0;
}

intptr_t KXE_CEditWnd::OnColorRequest(uintptr_t dc)
{
  // A native background of FFFFFFFF keeps the system's own colours by returning 0.
  if (!m_pOwner || m_pOwner->GetNativeBkColor() == 0xFFFFFFFF)
    return 0;
  uint32_t text = m_pOwner->GetNativeTextColor();
  // A zero native text colour falls back to the owner's text colour; 0xFF102030 becomes 0x302010.
  m_textRef = ToColorRef(text != 0 ? text : m_pOwner->GetTextColor());
  // The brush colour is taken once per window; later background changes apply only to the next
  // window.
  if (!m_bHasBrush) {
    m_brushRef = ToColorRef(m_pOwner->GetNativeBkColor());
    m_bHasBrush = true;
  }
  return m_pEdit->UseColors(dc, m_textRef, m_brushRef);  // the brush: drawn transparently on it
}

void KXE_CEditWnd::Step(bool up, int eventType)
{
  // Text that is no number counts as 0, so "abc" steps up to 1.
  long long v = static_cast<long long>(ui::ParseInt(m_pEdit->GetWindowText().c_str())) + (up ? 1 : -1);
  CDuiString text = kit::Format<wchar_t>(L"%d", v);
  // Writing the text raises the change notification first, so the owner holds the new text
  // when the step record reaches it.
  m_pEdit->SetWindowText(text);
  m_pEdit->SetSel(text.GetLength(), text.GetLength());
  if (m_pOwner)
    cst::SendEvent(m_pOwner, eventType, nullptr, up ? ui::kKeyUp : ui::kKeyDown);
}

void KXE_CEditWnd::OnFinalMessage()
{
  if (m_pOwner) {
    m_pOwner->Invalidate();
    // Clearing the owner's pointer lets its next focus create a new window.
    m_pOwner->m_pEditWnd = nullptr;
    if (m_pOwner->GetManager())
      m_pOwner->GetManager()->ReleaseKeyboardFocusOwner(this);
  }
  // The object owns itself and is deleted here, so nothing may use it after the final message.
  delete this;
}

void KXE_CEditWnd::DestroyForOwner()
{
  if (m_pOwner && m_pOwner->GetManager())
    m_pOwner->GetManager()->ReleaseKeyboardFocusOwner(this);
  // Detaching first keeps OnFinalMessage, if it runs, away from the owner being destroyed.
  m_pOwner = nullptr;
  m_pEdit->Destroy();
}
