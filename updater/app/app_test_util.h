// A headless window for the control tests: a paint manager with a font table, a text measure of
// 7 pixels per character, fake native edits and a notification recorder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ui_container.h"
#include "ui_test_util.h"

namespace apptest {

struct Window {
  Window() : rec(pm)
  {
    pm.SetTextMeasure(&measure);
    pm.SetNativeEditHost(&edits);
    pm.SetDefaultFont(L"Arial", 12, false, 12);
    pm.AddFont(5, L"Arial", 14, false, 14);
  }
  // Puts a control under the root column; the first call attaches the root to the manager,
  // which initialises the tree, later ones initialise just the new control.
  template <class T>
  T *Attach(T *control)
  {
    root->Add(control);
    if (pm.GetRoot() != root.get())
      pm.AttachDialog(root.get());
    return control;
  }

  uitest::FixedAdvance measure{7};
  uitest::FakeEditHost edits;
  CPaintManagerUI pm;
  uitest::NotifyRecorder rec;
  std::unique_ptr<CVerticalLayoutUI> root = std::make_unique<CVerticalLayoutUI>();
};

// Hands a control one event through the kit's entry, as the window would.
inline void Send(CControlUI *to, int type, KPoint pt = {}, uintptr_t wParam = 0)
{
  TEventUI e = uitest::MakeEvent(type, to, pt, wParam);
  to->Event(e);
}

// Records the events a control's DoEvent receives.
template <class Base>
class Spy : public Base {
 public:
  using Base::Base;
  CDuiString GetClass() const override { return cls.IsEmpty() ? Base::GetClass() : cls; }
  void DoEvent(TEventUI &e) override
  {
    events.push_back(e);
    if (passOn)
      Base::DoEvent(e);
  }
  CDuiString cls;
  bool passOn = false;
  std::vector<TEventUI> events;
};

}  // namespace apptest
