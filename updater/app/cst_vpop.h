// One item of a pop-up header: a label that can be shown selected (taller, lighter) and greyed.
// It hands every event to its parent.
#pragma once

#include "cst_common.h"
#include "cst_layouts.h"
#include "cst_simple.h"

class CCst_VPopUI : public CCst_VerticalLayoutUI {
 public:
  explicit CCst_VPopUI(int size = 40);
  CDuiString GetClass() const override { return L"CCst_VPopUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;

  // 1 selects; any other value shows the item unselected.
  void SetSelected(int on);
  void SetItemEnabled(int on);
  void SetItemText(const wchar_t *text);
  void SetItemName(const wchar_t *name);
  bool IsSelected() const { return m_bSelected == 1; }
  CCst_LabelUI *GetLabel() const { return m_pLabel; }

 private:
  cst::PendingParts m_parts;
  CVerticalLayoutUI *m_pInner;
  CCst_LabelUI *m_pLabel;
  int m_nSize;
  int m_bSelected = 0;
  CDuiString m_strColour = L"#FF2a2a2a";
};
