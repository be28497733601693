// The modal port picker: one row for each port of a supported module that is present (download,
// AT, diagnostics or modem port); the caller reads the chosen row's text after ShowModal.
#pragma once

#include <vector>

#include "ui_list.h"
#include "ui_window.h"

class CDuiFrameWndComSelect : public WindowImplBase {
 public:
  CDuiFrameWndComSelect() = default;

  const wchar_t *GetWindowClassName() const override { return L"DUIMainFrame"; }
  intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  void InitWindow() override;
  void Notify(TNotifyUI &msg) override;

  // True when the device walk ran to its end.
  bool ListPorts();
  void AddPortRow(CListUI *list, const std::vector<CDuiString> &columns);

  CListUI *m_pPortList = nullptr;
  std::vector<CDuiString> m_arrPorts;
  CDuiString m_strSelectedPort;

 protected:
  CDuiString GetSkinFile() override { return L"//skin//xml//duilib_ComSelect.xml"; }
  CDuiString GetSkinFolder() override { return L""; }

 private:
  void TakeSelectedRow();
};
