// The tab container: a header of four pop-up items above a content column. Skin children become
// pages; those named "P_<n>" (n 1 to 80) are shown one at a time by the header.
#pragma once

#include "cst_cards.h"

class CCst_TabCoUI : public CCst_VerticalLayoutUI {
 public:
  enum { kMaxPages = 80 };
  CCst_TabCoUI();
  CDuiString GetClass() const override { return L"CCst_TabCoUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  bool Add(CControlUI *control) override;

  void ShowPages(bool on);
  void ShowSelectedPage();
  CCst_HPopCardUI *GetCard() const { return m_pCard; }
  CVerticalLayoutUI *GetContent() const { return m_pContent; }
  int GetPageNumber(int i) const { return i >= 0 && i < kMaxPages ? m_nPageNumbers[i] : 0; }

 private:
  void CollectPageNumbers();
  // Hides every numbered page, then shows the one of that name when it exists.
  void ShowPageNamed(const CDuiString &name);

  CCst_HPopCardUI *m_pCard;
  CVerticalLayoutUI *m_pContent;
  int m_bFullHeight = 0;
  int m_nMaxHeight = 720;
  CDuiString m_strPageName[4];
  CDuiString m_strItemName[4] = {L"tab_p1", L"tab_p2", L"tab_p3", L"tab_p4"};
  CDuiString m_strItemText[4];
  int m_bAdjustable = 0;
  CControlUI *m_pPages[kMaxPages] = {};
  int m_nPageNumbers[kMaxPages] = {};
};
