// The simple members of the program's control family: a plain control, a button the drawer can
// drive, a label and an option that size themselves to their text, and the option-look button of
// the collocation list.
#pragma once

#include "ui_controls.h"

// The size estimate shared by the text controls: with auto-calc width the fixed width follows the
// measured text (kept unscaled); without a fixed height the control stretches vertically.
KSize CstEstimateTextSize(CLabelUI *label, KSize available);

class UIControlEx : public CControlUI {
 public:
  CDuiString GetClass() const override { return L"UIControlEx"; }
  CControlUI *GetInterface(const wchar_t *name) override;
};

class CCst_ButtonUI : public CButtonUI {
 public:
  CDuiString GetClass() const override { return L"CCst_ButtonUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  KSize EstimateSize(KSize available) override { return CstEstimateTextSize(this, available); }
  void Press();
  void SetHot();
  void ClearHot();
  // Clicks only a button that Press captured; false otherwise.
  bool Release();
};

class CCst_LabelUI : public CLabelUI {
 public:
  CDuiString GetClass() const override { return L"CCst_LabelUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  KSize EstimateSize(KSize available) override { return CstEstimateTextSize(this, available); }
};

class CCst_OptionUI : public COptionUI {
 public:
  CDuiString GetClass() const override { return L"CCst_OptionUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  KSize EstimateSize(KSize available) override { return CstEstimateTextSize(this, available); }
};

class CCst_Option_BKUI : public CCst_ButtonUI {
 public:
  CDuiString GetClass() const override { return L"CCst_Option_BKUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override { ApplyLook(false); }
  // A press switches the look when toggling is on; nothing goes on to the button.
  void DoEvent(TEventUI &event) override;
  // Empty texts keep what is stored; the current look is applied again.
  void SetLooks(const wchar_t *selBorderSize = L"", const wchar_t *selBorderColor = L"",
                const wchar_t *selBkColor = L"", const wchar_t *borderSize = L"", const wchar_t *borderColor = L"",
                const wchar_t *bkColor = L"");
  void SetToggleOnPress(int on) { m_bToggleOnPress = on != 0 ? 1 : 0; }
  bool IsLookSelected() const { return m_bLookSelected == 1; }

 private:
  void ApplyLook(bool selected);

  CDuiString m_strSelBorderSize = L"1", m_strSelBorderColor = L"#FF009900", m_strSelBkColor = L"#FF006600";
  CDuiString m_strBorderSize = L"1", m_strBorderColor = L"#FF797979", m_strBkColor = L"#FF666666";
  int m_bLookSelected = 0;
  int m_bToggleOnPress = 1;
};
