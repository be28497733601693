// The vertical centring layout, twin of the horizontal one, and the column the user resizes with
// the mouse at its bottom (or top) and right (or left) separators.
#pragma once

#include "cst_cards.h"

class CCst_V_CenterLayoutUI : public CCst_VerticalLayoutUI {
 public:
  CCst_V_CenterLayoutUI();
  CDuiString GetClass() const override { return L"CCst_V_CenterLayoutUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override { m_host.DoInit(); }
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  bool Add(CControlUI *control) override { return m_host.Add(control); }
  virtual void AttachParts();
  virtual void SetAdjColour(const wchar_t *colour) { m_host.SetAdjColour(colour, false); }
  CControlUI *GetChild() const { return m_host.GetChild(); }
  CContainerUI *GetPart(int i) const { return m_host.GetPart(i); }  // top, middle, bottom, left, right

 private:
  CHorizontalLayoutUI *m_pTop;
  CCst_HorizontalLayoutUI *m_pCenter;
  CHorizontalLayoutUI *m_pBottom, *m_pLeftSpacer, *m_pRightSpacer;
  CenterHost m_host;
};

class CCst_V_H_AdjLayoutUI : public CCst_VerticalLayoutUI {
 public:
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  // The grip of the right (horizontal) or bottom separator; during a drag, optionally at the
  // new position.
  KRect GetAdjThumbRect(bool horizontal, bool useNew) const;
  int GetDragMode() const { return m_nDragMode; }

 private:
  void NotifyAdjAncestor(int type);
  bool DragVertical(KRect &r, const KRect &n, KPoint pt, int dy) const;
  bool DragHorizontal(KRect &r, const KRect &n, KPoint pt, int dx) const;

  int m_nResizePending = -1;
  int m_nSepWidth = 0;
  int m_nDragMode = -1;
};
