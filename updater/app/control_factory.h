// The main window's answer to the skin builder: a new control of the program's own family for its
// skin class names (letter case ignored), null for every other name so that the kit builds its
// stock control. The kit owns what it gets.
#pragma once

#include "ui_builder.h"

class CControlFactory : public IDialogBuilderCallback {
 public:
  CControlUI *CreateControl(const wchar_t *className) override;
};
