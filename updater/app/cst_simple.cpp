/*
 * Implements the simple controls. Each one answers its own interface name in any letter case and
 * passes any other name to its base class. The text controls share CstEstimateTextSize, which can
 * write a fixed width measured from the text and then returns either a zero-height size or the
 * base control's estimate. The button adds methods that set its state bits directly, and Release
 * clicks only when Press has captured it. The option-look button handles only presses, and each
 * press flips it between two stored sets of border and background strings.
 */
#include "cst_simple.h"

#include "ui_attr.h"
#include "ui_manager.h"

using ui::EqualsNoCase;

// With auto-calc width on, the measured text plus the DPI-scaled left and right padding is
// converted back to unscaled pixels, rounded to the nearest pixel. For example, 84 + 12 at scale
// 150 gives (9600 + 75) / 150 = 64. The result is stored as the fixed width, so later layout uses
// it too.
KSize CstEstimateTextSize(CLabelUI *label, KSize available)
{
  CPaintManagerUI *pm = label->GetManager();
  // Without a manager nothing is measured, and the stored fixed width stays as it is.
  if (label->GetAutoCalcWidth() && pm) {
    unsigned style = label->GetTextStyle() | DT_CALCRECT;
    KSize text = pm->MeasureText(label->GetText(), label->GetFont(), style);
    CDPI *dpi = pm->GetDPIObj();
    long long scaled = static_cast<long long>(text.cx) + dpi->Scale(label->GetTextPadding().left) +
                       dpi->Scale(label->GetTextPadding().right);
    // Kept unscaled: rounded back by the scale in percent.
    label->SetFixedWidth(static_cast<int>((scaled * 100 + dpi->GetScale() / 2) / dpi->GetScale()));
  }
  // A zero fixed height gives height 0, which lets a column stretch the control. The qualified
  // call skips the label's own text-based estimate.
  if (label->GetFixedHeight() == 0)
    return KSize{label->GetFixedWidth(), 0};
  return label->CControlUI::EstimateSize(available);
}

CControlUI *UIControlEx::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"ControlEx") ? this : CControlUI::GetInterface(name);
}

CControlUI *CCst_ButtonUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Button") ? this : CButtonUI::GetInterface(name);
}

void CCst_ButtonUI::Press()
{
  // A disabled button gains no state bits, so a later Release finds no capture and does not click.
  if (!IsEnabled())
    return;
  m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
  Invalidate();
}

void CCst_ButtonUI::SetHot()
{
  if (!IsEnabled())
    return;
  m_uButtonState |= UISTATE_HOT;
  Invalidate();
}

void CCst_ButtonUI::ClearHot()
{
  if (!IsEnabled())
    return;
  m_uButtonState &= ~UISTATE_HOT;
  Invalidate();
}

bool CCst_ButtonUI::Release()
{
  // Only the captured bit decides here. The hot bit is left alone, and the click comes from
  // Activate.
  if (!(m_uButtonState & UISTATE_CAPTURED))
    return false;
  m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
  Invalidate();
  return Activate();
}

CControlUI *CCst_LabelUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Label") ? this : CLabelUI::GetInterface(name);
}

CControlUI *CCst_OptionUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Option") ? this : COptionUI::GetInterface(name);
}

CControlUI *CCst_Option_BKUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Option_BK") ? this : CCst_ButtonUI::GetInterface(name);
}

void CCst_Option_BKUI::DoEvent(TEventUI &event)
{
  // The look flips from the stored m_bLookSelected, not from the pushed state, which this control
  // never sets.
  if (event.Type == UIEVENT_BUTTONDOWN && m_bToggleOnPress == 1)
    ApplyLook(m_bLookSelected == 0);
}

void CCst_Option_BKUI::SetLooks(const wchar_t *selBorderSize, const wchar_t *selBorderColor, const wchar_t *selBkColor,
                                const wchar_t *borderSize, const wchar_t *borderColor, const wchar_t *bkColor)
{
  // A null text also leaves the field unchanged.
  auto keep = [](CDuiString &field, const wchar_t *given) {
    if (given && *given)
      field = given;
  };
  keep(m_strSelBorderSize, selBorderSize);
  keep(m_strSelBorderColor, selBorderColor);
  keep(m_strSelBkColor, selBkColor);
  keep(m_strBorderSize, borderSize);
  keep(m_strBorderColor, borderColor);
  keep(m_strBkColor, bkColor);
  ApplyLook(m_bLookSelected == 1);
}

void CCst_Option_BKUI::ApplyLook(bool selected)
{
  // The strings go through SetAttribute, so they are parsed like skin values. DoEvent and SetLooks
  // read back the flag written last.
  SetAttribute(L"bordersize", (selected ? m_strSelBorderSize : m_strBorderSize).c_str());
  SetAttribute(L"bordercolor", (selected ? m_strSelBorderColor : m_strBorderColor).c_str());
  SetAttribute(L"bkcolor", (selected ? m_strSelBkColor : m_strBkColor).c_str());
  m_bLookSelected = selected ? 1 : 0;
}
