// A simulated module for the tests: it answers the AT commands the updater sends, from a
// scenario, as the module-side daemon does (command lines end at CR, LF is ignored; the key
// before "=" is upper-cased without blanks, the parameters keep their case). It runs on the
// master side of a pty, or behind SimPort, which answers at once on the writing thread.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit_test_util.h"
#include "serial_port.h"
#include "thread_msg.h"

namespace mftest {

struct Scenario {
  std::string version = "ZR501GLV01A02T01";
  std::string model = "ZR501-A";
  std::string sn;      // empty: read answers ERROR
  std::string imei;
  bool unlocked = false;  // +GTSN writes allowed
  bool silent = false;    // answers nothing at all
  bool ati8Only = false;  // answers ATI8 and nothing else
};

class ModuleSim {
 public:
  explicit ModuleSim(Scenario s = Scenario()) : s_(std::move(s)) {}

  // Feeds received bytes; returns the answers of the complete lines among them.
  std::string Feed(const std::string &bytes)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    received_ += bytes;
    std::string out;
    for (char c : bytes) {
      if (c == '\n')
        continue;
      if (c != '\r') {
        line_ += c;
        continue;
      }
      lines_.push_back(line_);
      if (!s_.silent && !line_.empty())
        out += Answer(line_);
      line_.clear();
    }
    return out;
  }

  std::string Received()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
  }
  std::vector<std::string> Lines()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }
  Scenario State()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return s_;
  }
  std::map<int, std::string> NvItems()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return nv_;
  }

  static std::string Ok(const std::string &info = "") { return (info.empty() ? "" : "\r\n" + info + "\r\n") + "\r\nOK\r\n"; }
  static std::string Error() { return "\r\nERROR\r\n"; }

 private:
  static std::string Q(const std::string &v) { return "\"" + v + "\""; }

  std::string Answer(const std::string &line)
  {
    size_t eq = line.find('=');
    std::string key;
    for (char c : line.substr(0, eq))
      if (c != ' ' && c != '\t')
        key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::string arg = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (key == "ATI8")
      return Ok(Q(s_.version));
    if (s_.ati8Only)
      return "";
    if (key == "AT+CGMR?")
      return Ok("+CGMR: " + Q(s_.version));
    if (key == "AT+CGMM?")
      return Ok("+CGMM: " + Q(s_.model) + "," + Q(s_.model.substr(0, s_.model.find('-'))));
    if (key == "AT+CFSN?")
      return s_.sn.empty() ? Error() : Ok("+CFSN: " + Q(s_.sn));
    if (key == "AT+CGSN?")
      return s_.imei.empty() ? Error() : Ok("+CGSN: " + Q(s_.imei));
    if (key == "AT+GTSN" && (arg == "0,5" || arg == "0,7")) {
      const std::string &v = arg == "0,5" ? s_.sn : s_.imei;
      return v.empty() ? Error() : Ok("+GTSN: " + Q(v));
    }
    if (key == "AT+GTSN" && (arg.rfind("1,5,", 0) == 0 || arg.rfind("1,7,", 0) == 0)) {
      std::string v = Unquote(arg.substr(4));
      bool sn = arg[2] == '5';
      if (!s_.unlocked || (sn ? v.size() > 10 : v.size() != 15))
        return Error();
      (sn ? s_.sn : s_.imei) = v;
      return Ok();
    }
    if (key == "AT+NVRW" && arg.rfind("1,", 0) == 0) {
      size_t comma = arg.find(',', 2);
      std::string hex = comma == std::string::npos ? "" : Unquote(arg.substr(comma + 1));
      if (hex.empty() || hex.size() % 2 || hex.size() > 256 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return Error();
      nv_[std::stoi(arg.substr(2, comma - 2))] = hex;
      return Ok();
    }
    if (key == "AT+SYSCMD")
      return Ok();
    return Error();
  }

  static std::string Unquote(const std::string &v)
  {
    std::string out;
    for (char c : v)
      if (c != '"')
        out += c;
    return out;
  }

  std::mutex mutex_;
  Scenario s_;
  std::string line_, received_;
  std::vector<std::string> lines_;
  std::map<int, std::string> nv_;
};

// A kit port that hands every write to the simulator and posts its answer to the writing
// thread as one chunk at once: exchanges on the virtual clock.
class SimPort : public CSerialPort {
 public:
  explicit SimPort(ModuleSim &sim) : sim_(sim) { kit::EnsureThreadQueue(); }
  void WriteToPort(const char *data, int length) override
  {
    if (closed_)
      return;
    std::string answer = sim_.Feed(std::string(data, static_cast<size_t>(length)));
    if (!answer.empty())
      PostChunk(answer);
  }
  void ClosePort() override { closed_ = true; }
  bool closed() const { return closed_; }

  static void PostChunk(const std::string &bytes)
  {
    PostReceivedChunk(kit::CurrentThreadId(), 7, bytes.data(), static_cast<int>(bytes.size()));
  }
  static void PostError() { kit::PostThreadMsg(kit::CurrentThreadId(), WM_COMM_ERR_DETECTED, 5, 0); }

 private:
  ModuleSim &sim_;
  bool closed_ = false;
};

// A port that takes writes and answers each with the chunks queued for it ("" stands for a port
// error).
class ScriptPort : public CSerialPort {
 public:
  ScriptPort() { kit::EnsureThreadQueue(); }
  void WriteToPort(const char *data, int length) override
  {
    written += std::string(data, static_cast<size_t>(length));
    for (const std::string &c : next)
      c.empty() ? SimPort::PostError() : SimPort::PostChunk(c);
    next.clear();
  }
  void ClosePort() override { ++closes; }
  std::string written;
  std::vector<std::string> next;
  int closes = 0;
};

#ifndef _WIN32
// The simulator on the master side of a pty linked as COM<n>. An answer can be cut at chosen
// byte offsets: each piece is sent once the port has read all before it, so each arrives as a
// chunk of its own.
class PtyModule {
 public:
  PtyModule(const std::filesystem::path &dir, int n, Scenario s = Scenario()) : pty_(dir, n), sim_(std::move(s))
  {
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyModule()
  {
    stop_ = true;
    thread_.join();
  }

  ModuleSim &sim() { return sim_; }
  PtyPair &pty() { return pty_; }
  void SplitAnswersAt(std::vector<size_t> offsets) { split_ = std::move(offsets); }

 private:
  void Run()
  {
    char buf[4096];
    while (!stop_) {
      pollfd p{pty_.master(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0)
        continue;
      ssize_t n = read(pty_.master(), buf, sizeof buf);
      if (n <= 0)
        continue;
      std::string answer = sim_.Feed(std::string(buf, static_cast<size_t>(n)));
      size_t from = 0;
      for (size_t cut : split_) {
        if (cut <= from || cut >= answer.size())
          continue;
        pty_.Send(answer.substr(from, cut - from));
        WaitUntil([&] { return stop_ || pty_.Unread() == 0; });
        from = cut;
      }
      if (from < answer.size())
        pty_.Send(answer.substr(from));
    }
  }

  PtyPair pty_;
  ModuleSim sim_;
  std::vector<size_t> split_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
#endif

}  // namespace mftest
