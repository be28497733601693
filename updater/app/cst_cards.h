// Fixed arrangements in a row: a grid of 3 rows of 4 cells that deals its skin children into the
// cells, a header row of four pop-up items, a layout that keeps one child centred, and a picture
// card with four text lines.
#pragma once

#include <memory>

#include "cst_common.h"
#include "cst_layouts.h"
#include "cst_simple.h"
#include "cst_vpop.h"

class CCst_H4V3CO_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_H4V3CO_UI();
  CDuiString GetClass() const override { return L"CCst_H4V3CO_UI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &) override {}
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  // The first 12 children go to the cells, row by row; later ones to the grid itself.
  bool Add(CControlUI *control) override;

  CCst_VerticalLayoutUI *GetCell(int k) const;
  CCst_VerticalLayoutUI *GetCellAt(int column, int row) const;
  CCst_HorizontalLayoutUI *GetRow(int r) const { return r >= 0 && r < 3 ? m_pRows[r] : nullptr; }
  void ShowRows(int n);
  void ShowColumns(int row, int n);
  void ShowGrid(int columns, int rows);

 private:
  cst::PendingParts m_parts;
  CCst_VerticalLayoutUI *m_pColumn;
  CCst_HorizontalLayoutUI *m_pRows[3];
  CCst_VerticalLayoutUI *m_pCells[3][4];
  int m_nItemCount = 0;
};

class CCst_HPopCardUI : public CCst_HorizontalLayoutUI {
 public:
  CCst_HPopCardUI();
  CDuiString GetClass() const override { return L"CCst_HPopCardUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;

  // Items are numbered 1 to 4; other numbers do nothing.
  CCst_VPopUI *GetCard(int k) const { return k >= 1 && k <= 4 ? m_pCards[k - 1] : nullptr; }
  void UnselectAll();
  void SelectCard(int k, int on);
  void SetCardText(int k, const wchar_t *text);
  void SetCardName(int k, const wchar_t *name);
  void SetCardEnabled(int k, int on);
  int GetOpenCard() const { return m_nOpenCard; }

 private:
  cst::PendingParts m_parts;
  CCst_VPopUI *m_pCards[4];
  int m_nCardSize = 40;
  int m_nOpenCard = 1;
  int m_bCardEnabled[4] = {0, 0, 0, 0};
};

// Hosting one child between spacers, shared by the horizontal and the vertical centring layout:
// the child and then the trailing spacer go into the middle line, so the child always stands
// between the two spacers. The five parts: two outer spacers around the middle line, the middle
// line, and its two spacers.
class CenterHost {
 public:
  CenterHost(CContainerUI *self, CContainerUI *const (&parts)[5], int middle, CControlUI *trailing);
  bool Add(CControlUI *child);
  CControlUI *GetChild() const { return m_pChild; }
  CContainerUI *GetPart(int i) const { return i >= 0 && i < 5 ? m_parts[i] : nullptr; }
  // The colour on the layout and its five parts; with "adjcolor" it replaces the defaults.
  void SetAdjColour(const wchar_t *colour, bool fromSkin);
  void DoInit();

 private:
  CContainerUI *m_self;
  CContainerUI *m_parts[5];
  CContainerUI *m_middle;
  std::unique_ptr<CControlUI> m_trailing;  // ours until a child arrives
  CControlUI *m_pChild = nullptr;
  int m_nMaxChildren = 1, m_nChildCount = 0;
  int m_bAdjColour = 0;
};

class CCst_H_CenterLayoutUI : public CHorizontalLayoutUI {
 public:
  CCst_H_CenterLayoutUI();
  CDuiString GetClass() const override { return L"CCst_H_CenterLayoutUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override { m_host.DoInit(); }
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  bool Add(CControlUI *control) override { return m_host.Add(control); }
  virtual void AttachParts();
  void SetAdjColour(const wchar_t *colour) { m_host.SetAdjColour(colour, false); }
  CControlUI *GetChild() const { return m_host.GetChild(); }
  CContainerUI *GetCenter() const { return m_pCenter; }
  CContainerUI *GetPart(int i) const { return m_host.GetPart(i); }  // left, centre, right, top, bottom

 private:
  CVerticalLayoutUI *m_pLeft;
  CCst_VerticalLayoutUI *m_pCenter;
  CVerticalLayoutUI *m_pRight, *m_pTopSpacer, *m_pBottomSpacer;
  CenterHost m_host;
};

class CCst_Pic_CardUI : public CHorizontalLayoutUI {
 public:
  CCst_Pic_CardUI();
  CDuiString GetClass() const override { return L"CCst_Pic_CardUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  CCst_VerticalLayoutUI *GetPicColumn() const { return m_pPicColumn; }
  CCst_LabelUI *GetLine(int i) const { return m_pLines[i]; }

 private:
  cst::PendingParts m_parts;
  CCst_HorizontalLayoutUI *m_pRow;
  CCst_VerticalLayoutUI *m_pPicColumn, *m_pTextColumn;
  UIControlEx *m_pPicture;
  CCst_LabelUI *m_pLines[4];
};
