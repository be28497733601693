/*
 * Shared helpers for the program's controls: finding an ancestor by its exact class text and
 * handing it an event, and the joining steps for a child that a container places in an inner
 * container.
 */
#include "cst_common.h"

#include "ui_manager.h"

namespace cst {

CControlUI *FindAncestor(CControlUI *from, std::initializer_list<const wchar_t *> classes)
{
  // The search starts at the parent, so from itself never matches. A null from finds nothing.
  for (CControlUI *p = from ? from->GetParent() : nullptr; p; p = p->GetParent()) {
    CDuiString cls = p->GetClass();
    for (const wchar_t *name : classes)
      if (cls == name)
        return p;
  }
  return nullptr;
}

void SendEvent(CControlUI *target, int type, CControlUI *sender, uintptr_t wParam)
{
  TEventUI e;
  e.Type = type;
  e.pSender = sender;
  e.wParam = wParam;
  target->DoEvent(e);
}

CControlUI *SendToAncestor(CControlUI *from, std::initializer_list<const wchar_t *> classes, int type,
                           CControlUI *sender, uintptr_t wParam)
{
  CControlUI *target = FindAncestor(from, classes);
  if (target)
    SendEvent(target, type, sender, wParam);
  return target;
}

void Adopt(CControlUI *self, CControlUI *inner, CControlUI *child)
{
  // An inner container that already has a manager has joined the tree, and its own Add has done
  // these steps.
  if (inner->GetManager())
    return;
  if (self->GetManager())
    self->GetManager()->InitControls(child, self);
  if (self->IsVisible())
    self->NeedUpdate();
  else
    child->SetInternVisible(false);
}

}  // namespace cst
