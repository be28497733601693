// The base of every control: name, text, position, size limits, states, looks and events.
#pragma once

#include <map>

#include "ui_types.h"

class CPaintManagerUI;

// What the painting hooks draw on: GDI on Windows, a recorder in tests.
class IRenderDevice {
 public:
  virtual ~IRenderDevice() = default;
  virtual void DrawText(const KRect &rc, const CDuiString &text, uint32_t color, int font, unsigned style) = 0;
  // False when the image cannot be drawn (a missing file, say).
  virtual bool DrawImage(const KRect &rc, const CDuiString &image) = 0;
};

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI &) = delete;
  CControlUI &operator=(const CControlUI &) = delete;

  virtual CDuiString GetClass() const { return L"ControlUI"; }
  virtual CControlUI *GetInterface(const wchar_t *name);
  virtual unsigned GetControlFlags() const { return 0; }

  const CDuiString &GetName() const { return m_sName; }
  void SetName(const wchar_t *name) { m_sName = name; }
  virtual CDuiString GetText() const { return m_sText; }
  virtual void SetText(const wchar_t *text);
  const CDuiString &GetToolTip() const { return m_sToolTip; }
  void SetToolTip(const wchar_t *text) { m_sToolTip = text; }

  CPaintManagerUI *GetManager() const { return m_pManager; }
  CControlUI *GetParent() const { return m_pParent; }
  // Joins the control to a manager and a parent; with init, Init runs afterwards.
  virtual void SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init = true);
  virtual void Init();
  virtual void DoInit() {}

  const KRect &GetPos() const { return m_rcItem; }
  virtual void SetPos(KRect rc, bool needInvalidate = true);
  virtual void Move(KSize offset, bool needInvalidate = true);
  // The area children may use; for a plain control its rectangle.
  virtual KRect GetClientPos() const { return m_rcItem; }
  int GetWidth() const { return m_rcItem.GetWidth(); }
  int GetHeight() const { return m_rcItem.GetHeight(); }
  const KRect &GetPadding() const { return m_rcPadding; }
  void SetPadding(KRect rc) { m_rcPadding = rc; NeedParentUpdate(); }
  KSize GetFixedXY() const { return m_cXY; }

  // Sizes are kept unscaled and read scaled by the manager's DPI object.
  int GetFixedWidth() const;
  int GetFixedHeight() const;
  int GetMinWidth() const;
  int GetMaxWidth() const;
  int GetMinHeight() const;
  int GetMaxHeight() const;
  void SetFixedWidth(int cx);
  void SetFixedHeight(int cy);
  void SetMinWidth(int cx);
  void SetMaxWidth(int cx);
  void SetMinHeight(int cy);
  void SetMaxHeight(int cy);
  virtual KSize EstimateSize(KSize available);

  virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
  virtual void SetVisible(bool visible = true);
  virtual void SetInternVisible(bool visible = true);
  virtual bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  bool IsMouseEnabled() const { return m_bMouseEnabled; }
  void SetMouseEnabled(bool enabled = true) { m_bMouseEnabled = enabled; }
  bool IsFloat() const { return m_bFloat; }
  bool IsFocused() const { return m_bFocused; }
  void SetFocus();
  virtual bool Activate();

  uint32_t GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(uint32_t c) { m_dwBackColor = c; Invalidate(); }
  uint32_t GetBorderColor() const { return m_dwBorderColor; }
  const KRect &GetBorderSize() const { return m_rcBorderSize; }
  KSize GetBorderRound() const { return m_cxyBorderRound; }
  // Attributes the control keeps without acting on them (images, say); empty when never given.
  CDuiString GetKeptAttribute(const wchar_t *name) const;

  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }

  // The kit's entry for an event: the subscribers of OnEvent first, then DoEvent when they agree.
  void Event(TEventUI &event);
  virtual void DoEvent(TEventUI &event);
  virtual void SetAttribute(const wchar_t *name, const wchar_t *value);

  virtual void PaintStatusImage(IRenderDevice &) {}
  virtual void PaintText(IRenderDevice &) {}

  CEventSource OnEvent;

 protected:
  bool DrawImage(IRenderDevice &dev, const CDuiString &image) { return dev.DrawImage(m_rcItem, image); }

  CPaintManagerUI *m_pManager = nullptr;
  CControlUI *m_pParent = nullptr;
  CDuiString m_sName, m_sText, m_sToolTip;
  KRect m_rcItem, m_rcPadding;
  KSize m_cXY, m_cxyFixed, m_cxyMin, m_cxyMax{9999, 9999};
  bool m_bVisible = true, m_bInternVisible = true, m_bEnabled = true, m_bMouseEnabled = true;
  bool m_bFocused = false, m_bFloat = false, m_bUpdateNeeded = true;
  uint32_t m_dwBackColor = 0, m_dwBorderColor = 0;
  KRect m_rcBorderSize;
  KSize m_cxyBorderRound;
  std::map<CDuiString, CDuiString> m_kept;  // by lower-case name
};
