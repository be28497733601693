// The program's own row and column: the line always starts at its edge (the child alignment along
// the line is not applied), and the mouse wheel never scrolls them through the container's own
// handling but goes to the plain control handling, that is to the parent.
#pragma once

#include "ui_container.h"

class CCst_HorizontalLayoutUI : public CHorizontalLayoutUI {
 public:
  void SetPos(KRect rc, bool needInvalidate = true) override;
  void DoEvent(TEventUI &event) override;
};

class CCst_VerticalLayoutUI : public CVerticalLayoutUI {
 public:
  CDuiString GetClass() const override { return L"CCst_VerticalLayoutUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void SetPos(KRect rc, bool needInvalidate = true) override;
  void DoEvent(TEventUI &event) override;
};
