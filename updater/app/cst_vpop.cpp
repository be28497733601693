/*
 * Builds one pop-up header item: an inner layout followed by a label whose height and background
 * show whether it is selected and enabled. DoInit adds and styles the parts. SetItemEnabled stores
 * the unselected background in m_strColour and then reapplies the selection, so a later
 * SetSelected(0) restores whichever colour was last chosen. Events go to the parent when there is
 * one.
 */
#include "cst_vpop.h"

CCst_VPopUI::CCst_VPopUI(int size)
    : m_pInner(m_parts.Make<CVerticalLayoutUI>()), m_pLabel(m_parts.Make<CCst_LabelUI>()), m_nSize(size)
{
}

CControlUI *CCst_VPopUI::GetInterface(const wchar_t *name)
{
  return ui::EqualsNoCase(name, L"Cst_VPop") ? this : CCst_VerticalLayoutUI::GetInterface(name);
}

void CCst_VPopUI::DoInit()
{
  // The two parts are added only when Join reports true, but the styling below runs on every call.
  if (m_parts.Join()) {
    Add(m_pInner);
    Add(m_pLabel);
  }
  SetAttribute(L"bkcolor", L"#FF202020");
  SetAttribute(L"mouse", L"false");
  m_pInner->SetAttribute(L"bkcolor", L"#FF202020");
  m_pInner->SetAttribute(L"mouse", L"false");
  const wchar_t *look[][2] = {
      {L"font", L"5"},           {L"bkcolor", L"#FF2a2a2a"}, {L"borderround", L"3,3"}, {L"bordercolor", L"#FF373737"},
      {L"align", L"center"},     {L"textcolor", L"#FFFFFFFF"},
  };
  for (auto &a : look)
    m_pLabel->SetAttribute(a[0], a[1]);
  // Unselected height is 14/20 of m_nSize in integer arithmetic: the default size 40 gives 28, and
  // the selected 17/20 gives 34.
  m_pLabel->SetFixedHeight(m_nSize * 14 / 20);
}

void CCst_VPopUI::DoEvent(TEventUI &event)
{
  if (m_pParent)
    m_pParent->DoEvent(event);
  else
    CCst_VerticalLayoutUI::DoEvent(event);
}

void CCst_VPopUI::SetSelected(int on)
{
  if (on == 1) {
    m_pLabel->SetFixedHeight(m_nSize * 17 / 20);
    m_pLabel->SetAttribute(L"bkcolor", L"#FF333333");
    m_bSelected = 1;
  } else {
    m_pLabel->SetFixedHeight(m_nSize * 14 / 20);
    m_pLabel->SetAttribute(L"bkcolor", m_strColour.c_str());
    m_bSelected = 0;
  }
}

void CCst_VPopUI::SetItemEnabled(int on)
{
  m_strColour = on == 1 ? L"#FF2a2a2a" : L"#FF202020";
  m_pLabel->SetAttribute(L"bkcolor", m_strColour.c_str());
  // When the item is selected, SetSelected(1) overwrites the background just set with the selected
  // colour, while m_strColour keeps the enabled or greyed colour for a later deselection.
  SetSelected(m_bSelected);
}

void CCst_VPopUI::SetItemText(const wchar_t *text) { m_pLabel->SetText(text); }

void CCst_VPopUI::SetItemName(const wchar_t *name) { m_pLabel->SetAttribute(L"name", name); }
