// Plain records of the window kit: geometry, the event and notification records, delegates.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kstring.h"

using CDuiString = CStringW;

struct KPoint {
  int x = 0, y = 0;
};

struct KSize {
  int cx = 0, cy = 0;
};

struct KRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(KPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const KRect &o) const
  {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const KRect &o) const { return !(*this == o); }
  // The common part; empty (all zero) when the two do not overlap.
  KRect Intersect(const KRect &o) const;
  // The smallest rectangle holding both; an empty side does not count.
  KRect Join(const KRect &o) const;
};

// Event types of the kit's event record.
enum {
  UIEVENT_MOUSEMOVE = 9,
  UIEVENT_MOUSELEAVE = 10,
  UIEVENT_MOUSEENTER = 11,
  UIEVENT_BUTTONDOWN = 13,
  UIEVENT_BUTTONUP = 14,
  UIEVENT_RBUTTONDOWN = 15,
  UIEVENT_RBUTTONUP = 16,
  UIEVENT_DBLCLICK = 19,
  UIEVENT_CONTEXTMENU = 20,
  UIEVENT_SCROLLWHEEL = 21,
  UIEVENT_KILLFOCUS = 23,
  UIEVENT_SETFOCUS = 24,
  UIEVENT_WINDOWSIZE = 25,
  UIEVENT_SETCURSOR = 26,
  UIEVENT_TIMER = 27,
};

// Button state bits.
enum { UISTATE_FOCUSED = 0x01, UISTATE_DISABLED = 0x04, UISTATE_HOT = 0x08, UISTATE_PUSHED = 0x10,
       UISTATE_CAPTURED = 0x40 };

// Control flags answered by GetControlFlags.
enum { UIFLAG_TABSTOP = 0x01, UIFLAG_SETCURSOR = 0x02 };

// Text style and alignment flags, the system's values.
enum : unsigned {
  DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_TOP = 0x0, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_SINGLELINE = 0x20, DT_CALCRECT = 0x400, DT_END_ELLIPSIS = 0x8000,
};

class CControlUI;

struct TEventUI {
  int Type = 0;
  CControlUI *pSender = nullptr;
  uint32_t dwTimestamp = 0;
  KPoint ptMouse;
  wchar_t chKey = 0;
  uint16_t wKeyState = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI *pSender = nullptr;
  uint32_t dwTimestamp = 0;
  KPoint ptMouse;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI &msg) = 0;
};

// A handler bound to an object; it answers whether the event goes on to its usual handling.
using CDelegate = std::function<bool(void *)>;

template <class O>
CDelegate MakeDelegate(O *obj, bool (O::*fn)(void *))
{
  return [obj, fn](void *param) { return (obj->*fn)(param); };
}

// Handlers in subscription order; the event goes on only when every one of them says so.
class CEventSource {
 public:
  CEventSource &operator+=(CDelegate d)
  {
    handlers_.push_back(std::move(d));
    return *this;
  }
  bool operator()(void *param) const
  {
    for (const CDelegate &d : handlers_)
      if (!d(param))
        return false;
    return true;
  }
  size_t size() const { return handlers_.size(); }

 private:
  std::vector<CDelegate> handlers_;
};
