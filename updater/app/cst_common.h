// What the program's own controls share: their event numbers and the way they reach an ancestor.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "ui_attr.h"
#include "ui_control.h"

enum {
  EVENT_CST_VALUE = 501,
  EVENT_CST_EDIT_VALUE = 502,
  EVENT_CST_SLIDER_VALUE = 550,
  EVENT_CST_VALUE_CHANGED = 560,
  EVENT_CST_RETURN = 600,
  EVENT_CST_VALUE_RETURN = 602,
  EVENT_CST_WHEEL_STEP = 650,
  EVENT_CST_KEY_STEP = 652,
  EVENT_CST_ADJ_RESIZING = 323,
  EVENT_CST_ADJ_RESIZED = 324,
};

namespace cst {

// The nearest ancestor whose class text equals one of the names exactly; null at the root.
CControlUI *FindAncestor(CControlUI *from, std::initializer_list<const wchar_t *> classes);

// Hands target's DoEvent a cleared event record with the type, sender and word parameter.
void SendEvent(CControlUI *target, int type, CControlUI *sender, uintptr_t wParam = 0);

// Both at once; returns the ancestor reached, or null when none matched.
CControlUI *SendToAncestor(CControlUI *from, std::initializer_list<const wchar_t *> classes, int type,
                           CControlUI *sender, uintptr_t wParam = 0);

// The joining steps of a container's Add for a child it places in an inner container instead:
// initialised with the container's manager, and hidden while the container is. When the inner
// container is already in the tree, its own Add does all of this.
void Adopt(CControlUI *self, CControlUI *inner, CControlUI *child);

// The word parameter of an integer value, as the receivers read it back.
inline uintptr_t ValueParam(int v) { return static_cast<uintptr_t>(static_cast<intptr_t>(v)); }
inline int ParamValue(uintptr_t w) { return static_cast<int>(static_cast<intptr_t>(w)); }

// Inner parts a composite control builds before they join its tree: owned here until Join, so a
// control destroyed before its initialisation leaks none of them.
class PendingParts {
 public:
  template <class T, class... A>
  T *Make(A... args)
  {
    T *p = new T(args...);
    parts_.emplace_back(p);
    return p;
  }
  // True the first time: the caller adds the parts to the tree now, which owns them from then on.
  bool Join()
  {
    if (joined_)
      return false;
    for (auto &p : parts_)
      p.release();
    parts_.clear();
    joined_ = true;
    return true;
  }

 private:
  std::vector<std::unique_ptr<CControlUI>> parts_;
  bool joined_ = false;
};

}  // namespace cst
