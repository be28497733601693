/*
 * Implements list elements and the selection that lists and combos share. Label elements added to
 * an owner get it as their owner, and a button-down on an enabled element asks that owner to
 * select the element by its index in the container. The owner deselects the old element, selects
 * the new one and raises "itemselect" through the manager. The combo also keeps a copy of the
 * selected element's text, which it shows when its current index names no element.
 */
#include "ui_list.h"

#include "ui_attr.h"
#include "ui_manager.h"

using ui::EqualsNoCase;


CControlUI *CListLabelElementUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"ListLabelElement") || EqualsNoCase(name, L"ListItem") ? this
                                                                                    : CControlUI::GetInterface(name);
}

void CListLabelElementUI::DoEvent(TEventUI &event)
{
  // Selecting needs the element's index, which only a container can give; with an owner that is
  // not a container, a button-down is swallowed and selects nothing.
  auto *box = dynamic_cast<CContainerUI *>(m_pOwner);
  if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled()) {
    if (m_pOwner && box)
      m_pOwner->SelectItem(box->GetItemIndex(this));
    // The button-down never reaches CControlUI::DoEvent; on a disabled element it falls through to
    // the base handling instead.
    return;
  }
  // A row's double-click raises nothing of its own: the window sees the system's double-click
  // message and acts on the selection the first click made.
  if (event.Type == UIEVENT_DBLCLICK)
    return;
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
  // Column 0 reads the control's own text, so a plain SetText also counts as column 0. Columns
  // never set, and negative ones, read as empty.
  return column > 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)]
                                                                    : CDuiString();
}

void CListTextElementUI::SetText(int column, const wchar_t *text)
{
  if (column < 0)
    return;
  // The vector grows to cover the column: SetText(3, ...) on an element with no columns leaves
  // four entries, with 0 to 2 empty.
  if (static_cast<size_t>(column) >= m_columns.size())
    m_columns.resize(static_cast<size_t>(column) + 1);
  m_columns[static_cast<size_t>(column)] = text;
  if (column == 0)
    CControlUI::SetText(text);
  Invalidate();
}

template <class Base>
bool CListOwnerUI<Base>::AddAt(CControlUI *control, int index)
{
  // Only label elements and their subclasses learn their owner; any other control added stays
  // unselectable, because SelectItem's cast fails for it.
  if (auto *e = dynamic_cast<CListLabelElementUI *>(control))
    e->SetOwner(this);
  return Base::AddAt(control, index);
}

// Moves the selection to index and raises "itemselect" (wParam the new index, lParam the old
// one). An index outside the list changes nothing; the current one is kept.
template <class Base>
bool CListOwnerUI<Base>::SelectItem(int index, bool)
{
  // Re-selecting the current index succeeds without any notification.
  if (index == m_iCurSel)
    return true;
  auto *next = dynamic_cast<CListLabelElementUI *>(this->GetItemAt(index));
  // An out-of-range index, or an item that is not a label element, fails here before any state is
  // touched.
  if (!next)
    return false;
  if (auto *old = dynamic_cast<CListLabelElementUI *>(this->GetItemAt(m_iCurSel)))
    old->Select(false);
  int previous = m_iCurSel;
  // The index is stored before the notification, so handlers already see the new GetCurSel; lParam
  // is -1 on the first selection.
  m_iCurSel = index;
  next->Select(true);
  if (this->GetManager())
    this->GetManager()->SendNotify(this, L"itemselect", static_cast<uintptr_t>(index), previous);
  return true;
}

template <class Base>
void CListOwnerUI<Base>::RemoveAll()
{
  // The selection is reset first, so nothing keeps an index into the emptied list.
  m_iCurSel = -1;
  Base::RemoveAll();
}

// The template is defined in this file, so both bases used by CListUI and CComboUI are
// instantiated here.
template class CListOwnerUI<CVerticalLayoutUI>;
template class CListOwnerUI<CContainerUI>;

CControlUI *CListUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"List") ? this : CVerticalLayoutUI::GetInterface(name);
}

CControlUI *CComboUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Combo") ? this : CContainerUI::GetInterface(name);
}

bool CComboUI::SelectItem(int index, bool takeFocus)
{
  if (!CListOwnerUI::SelectItem(index, takeFocus))
    return false;
  // The text is copied only after the base call has succeeded, so a failed selection leaves the
  // shown text as it was.
  if (CControlUI *e = GetItemAt(index))
    m_sText = e->GetText();
  Invalidate();
  return true;
}

CDuiString CComboUI::GetText() const
{
  CControlUI *e = GetItemAt(m_iCurSel);
  return e ? e->GetText() : m_sText;
}

void CComboUI::RemoveAll()
{
  // Clears the cached text so GetText, which falls back to it, reads empty once the list is gone.
  m_sText.Empty();
  CListOwnerUI::RemoveAll();
}
