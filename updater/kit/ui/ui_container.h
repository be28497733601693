// Containers: the child list, insets and padding, scroll bars, and the two linear layouts.
#pragma once

#include <memory>
#include <vector>

#include "ui_control.h"

class CScrollBarUI : public CControlUI {
 public:
  explicit CScrollBarUI(bool horizontal);
  CDuiString GetClass() const override { return L"ScrollBarUI"; }
  bool IsHorizontal() const { return m_bHorizontal; }
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int range);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int pos);
  int GetLineSize() const { return 8; }

 private:
  bool m_bHorizontal;
  int m_nRange = 0, m_nScrollPos = 0;
};

class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  CDuiString GetClass() const override { return L"ContainerUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;

  CControlUI *GetItemAt(int index) const;
  int GetItemIndex(CControlUI *control) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }
  virtual bool Add(CControlUI *control);
  virtual bool AddAt(CControlUI *control, int index);
  // Takes the child out; destroys it when automatic destruction is on.
  virtual bool Remove(CControlUI *control);
  virtual void RemoveAll();
  void SetAutoDestroy(bool on) { m_bAutoDestroy = on; }
  bool IsAutoDestroy() const { return m_bAutoDestroy; }

  const KRect &GetInset() const { return m_rcInset; }
  void SetInset(KRect rc) { m_rcInset = rc; NeedUpdate(); }
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int padding) { m_iChildPadding = padding; NeedUpdate(); }
  unsigned GetChildAlign() const { return m_iChildAlign; }
  void SetChildAlign(unsigned align) { m_iChildAlign = align; NeedUpdate(); }
  unsigned GetChildVAlign() const { return m_iChildVAlign; }
  void SetChildVAlign(unsigned align) { m_iChildVAlign = align; NeedUpdate(); }

  void EnableScrollBar(bool vertical = true, bool horizontal = false);
  CScrollBarUI *GetVerticalScrollBar() const { return m_pVerticalScrollBar.get(); }
  CScrollBarUI *GetHorizontalScrollBar() const { return m_pHorizontalScrollBar.get(); }
  // Sets the bars' ranges from the size the children need and shows a bar only when it has
  // something to scroll; the last needed size is kept.
  virtual void ProcessScrollBar(KRect rc, int cxRequired, int cyRequired);
  KSize GetLastNeededSize() const { return m_szNeeded; }
  // Places a floating child at its "pos" offset from the container's top-left.
  virtual void SetFloatPos(int index);

  CControlUI *FindSubControl(const wchar_t *name);

  void SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetPos(KRect rc, bool needInvalidate = true) override;
  void Move(KSize offset, bool needInvalidate = true) override;
  KRect GetClientPos() const override;
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;

 protected:
  std::vector<CControlUI *> m_items;
  KRect m_rcInset;
  int m_iChildPadding = 0;
  unsigned m_iChildAlign = DT_LEFT, m_iChildVAlign = DT_TOP;
  bool m_bAutoDestroy = true;
  std::unique_ptr<CScrollBarUI> m_pVerticalScrollBar, m_pHorizontalScrollBar;
  KSize m_szNeeded;
  int m_nRelayouts = 0;
};

// Lays the visible, non-floating children of a container out in one row (horizontal) or one
// column, in the rectangle the container already holds: fixed children get their size, stretch
// children (estimated size 0 along the line) share the rest, the leftover pixels going one each
// to the first of them and the last taking what remains. With alignLine the line as a whole is
// moved by the container's child alignment when it has room to spare.
void LayoutLinear(CContainerUI *container, bool horizontal, bool alignLine);

class CHorizontalLayoutUI : public CContainerUI {
 public:
  CDuiString GetClass() const override { return L"HorizontalLayoutUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void SetPos(KRect rc, bool needInvalidate = true) override;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  CDuiString GetClass() const override { return L"VerticalLayoutUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void SetPos(KRect rc, bool needInvalidate = true) override;
  // Dragging the separator resizes the layout's fixed height within its limits: at once with
  // "sepimm", else when the button is released.
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  int GetSepHeight() const { return m_iSepHeight; }
  bool IsSepImmMode() const { return m_bImmMode; }

 protected:
  // The drag separator at the bottom (negative: top) edge, and what a drag of it keeps.
  int m_iSepHeight = 0;
  bool m_bImmMode = false;
  unsigned m_uButtonState = 0;
  KPoint m_ptLastMouse;
  KRect m_rcNewPos;
};
