// The collocation list: 100 rows of three option columns in a scrolling column, 7 shown; a
// double-click on the third column raises "FB_COLC_List_MES_IT_DBCLK".
#pragma once

#include "cst_common.h"
#include "cst_layouts.h"
#include "cst_simple.h"

class Option_Item_3 : public CCst_HorizontalLayoutUI {
 public:
  Option_Item_3();
  void DoInit() override;
  // Each text goes to its column's text and tooltip; an empty one leaves the column blank and
  // deaf to the mouse.
  void SetItemTexts(const wchar_t *t0, const wchar_t *t1, const wchar_t *t2);
  CCst_Option_BKUI *GetOption(int k) const { return m_pOptions[k]; }
  bool OnChildEvent(void *event);

 private:
  cst::PendingParts m_parts;
  CCst_Option_BKUI *m_pOptions[3];
};

class FB_Collocation_List : public CCst_VerticalLayoutUI {
 public:
  enum { kRows = 100 };
  FB_Collocation_List();
  CDuiString GetClass() const override { return L"FB_Collocation_List"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;

  void ShowRows(int count, int blank);
  bool OnChildEvent(void *event);
  CCst_VerticalLayoutUI *GetList() const { return m_pList; }
  CCst_HorizontalLayoutUI *GetRow(int i) const { return m_pRows[i]; }
  Option_Item_3 *GetItem(int i) const { return m_pItems[i]; }

 private:
  CCst_VerticalLayoutUI *m_pList;
  CCst_HorizontalLayoutUI *m_pRows[kRows];
  Option_Item_3 *m_pItems[kRows];
};
