// The paint manager without a window: the control tree, notifications, timers, focus and capture,
// fonts, the DPI object, the post-paint list and the update flag. The window host feeds it the
// system's messages; tests drive it directly.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "ui_control.h"
#include "ui_native_edit.h"

// System cursors the controls set.
enum { kCursorIBeam = 32513, kCursorSizeNWSE = 32642, kCursorSizeWE = 32644, kCursorSizeNS = 32645 };

// Scaling of unscaled skin sizes; this kit runs at 100 %.
class CDPI {
 public:
  int GetScale() const { return 100; }
  int Scale(int v) const { return v * GetScale() / 100; }
  void Scale(KRect *rc) const
  {
    rc->left = Scale(rc->left), rc->top = Scale(rc->top), rc->right = Scale(rc->right), rc->bottom = Scale(rc->bottom);
  }
};

struct TFontInfo {
  CDuiString sFontName;
  int iSize = 12;
  bool bBold = false;
  int tmHeight = 16;  // the text metric height
};

// Measures text in a font: GDI on Windows; in tests a fake with a fixed advance per character.
class ITextMeasure {
 public:
  virtual ~ITextMeasure() = default;
  virtual KSize Measure(const CDuiString &text, const TFontInfo &font, unsigned style) = 0;
};

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI &) = delete;
  CPaintManagerUI &operator=(const CPaintManagerUI &) = delete;

  static void SetInstance(void *instance);
  static void *GetInstance();
  static void SetResourcePath(const wchar_t *path);
  static const CDuiString &GetResourcePath();
  static void SetInstancePath(const wchar_t *path);
  static const CDuiString &GetInstancePath();

  // Takes the root of a built tree (the manager does not own it) and initialises the tree.
  bool AttachDialog(CControlUI *root);
  CControlUI *GetRoot() const { return m_pRoot; }
  // Joins a control (and its children) to this manager and runs their Init.
  bool InitControls(CControlUI *control, CControlUI *parent = nullptr);
  // Called by a control's destructor: forgets every reference the manager holds to it.
  void ReapObjects(CControlUI *control);
  // Exact name anywhere under the root; null when absent.
  CControlUI *FindControl(const wchar_t *name) const;
  static CControlUI *FindSubControlByName(CControlUI *parent, const wchar_t *name);

  void AddNotifier(INotifyUI *notifier);
  void RemoveNotifier(INotifyUI *notifier);
  // Synchronous unless asked: the notifiers have run when it returns. Asynchronous ones wait for
  // ProcessAsyncNotify, the message loop's share.
  void SendNotify(TNotifyUI &msg, bool async = false);
  void SendNotify(CControlUI *sender, const wchar_t *type, uintptr_t wParam = 0, intptr_t lParam = 0,
                  bool async = false);
  int ProcessAsyncNotify();

  // Control timers; the host calls FireTimer when one is due, which gives the control its timer event.
  bool SetTimer(CControlUI *control, unsigned id, unsigned elapse);
  bool KillTimer(CControlUI *control, unsigned id);
  void KillTimer(CControlUI *control);
  bool HasTimer(CControlUI *control, unsigned id) const;
  unsigned GetTimerElapse(CControlUI *control, unsigned id) const;
  bool FireTimer(CControlUI *control, unsigned id);
  // Every control timer, in the order set; the window host schedules them.
  struct TimerInfo {
    CControlUI *control;
    unsigned id, elapse;
  };
  std::vector<TimerInfo> GetTimers() const;

  // From the skin's "Window" element: the window's first client size and the caption band (its
  // bottom is the band's height from the top; left and right are margins).
  void SetInitSize(int cx, int cy) { m_szInit = KSize{cx, cy}; }
  KSize GetInitSize() const { return m_szInit; }
  void SetCaptionRect(const KRect &rc) { m_rcCaption = rc; }
  const KRect &GetCaptionRect() const { return m_rcCaption; }

  CControlUI *GetFocus() const { return m_pFocus; }
  // The old focus gets its kill-focus event, then the new one its set-focus event.
  void SetFocus(CControlUI *control);
  void SetFocusNeeded(CControlUI *control);
  // Whoever holds the keyboard focus outside the tree (a native edit) hears when it goes.
  void SetKeyboardFocusOwner(void *owner, std::function<void()> onLost);
  void ReleaseKeyboardFocusOwner(void *owner);
  // The system cursor last set (0: none yet).
  void SetCursor(int cursor) { m_nCursor = cursor; }
  int GetCursor() const { return m_nCursor; }
  void SetCapture() { m_bCaptured = true; }
  void ReleaseCapture() { m_bCaptured = false; }
  bool IsCaptured() const { return m_bCaptured; }

  // Fonts by index; the default font answers for an index without a font.
  void AddFont(int id, const wchar_t *name, int size, bool bold, int metricHeight);
  const TFontInfo *GetFontInfo(int id) const;
  const TFontInfo &GetDefaultFontInfo() const { return m_defaultFont; }
  void SetDefaultFont(const wchar_t *name, int size, bool bold, int metricHeight);
  uint32_t GetDefaultFontColor() const { return m_dwDefaultFontColor; }
  uint32_t GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
  void SetTextMeasure(ITextMeasure *measure) { m_pMeasure = measure; }
  KSize MeasureText(const CDuiString &text, int font, unsigned style) const;
  CDPI *GetDPIObj() { return &m_dpi; }
  // Where native edit windows come from: the system on Windows, a fake in tests.
  void SetNativeEditHost(INativeEditHost *host) { m_pNativeEdits = host; }
  INativeEditHost *GetNativeEditHost() const { return m_pNativeEdits; }
  bool IsLayered() const { return false; }

  bool AddPostPaint(CControlUI *control);
  bool RemovePostPaint(CControlUI *control);
  int GetPostPaintCount() const { return static_cast<int>(m_postPaint.size()); }

  void NeedUpdate() { m_bUpdateNeeded = true; }
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  void Invalidate(const KRect &rc);
  int GetInvalidateCount() const { return m_nInvalidates; }
  const KRect &GetInvalidatedRect() const { return m_rcInvalid; }

  // Work posted to the UI thread (a window's posted close, say), run by the message loop.
  void PostTask(std::function<void()> task) { m_tasks.push_back(std::move(task)); }
  int RunPostedTasks();

 private:
  struct Timer {
    CControlUI *control;
    unsigned id, elapse;
  };

  CControlUI *m_pRoot = nullptr;
  CControlUI *m_pFocus = nullptr;
  CControlUI *m_pFocusNeeded = nullptr;
  bool m_bCaptured = false, m_bUpdateNeeded = false;
  std::vector<INotifyUI *> m_notifiers;
  std::deque<TNotifyUI> m_asyncNotify;
  std::vector<Timer> m_timers;
  std::map<int, TFontInfo> m_fonts;
  TFontInfo m_defaultFont;
  uint32_t m_dwDefaultFontColor = 0xFF000000, m_dwDefaultDisabledColor = 0xFFA7A6AA;
  ITextMeasure *m_pMeasure = nullptr;
  INativeEditHost *m_pNativeEdits = nullptr;
  CDPI m_dpi;
  std::vector<CControlUI *> m_postPaint;
  int m_nInvalidates = 0;
  KRect m_rcInvalid;
  void *m_pKeyboardOwner = nullptr;
  std::function<void()> m_keyboardFocusLost;
  int m_nCursor = 0;
  std::deque<std::function<void()>> m_tasks;
  KSize m_szInit;
  KRect m_rcCaption;
};
