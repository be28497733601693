// The windows' tests: headless windows over the skins beside the test binary, a scratch program
// folder for settings files (and, natively, the present devices), the recording window services
// and a worker whose threads only record how they were started.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "com_thread.h"
#include "config_updater.h"
#include "kit_test_util.h"
#include "main_window.h"
#include "platform_files.h"
#include "platform_test_util.h"
#include "ui_services_fake.h"
#include "ui_window_headless.h"
#include "update_flags.h"
#include "window_sink.h"

namespace wintest {

// How the worker's last thread started: type, window and value, and the inputs it saw.
struct Started {
  int type = 0;
  UpdWindow window = nullptr;
  int value = 0;
  CStringW portText, fwFile;
  int deltaPort = 0;
  std::string deltaFile;
};

inline std::mutex &StartedLock()
{
  static std::mutex m;
  return m;
}

inline std::vector<Started> &StartedRuns()
{
  static std::vector<Started> runs;
  return runs;
}

inline unsigned RecordWhole(void *arg)
{
  auto *w = static_cast<ComThread_Process *>(arg);
  {
    std::lock_guard<std::mutex> lock(StartedLock());
    StartedRuns().push_back(Started{1, w->m_wholeThread.window, w->m_wholeThread.value, w->m_strPortText,
                                    w->m_strFwFile, 0, ""});
  }
  w->m_wholeThread = ThreadRecord();
  return 0;
}

inline unsigned RecordDelta(void *arg)
{
  auto *w = static_cast<ComThread_Process *>(arg);
  {
    std::lock_guard<std::mutex> lock(StartedLock());
    StartedRuns().push_back(Started{2, w->m_deltaThread.window, w->m_deltaThread.value, L"", L"", w->m_nDeltaPort,
                                    std::string(w->m_szDeltaFile)});
  }
  w->m_deltaThread = ThreadRecord();
  return 0;
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
  {
    static const std::wstring programDir = mfplat::ProgramDirectory();  // the skins lie beside us
    CPaintManagerUI::SetResourcePath(programDir.c_str());
    mfplat::SetProgramDirectory(dir_.dir());
#ifndef _WIN32
    Devices({});
#endif
    {
      std::lock_guard<std::mutex> lock(StartedLock());
      StartedRuns().clear();
    }
    ComThread_Process::SetThreadProcedures(RecordWhole, RecordDelta);
    ComThread_Process::GetInstance().WaitWholeThread();
  }
  ~WindowTest() override
  {
    ComThread_Process::GetInstance().WaitWholeThread();
    mftest::WaitUntil([] { return ComThread_Process::GetInstance().m_deltaThread.handle == 0; });
    ComThread_Process::SetThreadProcedures(nullptr, nullptr);
    main_.reset();
    uiheadless::Reset();
    mfplat::SetProgramDirectory(L"");
  }

  // One device a line: instance ID, friendly name, PortName (absent when empty); a line of one
  // field is written as it stands (a SetupAPI failure).
  void Devices(const std::vector<std::vector<std::string>> &devices)
  {
    std::string text;
    for (const auto &d : devices)
      text += d.size() == 1 ? d[0] + "\n" : d[0] + "\t" + d[1] + "\t" + (d.size() > 2 ? d[2] : "") + "\n";
    mftest::WriteBytes(dir_.path() / "devices.txt", text);
    mftest::SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  }

  void Settings(const std::string &name, const std::string &text) { mftest::WriteBytes(dir_.path() / name, text); }

  // The main window as the host dialog makes it, its first paint done.
  CDuiFrameWnd &Open()
  {
    main_ = std::make_unique<CDuiFrameWnd>();
    UIHWND h = main_->Create(kOwner, L"DUIWnd", ui::kStyleChild | ui::kStyleVisible | ui::kStyleClipSiblings |
                                                    ui::kStyleClipChildren, 0, 0, 0, 200, 600);
    EXPECT_NE(h, nullptr);
    main_->SetOwner(kOwner, h);
    uiheadless::Pump();
    return *main_;
  }

  CControlUI *C(const wchar_t *name) { return main_->GetManager().FindControl(name); }
  template <class T>
  T *C(const wchar_t *name)
  {
    return dynamic_cast<T *>(C(name));
  }
  // A click as the mouse's release gives it: the kit's own step (a button's notification, an
  // option's selection); a hidden or disabled control takes none.
  void Click(const wchar_t *name) { C(name)->Activate(); }
  void SetText(const wchar_t *name, const wchar_t *text) { C(name)->SetText(text); }

  std::vector<Started> Runs()
  {
    ComThread_Process::GetInstance().WaitWholeThread();
    mftest::WaitUntil([] { return ComThread_Process::GetInstance().m_deltaThread.handle == 0; });
    std::lock_guard<std::mutex> lock(StartedLock());
    return StartedRuns();
  }

  inline static const UIHWND kOwner = reinterpret_cast<UIHWND>(0x4242);
  mftest::ScratchDir dir_;
  uitest::FakeWindowServices desk_;
  std::unique_ptr<CDuiFrameWnd> main_;
};

}  // namespace wintest
