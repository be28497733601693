// Lists with label and text elements, and the combo box: one selected item and "itemselect" when
// it changes; a double-click on an element raises no notification.
#pragma once

#include <vector>

#include "ui_container.h"

class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index, bool takeFocus = false) = 0;
};

class CListLabelElementUI : public CControlUI {
 public:
  CDuiString GetClass() const override { return L"ListLabelElementUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  IListOwnerUI *GetOwner() const { return m_pOwner; }
  void SetOwner(IListOwnerUI *owner) { m_pOwner = owner; }
  bool IsSelected() const { return m_bSelected; }
  void Select(bool selected) { m_bSelected = selected; Invalidate(); }
  void DoEvent(TEventUI &event) override;

 private:
  IListOwnerUI *m_pOwner = nullptr;
  bool m_bSelected = false;
};

class CListTextElementUI : public CListLabelElementUI {
 public:
  CDuiString GetClass() const override { return L"ListTextElementUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  // Column texts; column 0 is also the element's text.
  CDuiString GetText(int column) const;
  void SetText(int column, const wchar_t *text);
  using CControlUI::GetText;
  using CControlUI::SetText;

 private:
  std::vector<CDuiString> m_columns;
};

// The selection shared by lists and combos: elements added get the owner, one is selected.
template <class Base>
class CListOwnerUI : public Base, public IListOwnerUI {
 public:
  bool AddAt(CControlUI *control, int index) override;
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int index, bool takeFocus = false) override;
  void RemoveAll() override;

 protected:
  int m_iCurSel = -1;
};

class CListUI : public CListOwnerUI<CVerticalLayoutUI> {
 public:
  CDuiString GetClass() const override { return L"ListUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
};

class CComboUI : public CListOwnerUI<CContainerUI> {
 public:
  CDuiString GetClass() const override { return L"ComboUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  // The combo shows the selected element's text, already while "itemselect" is raised.
  bool SelectItem(int index, bool takeFocus = false) override;
  CDuiString GetText() const override;
  void RemoveAll() override;
};
