/*
 * Implements a tab container that owns a header card and a content column. Both are added through
 * CContainerUI::Add, so they bypass this class's Add override. Children added later go into the
 * content column and fill the first free page slot. At init the container reads a number from each
 * page name and uses those numbers to hide every "P_<n>" page before showing the one linked to the
 * open header item. A button-down event whose sender name matches a header item switches the shown
 * page the same way.
 */
#include "cst_tab.h"

#include <algorithm>
#include <iterator>

using ui::EqualsNoCase;

CCst_TabCoUI::CCst_TabCoUI() : m_pCard(new CCst_HPopCardUI), m_pContent(new CVerticalLayoutUI)
{
  CContainerUI::Add(m_pCard);
  CContainerUI::Add(m_pContent);
}

CControlUI *CCst_TabCoUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_TabCo") ? this : CCst_VerticalLayoutUI::GetInterface(name);
}

bool CCst_TabCoUI::Add(CControlUI *control)
{
  // A child beyond the 80 slots is still added to the content column, but it gets no slot, so the
  // number lookup never sees it.
  if (!control)
    return false;
  cst::Adopt(this, m_pContent, control);
  for (CControlUI *&slot : m_pPages)
    if (!slot) {
      slot = control;
      break;
    }
  return m_pContent->Add(control);
}

void CCst_TabCoUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  // Every attribute, including the custom ones handled here, is also passed to the base class at
  // the end.
  if (EqualsNoCase(name, L"name")) {
    // Which header items the user may select, by the tab's role.
    static const struct {
      const wchar_t *name;
      int enabled[4];
    } kPresets[] = {
        {L"tab_set", {1, 1, 0, 0}},      {L"P2_edit_tab", {1, 1, 1, 1}}, {L"tab_dest", {1, 0, 0, 0}},
        {L"P2_input_tab", {1, 0, 0, 0}}, {L"P2_pre_tab", {1, 0, 0, 0}},
    };
    // Preset entry k - 1 sets header item k. An unknown name changes no item.
    for (const auto &p : kPresets)
      if (EqualsNoCase(value, p.name))
        for (int k = 1; k <= 4; ++k)
          m_pCard->SetCardEnabled(k, p.enabled[k - 1]);
  } else if (EqualsNoCase(name, L"adjb")) {
    // Only a true value is acted on, so once set the flag cannot be turned off by attribute.
    if (ui::ParseBool(value))
      m_bAdjustable = 1;
  } else if (EqualsNoCase(name, L"h_full")) {
    // Any value other than "true" or "false" leaves the flag unchanged.
    if (EqualsNoCase(value, L"false"))
      m_bFullHeight = 0;
    else if (EqualsNoCase(value, L"true"))
      m_bFullHeight = 1;
  } else if (EqualsNoCase(name, L"Tab_H_max")) {
    // The height is applied now and kept, because DoInit applies it again in the adjustable,
    // non-full-height case.
    m_nMaxHeight = ui::ParseInt(value);
    SetMaxHeight(m_nMaxHeight);
  } else {
    // "p1n" to "p4n" hold the page name each header item shows, and "c1t" to "c4t" hold the item
    // texts.
    for (int k = 0; k < 4; ++k) {
      if (EqualsNoCase(name, kit::Format<wchar_t>(L"p%dn", k + 1).c_str()))
        m_strPageName[k] = value;
      else if (EqualsNoCase(name, kit::Format<wchar_t>(L"c%dt", k + 1).c_str()))
        m_strItemText[k] = value;
    }
  }
  CCst_VerticalLayoutUI::SetAttribute(name, value);
}

void CCst_TabCoUI::CollectPageNumbers()
{
  for (CControlUI *page : m_pPages) {
    if (!page)
      continue;
    // Slots fill in order, so the first zero marks the end of the list, which ShowPages relies on.
    int *slot = std::find(std::begin(m_nPageNumbers), std::end(m_nPageNumbers), 0);
    if (slot == std::end(m_nPageNumbers))
      continue;
    const CDuiString &name = page->GetName();
    // The number is parsed after the first two characters, so "P_12" gives 12. Names of two
    // characters or fewer, or numbers outside 1 to 80, store nothing.
    int n = name.GetLength() > 2 ? ui::ParseInt(name.c_str() + 2) : 0;
    if (n >= 1 && n <= kMaxPages)
      *slot = n;
  }
}

void CCst_TabCoUI::DoInit()
{
  // The page numbers must be collected before ShowPages, which reads them.
  CollectPageNumbers();
  SetAttribute(L"bkcolor", L"#FF333333");
  if (m_bAdjustable == 1) {
    if (m_bFullHeight == 0) {
      SetAttribute(L"bordersize", L"0,0,0,8");
      SetAttribute(L"bordercolor", L"#FF666666");
      SetAttribute(L"inset", L"0,0,0,8");
      SetAttribute(L"sepheight", L"8");
      SetAttribute(L"sepimm", L"true");
      SetMaxHeight(m_nMaxHeight);
    }
    SetAttribute(L"minheight", L"230");
  }
  m_pContent->SetAttribute(L"bkcolor", L"#FF333333");
  m_pContent->EnableScrollBar(true, false);
  ShowPages(false);
  ShowSelectedPage();
  // The card names are set to the item names that DoEvent compares against the sender's name.
  for (int k = 1; k <= 4; ++k)
    m_pCard->SetCardName(k, m_strItemName[k - 1].c_str());
  for (int k = 1; k <= 4; ++k)
    m_pCard->SetCardText(k, m_strItemText[k - 1].c_str());
}

void CCst_TabCoUI::ShowPages(bool on)
{
  for (int n : m_nPageNumbers) {
    if (n == 0)
      break;
    if (n < 1 || n > kMaxPages)
      continue;
    if (CControlUI *page = FindSubControl(kit::Format<wchar_t>(L"P_%d", n).c_str()))
      page->SetVisible(on);
  }
}

void CCst_TabCoUI::ShowPageNamed(const CDuiString &name)
{
  // The page is looked up before the others are hidden. A named control outside the numbered pages
  // is still made visible.
  CControlUI *page = FindSubControl(name.c_str());
  ShowPages(false);
  if (page)
    page->SetVisible(true);
}

void CCst_TabCoUI::ShowSelectedPage()
{
  int k = m_pCard->GetOpenCard();
  if (k >= 1 && k <= 4)
    ShowPageNamed(m_strPageName[k - 1]);
}

void CCst_TabCoUI::DoEvent(TEventUI &event)
{
  CDuiString name = event.pSender ? event.pSender->GetName() : CDuiString();
  if (event.Type == UIEVENT_BUTTONDOWN) {
    for (int k = 0; k < 4; ++k)
      if (m_strItemName[k] == name)
        ShowPageNamed(m_strPageName[k]);
  } else if (event.Type == UIEVENT_SCROLLWHEEL) {
    // The wheel skips the vertical layout's own handler and goes to the plain container.
    CContainerUI::DoEvent(event);
    return;
  }
  CCst_VerticalLayoutUI::DoEvent(event);
}
