// The skin builder: a skin XML becomes a control tree. Each element's class is first offered to
// the window's callback; null means the stock control of that name. A control's children are
// built and added before its own attributes are applied, in document order, so attributes may
// act on the children; the tree is initialised later, when the window attaches it.
#pragma once

#include <string>

#include "ui_control.h"

class CPaintManagerUI;

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI *CreateControl(const wchar_t *className) = 0;
};

// The kit's own control of a class name (letter case ignored); null for an unknown name.
CControlUI *CreateStockControl(const wchar_t *className);

class CDialogBuilder {
 public:
  // From a skin file, relative to the manager's resource path; null when it cannot be read or
  // holds no control.
  CControlUI *Create(const wchar_t *skinFile, IDialogBuilderCallback *callback, CPaintManagerUI *manager);
  // From skin text in UTF-8. The "Font" elements of the "Window" root reach the manager's font
  // table; elements of unknown classes are left out with their children.
  CControlUI *CreateFromText(const std::string &xml, IDialogBuilderCallback *callback, CPaintManagerUI *manager);
  const std::string &GetLastError() const { return m_error; }

 private:
  std::string m_error;
};
