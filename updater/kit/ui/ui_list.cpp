#include "ui_list.h"

#include "ui_attr.h"
#include "ui_manager.h"

using ui::EqualsNoCase;

namespace {

// Moves the selection of an owner's elements to index and raises "itemselect" (wParam the new
// index, lParam the old one). An index outside the list, or the current one, changes nothing.
bool SelectElement(CContainerUI *box, int &cur, int index)
{
  if (index == cur)
    return true;
  auto *next = dynamic_cast<CListLabelElementUI *>(box->GetItemAt(index));
  if (!next)
    return false;
  if (auto *old = dynamic_cast<CListLabelElementUI *>(box->GetItemAt(cur)))
    old->Select(false);
  int previous = cur;
  cur = index;
  next->Select(true);
  if (box->GetManager())
    box->GetManager()->SendNotify(box, L"itemselect", static_cast<uintptr_t>(index), previous);
  return true;
}

bool AddElement(IListOwnerUI *owner, CControlUI *control)
{
  if (auto *e = dynamic_cast<CListLabelElementUI *>(control))
    e->SetOwner(owner);
  return control != nullptr;
}

}  // namespace

CControlUI *CListLabelElementUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"ListLabelElement") || EqualsNoCase(name, L"ListItem") ? this
                                                                                    : CControlUI::GetInterface(name);
}

void CListLabelElementUI::DoEvent(TEventUI &event)
{
  auto *box = dynamic_cast<CContainerUI *>(m_pOwner);
  if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled()) {
    if (m_pOwner && box)
      m_pOwner->SelectItem(box->GetItemIndex(this));
    return;
  }
  if (event.Type == UIEVENT_DBLCLICK && IsEnabled()) {
    if (m_pManager)
      m_pManager->SendNotify(this, L"itemdbclick");
    return;
  }
  CControlUI::DoEvent(event);
}

CControlUI *CListTextElementUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"ListTextElement") ? this : CListLabelElementUI::GetInterface(name);
}

CDuiString CListTextElementUI::GetText(int column) const
{
  if (column == 0)
    return m_sText;
  return column > 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)]
                                                                    : CDuiString();
}

void CListTextElementUI::SetText(int column, const wchar_t *text)
{
  if (column < 0)
    return;
  if (static_cast<size_t>(column) >= m_columns.size())
    m_columns.resize(static_cast<size_t>(column) + 1);
  m_columns[static_cast<size_t>(column)] = text;
  if (column == 0)
    CControlUI::SetText(text);
  Invalidate();
}

CControlUI *CListUI::GetInterface(const wchar_t *name)
{
  if (EqualsNoCase(name, L"List"))
    return this;
  return CVerticalLayoutUI::GetInterface(name);
}

bool CListUI::AddAt(CControlUI *control, int index)
{
  return AddElement(this, control) && CVerticalLayoutUI::AddAt(control, index);
}

bool CListUI::SelectItem(int index, bool) { return SelectElement(this, m_iCurSel, index); }

void CListUI::RemoveAll()
{
  m_iCurSel = -1;
  CVerticalLayoutUI::RemoveAll();
}

CControlUI *CComboUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Combo") ? this : CContainerUI::GetInterface(name);
}

bool CComboUI::AddAt(CControlUI *control, int index)
{
  return AddElement(this, control) && CContainerUI::AddAt(control, index);
}

bool CComboUI::SelectItem(int index, bool)
{
  if (!SelectElement(this, m_iCurSel, index))
    return false;
  if (CControlUI *e = GetItemAt(index))
    m_sText = e->GetText();
  Invalidate();
  return true;
}

void CComboUI::RemoveAll()
{
  m_iCurSel = -1;
  m_sText.Empty();
  CContainerUI::RemoveAll();
}
