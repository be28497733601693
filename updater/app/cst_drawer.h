// The drawer handle: a 13-pixel strip of three buttons along one side of a panel. Pressing the
// strip presses all three; releasing toggles between out and back and says so.
#pragma once

#include "cst_common.h"
#include "cst_simple.h"
#include "ui_container.h"

class CCst_DrawerUI : public CVerticalLayoutUI {
 public:
  enum { kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };
  CDuiString GetClass() const override { return L"CCst_DrawerUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  void BuildStrip();
  bool OnButtonEvent(void *event);

  int GetStyle() const { return m_nStyle; }
  bool IsOut() const { return m_bOut == 1; }
  CContainerUI *GetStrip() const { return m_pHStrip ? static_cast<CContainerUI *>(m_pHStrip) : m_pVStrip; }
  CCst_ButtonUI *GetButton(int i) const { return i == 1 ? m_pBtn1 : i == 2 ? m_pBtn2 : i == 3 ? m_pBtn3 : nullptr; }

 private:
  void SetArrow(int set);

  CHorizontalLayoutUI *m_pHStrip = nullptr;
  CVerticalLayoutUI *m_pVStrip = nullptr;
  CCst_ButtonUI *m_pBtn1 = nullptr, *m_pBtn2 = nullptr, *m_pBtn3 = nullptr;
  int m_nStyle = kLeft;
  int m_bOut = 1;
};
