// The program's single-line edit: a label that draws its own text and tip, and lays a native edit
// window over itself only while it has the focus. KXE_CEditWnd is that window's procedure.
#pragma once

#include "ui_controls.h"
#include "ui_native_edit.h"

class KXE_CEditUI;

class KXE_CEditWnd : public INativeEditSink {
 public:
  // The window class it registers, superclassing the system's edit class.
  static const wchar_t *GetWindowClassName() { return L"KXE_CEditWnd"; }
  static const wchar_t *GetSuperClassName() { return L"Edit"; }
  // Creates the native window over the owner; false when the system gives none.
  bool Init(KXE_CEditUI *owner);
  KRect CalPos() const;
  INativeEdit *GetNative() const { return m_pEdit; }
  bool IsCaretShown() const { return m_bDrawCaret; }
  // The colours of the last colour request (system colour order, alpha dropped).
  uint32_t GetTextColorRef() const { return m_textRef; }
  uint32_t GetBrushColorRef() const { return m_brushRef; }
  bool HasBrush() const { return m_bHasBrush; }

  intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  void OnFinalMessage() override;
  // The owner goes first: the window is destroyed at once.
  void DestroyForOwner();

 private:
  intptr_t OnKillFocus(unsigned msg, uintptr_t wParam, intptr_t lParam);
  intptr_t OnEditChanged();
  intptr_t OnColorRequest(uintptr_t dc);
  void Step(bool up, int eventType);

  KXE_CEditUI *m_pOwner = nullptr;
  INativeEdit *m_pEdit = nullptr;
  bool m_bHasBrush = false;
  bool m_bInit = false;
  bool m_bDrawCaret = false;
  uint32_t m_textRef = 0, m_brushRef = 0;
};

class KXE_CEditUI : public CLabelUI {
 public:
  KXE_CEditUI();
  ~KXE_CEditUI() override;

  CDuiString GetClass() const override { return L"KXE_CEditUI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  unsigned GetControlFlags() const override;

  void SetText(const wchar_t *text) override;
  void SetPos(KRect rc, bool needInvalidate = true) override;
  void Move(KSize offset, bool needInvalidate = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetEnabled(bool enabled = true) override;
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;
  KSize EstimateSize(KSize available) override;
  void PaintStatusImage(IRenderDevice &dev) override;
  void PaintText(IRenderDevice &dev) override;

  void SetReadOnly(bool on);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetNumberOnly(bool on);
  bool IsNumberOnly() const { return (m_nExtraStyles & ui::kStyleNumber) != 0; }
  void SetPasswordMode(bool on);
  bool IsPasswordMode() const { return m_bPassword; }
  void SetPasswordChar(wchar_t c);
  wchar_t GetPasswordChar() const { return m_chPassword; }
  void SetMaxChar(unsigned n);
  unsigned GetMaxChar() const { return m_nMaxChars; }
  void SetNormalImage(const wchar_t *s) { m_strNormalImage = s; Invalidate(); }
  void SetHotImage(const wchar_t *s) { m_strHotImage = s; Invalidate(); }
  void SetFocusedImage(const wchar_t *s) { m_strFocusedImage = s; Invalidate(); }
  void SetDisabledImage(const wchar_t *s) { m_strDisabledImage = s; Invalidate(); }
  void SetTipValue(const wchar_t *s) { m_strTipValue = s; }
  CDuiString GetTipValue() const { return m_strTipValue; }
  void SetTipValueColor(uint32_t c) { m_clrTipValue = c; }
  uint32_t GetTipValueColor() const { return m_clrTipValue; }
  void SetNativeTextColor(uint32_t c) { m_clrNativeText = c; }
  uint32_t GetNativeTextColor() const { return m_clrNativeText; }
  void SetNativeBkColor(uint32_t c) { m_clrNativeBk = c; }
  uint32_t GetNativeBkColor() const { return m_clrNativeBk; }
  void SetValueMode(int mode) { m_bValueMode = mode == 1 ? 1 : 0; }
  int GetValueMode() const { return m_bValueMode; }
  unsigned GetExtraStyles() const { return m_nExtraStyles; }
  unsigned GetState() const { return m_nState; }
  void SetSel(int start, int end);
  KXE_CEditWnd *GetEditWnd() const { return m_pEditWnd; }

 private:
  friend class KXE_CEditWnd;
  void CreateEditWnd();
  void SelectAll();

  int m_bValueMode = 0;
  KXE_CEditWnd *m_pEditWnd = nullptr;
  unsigned m_nMaxChars = 255;
  bool m_bReadOnly = false;
  bool m_bPassword = false;
  wchar_t m_chPassword = L'*';
  unsigned m_nState = 0;
  CDuiString m_strNormalImage, m_strHotImage, m_strFocusedImage, m_strDisabledImage;
  CDuiString m_strTipValue;
  uint32_t m_clrTipValue = 0xFFBAC0C5;
  uint32_t m_clrNativeBk = 0xFFFFFFFF;
  uint32_t m_clrNativeText = 0;
  unsigned m_nExtraStyles = 0;
};

// The numeric edit: keeps its text between a minimum and a maximum and reports a committed value
// and a released Enter to the value edit around it.
class CCst_Edit_UI : public KXE_CEditUI {
 public:
  enum { kLimit = 999999 };
  CDuiString GetClass() const override { return L"CCst_Edit_UI"; }
  CControlUI *GetInterface(const wchar_t *name) override;
  void DoEvent(TEventUI &event) override;
  void SetAttribute(const wchar_t *name, const wchar_t *value) override;

  int GetNumMax() const { return m_nNumMax; }
  int GetNumMin() const { return m_nNumMin; }
  void SetNumMax(int v)
  {
    if (v <= kLimit)
      m_nNumMax = v;
  }
  void SetNumMin(int v)
  {
    if (v >= -kLimit)
      m_nNumMin = v;
  }
  void ClampText();
  bool StepUp() { return Step(1); }
  bool StepDown() { return Step(-1); }

 private:
  bool Step(int delta);

  int m_nNumMax = kLimit;
  int m_nNumMin = -kLimit;
};
