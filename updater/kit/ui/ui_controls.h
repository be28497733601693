// The kit's stock leaf controls: label, button, option, progress, slider and the rich-text log.
#pragma once

#include "ui_control.h"

class CLabelUI : public CControlUI {
 public:
  CDuiString GetClass() const override { return L"LabelUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;

  uint32_t GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(uint32_t c) { m_dwTextColor = c; Invalidate(); }
  uint32_t GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetDisabledTextColor(uint32_t c) { m_dwDisabledTextColor = c; Invalidate(); }
  int GetFont() const { return m_iFont; }
  void SetFont(int index) { m_iFont = index; Invalidate(); }
  unsigned GetTextStyle() const { return m_uTextStyle; }
  const KRect &GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(KRect rc) { m_rcTextPadding = rc; Invalidate(); }
  bool IsShowHtml() const { return m_bShowHtml; }
  bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
  void SetAutoCalcWidth(bool on) { m_bAutoCalcWidth = on; }

  KSize EstimateSize(KSize available) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  void PaintText(IRenderDevice &dev) override;

 protected:
  uint32_t m_dwTextColor = 0, m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  unsigned m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  KRect m_rcTextPadding;
  bool m_bShowHtml = false, m_bAutoCalcWidth = false;
};

class CButtonUI : public CLabelUI {
 public:
  CDuiString GetClass() const override { return L"ButtonUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  unsigned GetControlFlags() const override { return IsEnabled() ? UIFLAG_TABSTOP : 0; }
  unsigned GetButtonState() const { return m_uButtonState; }
  // The click: the notification "click" from the button.
  bool Activate() override;
  void DoEvent(TEventUI &event) override;

 protected:
  unsigned m_uButtonState = 0;
};

class COptionUI : public CButtonUI {
 public:
  CDuiString GetClass() const override { return L"OptionUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  bool IsSelected() const { return m_bSelected; }
  // Raises "selectchanged" when the state changes and notify is on. Selecting an option of a
  // group deselects the others of that group in the same window.
  void Selected(bool selected, bool notify = true);
  const CDuiString &GetGroup() const { return m_sGroupName; }
  bool Activate() override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;

 protected:
  bool m_bSelected = false;
  CDuiString m_sGroupName;
};

class CProgressUI : public CLabelUI {
 public:
  CDuiString GetClass() const override { return L"ProgressUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  bool IsHorizontal() const { return m_bHorizontal; }
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int v) { m_nMin = v; Invalidate(); }
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int v) { m_nMax = v; Invalidate(); }
  int GetValue() const { return m_nValue; }
  void SetValue(int v) { m_nValue = v; Invalidate(); }
  // With "showtext" the text follows the value.
  void UpdateText();
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;

 protected:
  bool m_bHorizontal = true, m_bShowText = false;
  int m_nMin = 0, m_nMax = 100, m_nValue = 0;
};

class CSliderUI : public CProgressUI {
 public:
  CDuiString GetClass() const override { return L"SliderUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  KSize GetThumbSize() const { return m_szThumb; }
  unsigned GetButtonState() const { return m_uButtonState; }
  bool IsSendMove() const { return m_bSendMove; }
  KRect GetThumbRect() const;
  // The value under a point of the track; the ends of the track give the limits.
  int ValueFromPoint(KPoint pt) const;
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;

 protected:
  KSize m_szThumb{10, 10};
  unsigned m_uButtonState = 0;
  bool m_bSendMove = false;
};

// The log view: here a text buffer that grows at its end.
class CRichEditUI : public CControlUI {
 public:
  CDuiString GetClass() const override { return L"RichEditUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void AppendText(const wchar_t *text) { m_sText += text; Invalidate(); }
  // Scrolls to the end; remembers that the view shows the last line.
  void EndDown() { m_bAtEnd = true; }
  bool IsAtEnd() const { return m_bAtEnd; }
  void SetText(const wchar_t *text) override { m_bAtEnd = false; CControlUI::SetText(text); }

 private:
  bool m_bAtEnd = false;
};
