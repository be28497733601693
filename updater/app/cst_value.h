// The value adjusters: a slider that reports its drag and release to the module around it, a
// numeric edit with minus and plus buttons, the module that keeps the two in step, and the same
// module under a caption line.
#pragma once

#include "cst_common.h"
#include "cst_layouts.h"
#include "cst_simple.h"
#include "kxe_edit.h"

// The slider sends its released value to the enclosing module. The wheel goes to the module, and
// the release is also sent as a kit notification.
class CCst_Slider_UI : public CSliderUI {
 public:
  CDuiString GetClass() const override { return L"CCst_Slider_UI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override {}
  void DoEvent(TEventUI &event) override;
  // Stays null until a release or drag has found the module. The wheel path does not fill it.
  CControlUI *GetModule() const { return m_pModule; }

 private:
  void Report(int type);

  CControlUI *m_pModule = nullptr;
};

// A row holding a numeric edit and minus and plus buttons. Their events run through this row's
// DoEvent, which steps the edit and sends the parsed text upward.
class CCst_ValueEdit_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_ValueEdit_UI();
  CDuiString GetClass() const override { return L"CCst_ValueEdit_UI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;

  // Within the edit's limits only.
  void SetValue(int v);
  void SetMax(int v) { m_pEdit->SetNumMax(v); }
  void SetMin(int v) { m_pEdit->SetNumMin(v); }
  // Attached to each child's OnEvent in DoInit.
  bool OnChildEvent(void *event);
  CCst_Edit_UI *GetEdit() const { return m_pEdit; }
  CCst_ButtonUI *GetMinusButton() const { return m_pMinusBtn; }
  CCst_ButtonUI *GetPlusButton() const { return m_pPlusBtn; }

 private:
  // Holds the children made in the constructor until DoInit adds them to the tree.
  cst::PendingParts m_parts;
  CCst_HorizontalLayoutUI *m_pRow;
  CCst_Edit_UI *m_pEdit;
  CCst_ButtonUI *m_pMinusBtn;
  CCst_ButtonUI *m_pPlusBtn;
};

// Holds the slider and value edit and applies one range to both.
class CCst_ValAdjModual_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_ValAdjModual_UI();
  CDuiString GetClass() const override { return L"CCst_ValAdjModual_UI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;

  // Ignored outside the edit's limit. Min equal to max turns off the slider's mouse input.
  void SetRangeMax(int n);
  void SetRangeMin(int n);
  int GetValue() const { return m_nValue; }
  CCst_Slider_UI *GetSlider() const { return m_pSlider; }
  CCst_ValueEdit_UI *GetValueEdit() const { return m_pValueEdit; }

 private:
  cst::PendingParts m_parts;
  CCst_HorizontalLayoutUI *m_pRow;
  CCst_VerticalLayoutUI *m_pColumn, *m_pTopSpacer;
  CCst_Slider_UI *m_pSlider;
  CCst_VerticalLayoutUI *m_pBottomSpacer;
  CCst_ValueEdit_UI *m_pValueEdit;
  // Set only from the slider's released value, never from an edit commit.
  int m_nValue = 0;
};

// Adds a caption above the module and passes the module's edit-driven changes on as its own.
class CCst_TxVAM_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_TxVAM_UI();
  CDuiString GetClass() const override { return L"CCst_TxVAM_UI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoInit() override;
  void DoEvent(TEventUI &event) override;
  CCst_LabelUI *GetCaption() const { return m_pCaption; }
  CCst_ValAdjModual_UI *GetModule() const { return m_pModule; }

 private:
  cst::PendingParts m_parts;
  CCst_VerticalLayoutUI *m_pColumn;
  CCst_LabelUI *m_pCaption;
  CCst_ValAdjModual_UI *m_pModule;
};
