// Window services for tests: every call is recorded as a line of text, message boxes are kept with
// their caption and type and answer from a queue (OK when it is empty), the file dialog answers
// with a set path, and the process list and version resource are set by the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "kformat.h"
#include "kstring.h"
#include "ui_services.h"

namespace uitest {

struct ShownBox {
  UIHWND owner;
  CDuiString text, caption;
  unsigned type;
};

class FakeWindowServices : public IWindowServices {
 public:
  FakeWindowServices() { SetWindowServices(this); }
  ~FakeWindowServices() override { SetWindowServices(nullptr); }

  intptr_t SendMessage(UIHWND to, unsigned msg, uintptr_t wParam, intptr_t lParam) override
  {
    Record(L"send", to, kit::Format(L"%u,%u,%d", msg, static_cast<unsigned>(wParam), static_cast<int>(lParam)));
    return 0;
  }
  void Minimize(UIHWND w) override { Record(L"minimize", w, L""); }
  KRect GetWindowRect(UIHWND) override { return windowRect; }
  void MoveWindow(UIHWND w, int x, int y, int cx, int cy, bool repaint) override
  {
    Record(L"move", w, kit::Format(L"%d,%d,%d,%d,%d", x, y, cx, cy, repaint ? 1 : 0));
  }
  void SetWindowSize(UIHWND w, int cx, int cy) override { Record(L"size", w, kit::Format(L"%d,%d", cx, cy)); }
  void BringToTop(UIHWND w) override { Record(L"top", w, L""); }
  void CenterWindow(UIHWND w) override { Record(L"center", w, L""); }
  KRect GetWorkArea() override { return workArea; }
  bool OpenFileDialog(UIHWND, const wchar_t *filter, const wchar_t *ext, CDuiString &path) override
  {
    dialogs.push_back(CDuiString(filter) + L"|" + ext);
    if (chosenFile.IsEmpty())
      return false;
    path = chosenFile;
    return true;
  }
  int MessageBox(UIHWND owner, const wchar_t *text, const wchar_t *caption, unsigned type) override
  {
    boxes.push_back(ShownBox{owner, text, caption ? caption : L"", type});
    if (answers.empty())
      return 1;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool ProcessSnapshot(std::vector<ui::ProcessEntry> &out) override
  {
    out = processes;
    return snapshotWorks;
  }
  bool ProductVersion(uint32_t &ms, uint32_t &ls) override
  {
    ms = versionMs, ls = versionLs;
    return hasVersion;
  }
  void EndProcess(uintptr_t handle) override { ended.push_back(handle); }

  // The texts of the boxes shown, in order.
  std::vector<CDuiString> BoxTexts() const
  {
    std::vector<CDuiString> out;
    for (const ShownBox &b : boxes)
      out.push_back(b.text);
    return out;
  }

  struct Call {
    CDuiString what;
    UIHWND window;
    CDuiString args;  // comma-separated numbers
  };
  // The calls of one kind, as "arguments".
  std::vector<CDuiString> Args(const wchar_t *what) const
  {
    std::vector<CDuiString> out;
    for (const Call &c : calls)
      if (c.what == what)
        out.push_back(c.args);
    return out;
  }

  std::vector<Call> calls;
  std::vector<ShownBox> boxes;
  std::deque<int> answers;
  std::vector<CDuiString> dialogs;  // "filter|default extension"
  CDuiString chosenFile;
  std::vector<ui::ProcessEntry> processes;
  bool snapshotWorks = true;
  bool hasVersion = false;
  uint32_t versionMs = 0, versionLs = 0;
  std::vector<uintptr_t> ended;
  KRect windowRect, workArea{0, 0, 1920, 1040};

 private:
  void Record(const wchar_t *what, UIHWND w, const CDuiString &args) { calls.push_back(Call{what, w, args}); }
};

}  // namespace uitest
