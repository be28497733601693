// Fixture of the serial layer's tests: a scratch program and current directory, the virtual
// clock, a window sink that records, project settings with AT verbs, and the worker's windows.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "com_thread.h"
#include "config_updater.h"
#include "engine_test_util.h"
#include "kit_test_util.h"
#include "window_sink.h"

namespace mftest {

class RecordingSink : public WindowSink {
 public:
  struct Posted {
    UpdWindow window;
    unsigned message;
    std::string text;
    intptr_t lParam;
    uintptr_t value;  // wParam of the messages that carry no text
  };

  bool Post(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam) override
  {
    Posted p{window, message, "", lParam, wParam};
    if (message == WM_UPD_LOG_TEXT || message == WM_UPD_TOOL_TEXT || message == WM_UPD_STATUS_TEXT) {
      char *text = reinterpret_cast<char *>(wParam);
      p = Posted{window, message, text ? text : "", lParam, 0};
      delete[] text;  // as the window does
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      posted_.push_back(p);
    }
    if (onPost)
      onPost(p);
    return true;
  }
  std::function<void(const Posted &)> onPost;  // called on the posting thread
  intptr_t Send(UpdWindow window, unsigned message, uintptr_t wParam, intptr_t lParam) override
  {
    std::lock_guard<std::mutex> hold(mutex_);
    posted_.push_back(Posted{window, message, "", lParam, wParam});
    return 0;
  }
  void MessageBox(const CStringW &text) override
  {
    std::lock_guard<std::mutex> hold(mutex_);
    boxes_.push_back(text);
  }
  std::vector<Posted> posted()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return posted_;
  }
  std::vector<std::string> texts()
  {
    std::vector<std::string> t;
    for (const Posted &p : posted())
      t.push_back(p.text);
    return t;
  }
  std::vector<std::wstring> boxes()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return boxes_;
  }
  void Clear()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    posted_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Posted> posted_;
  std::vector<std::wstring> boxes_;
};

class SerialTest : public EngineTest {
 protected:
  SerialTest() : oldCwd_(std::filesystem::current_path())
  {
    std::filesystem::current_path(dir_.path());
    SetWindowSink(&sink_);
    kit::EnsureThreadQueue();
    UseModule("Common");
    worker_.m_wholeThread.window = kWholeWindow;
    worker_.m_deltaThread.window = kDeltaWindow;
  }
  ~SerialTest() override
  {
    DrainKitMessages();
    SetWindowSink(nullptr);
    UnsetEnv("MODFLASH_DEVICES");
    std::filesystem::current_path(oldCwd_);
  }

  // Settings with the AT verbs (some written in lower case) and the given MODULE.
  void UseModule(const std::string &module, const std::string &syscmd = "AT+SYSCMD")
  {
    WriteBytes(dir_.path() / "settings.ini",
               "[PROJECT_TYPE]\nMODULE=" + module +
                   "\n[MARK_TYPE]\nCGMM=at+cgmm\nCGMR=AT+CGMR\n[SYS_TYPE]\nSYSCMD=" + syscmd +
                   "\n[NV_TYPE]\nGTSN=at+gtsn\nCFSN=AT+CFSN\nCGSN=at+cgsn\n");
    CConfigUpdater::GetInstance().LoadFromFile(dir_.file("settings.ini"));
  }

  std::string WholeLog() { return ReadText(dir_.path() / "WholePKUpdate.log"); }
  // What the whole-package log gained since before, a WholeLog() read earlier.
  std::string WholeLogSince(const std::string &before)
  {
    const std::string now = WholeLog();
    if (now == "<missing>")
      return "";
    return before == "<missing>" ? now : now.substr(std::min(before.size(), now.size()));
  }

  static char *NewCommand(const std::string &text)
  {
    char *b = new char[text.size() + 1]();
    std::copy(text.begin(), text.end(), b);
    return b;
  }

  UpdWindow const kWholeWindow = reinterpret_cast<UpdWindow>(0x10);
  UpdWindow const kDeltaWindow = reinterpret_cast<UpdWindow>(0x20);
  std::filesystem::path oldCwd_;
  RecordingSink sink_;
  ComThread_Process worker_;
};

}  // namespace mftest
