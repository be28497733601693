/*
 * Keeps the process-wide desktop services pointer. Until real services are installed, it points at
 * an implementation that does nothing and reports failure or Cancel, so WindowServices() always
 * returns a usable reference.
 */
#include "ui_services.h"

#include "ui_window.h"

namespace {

class NoServices : public IWindowServices {
 public:
  intptr_t SendMessage(UIHWND, unsigned, uintptr_t, intptr_t) override { return 0; }
  void Minimize(UIHWND) override {}
  KRect GetWindowRect(UIHWND) override { return {}; }
  void MoveWindow(UIHWND, int, int, int, int, bool) override {}
  void SetWindowSize(UIHWND, int, int) override {}
  void BringToTop(UIHWND) override {}
  void CenterWindow(UIHWND) override {}
  KRect GetWorkArea() override { return {}; }
  bool OpenFileDialog(UIHWND, const wchar_t *, const wchar_t *, CDuiString &) override { return false; }
  // Answering Cancel sends any caller that asks for confirmation down its declining path.
  int MessageBox(UIHWND, const wchar_t *, const wchar_t *, unsigned) override { return ui::kIdCancel; }
  bool ProcessSnapshot(std::vector<ui::ProcessEntry> &) override { return false; }
  bool ProductVersion(uint32_t &, uint32_t &) override { return false; }
  void EndProcess(uintptr_t) override {}
};

NoServices g_none;
IWindowServices *g_services = &g_none;

}  // namespace

IWindowServices &WindowServices() { return *g_services; }
// The pointer is stored, not owned, so the installed object must outlive its use. Passing null
// restores the do-nothing services.
void SetWindowServices(IWindowServices *services) { g_services = services ? services : &g_none; }
