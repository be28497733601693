// A simulated module for the tests: it answers the AT commands the updater sends, from a
// scenario, as the module-side daemon does (command lines end at CR, LF is ignored; the key
// before "=" is upper-cased without blanks, the parameters keep their case). It runs on the
// master side of a pty, or behind SimPort, which answers at once on the writing thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "delta_commands.h"
#include "kit_test_util.h"
#include "platform_clock.h"
#include "qmsl.h"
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
  bool ati8Late = false;  // leaves ATI8 unanswered until a delta was started
  std::string ati8Refusal;       // answers ATI8 with this line alone, no version and no OK,
  bool ati8RefusedOnceStarted = false;  // from the start, or once a delta was started
  std::string ati8Notice;               // a notice line sent in front of the ATI8 answer,
  bool ati8NoticeOnceStarted = false;   // from the start, or once a delta was started
  bool ati8NoticeAfterVersion = false;  // between the version and the OK instead
  int deltaStartFails = 0;   // start commands answered ERROR before one is taken
  std::string versionAfter;  // the version once a delta was started (empty: unchanged)
  long long refuseHeader = -1;  // the packet index whose header is answered ERROR
};

// The delta download as the module keeps it: announced size, the packet being received, the
// file image and its digest.
struct DeltaState {
  long long announced = -1;  // -1: no announcement yet
  std::string image;
  std::string digest;        // 32 hex digits once asked after the last packet arrived
  size_t packetLength = 0;
  uint32_t packetCrc = 0;
  std::string packet;        // bytes of the packet in data mode
  bool dataMode = false;
  bool skipLf = false;       // the LF closing the header line is not packet data
  int started = 0;           // start commands taken
  bool complete = false;     // the last packet arrived: the image is digested when first asked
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
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (d_.dataMode && !d_.skipLf) {
        size_t take = std::min(bytes.size() - i, d_.packetLength - d_.packet.size());
        d_.packet.append(bytes, i, take);
        i += take - 1;
        if (d_.packet.size() == d_.packetLength)
          out += EndPacket();
        continue;
      }
      if (d_.dataMode) {
        if (d_.skipLf && c == '\n' && d_.packet.empty()) {
          d_.skipLf = false;
          continue;
        }
        d_.skipLf = false;
        d_.packet += c;
        if (d_.packet.size() == d_.packetLength)
          out += EndPacket();
        continue;
      }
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
  // What a restart or a download changes in the module.
  void Change(const std::function<void(Scenario &)> &edit)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    edit(s_);
  }
  DeltaState Delta()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return d_;
  }
  // Idle: no command line or packet half received (a packet not yet begun waits on the sender).
  bool Idle()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return line_.empty() && !(d_.dataMode && !d_.packet.empty());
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
    if (key == "ATI8" && !s_.ati8Refusal.empty() && (!s_.ati8RefusedOnceStarted || d_.started > 0))
      return "\r\n" + s_.ati8Refusal + "\r\n";
    if (key == "ATI8" && s_.ati8Late && d_.started == 0)
      return "";
    if (key == "ATI8") {
      const bool notice = !s_.ati8Notice.empty() && (!s_.ati8NoticeOnceStarted || d_.started > 0);
      if (notice && s_.ati8NoticeAfterVersion)
        return "\r\n" + Q(s_.version) + "\r\n" + Ok(s_.ati8Notice);
      return (notice ? "\r\n" + s_.ati8Notice + "\r\n" : "") + Ok(Q(s_.version));
    }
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
    if (key == "AT+SYSCMD")  // a restart order goes unanswered: the module is gone at once
      return arg.find("sys_reboot") == std::string::npos ? Ok() : "";
    if (key == "AT+GTUDSET" || key == "AT+GTUD" || key == "AT+GTUDCHECK" || key == "AT+GTDELTA")
      return Delta(key, arg);
    return Error();
  }

  std::string Delta(const std::string &key, const std::string &arg)
  {
    if (key == "AT+GTUDSET") {
      d_ = DeltaState{-1, "", "", 0, 0, "", false, false, d_.started};
      d_.announced = std::stoll(arg);
      return Ok("+GTUDSET: " + arg);
    }
    if (key == "AT+GTUD") {
      long long len = 0, crc = 0, index = 0;
      if (std::sscanf(arg.c_str(), "%lld,%lld,%lld", &len, &crc, &index) != 3 || len < 0)
        return Error();
      if (index == s_.refuseHeader)
        return Error();  // no prompt: the packet's bytes would be read as command lines
      d_.packetLength = static_cast<size_t>(len);
      d_.packetCrc = static_cast<uint32_t>(crc);
      d_.packet.clear();
      if (len == 0)
        return "\r\n> " + EndPacket();
      d_.dataMode = true;
      d_.skipLf = true;
      return "\r\n> ";
    }
    if (key == "AT+GTUDCHECK") {
      std::string want = Unquote(arg);
      for (char &c : want)
        if (c >= 'B' && c <= 'Z')
          c = static_cast<char>(c + 32);
      // Digested when asked, so the last packet's answer does not wait on the whole image.
      if (d_.complete && d_.digest.empty()) {
        Md5 md5;
        md5.Update(d_.image.data(), d_.image.size());
        uint8_t digest[16];
        md5.Final(digest);
        char hex[33] = {};
        for (int i = 0; i < 16; ++i)
          std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        d_.digest = hex;
      }
      return want.size() == 32 && !d_.digest.empty() && want == d_.digest ? Ok() : Error();
    }
    if (s_.deltaStartFails > 0) {
      --s_.deltaStartFails;
      return Error();
    }
    ++d_.started;
    if (!s_.versionAfter.empty())
      s_.version = s_.versionAfter;
    return Ok();
  }

  std::string EndPacket()
  {
    d_.dataMode = false;
    if (Crc32Update(d_.packet.data(), d_.packet.size(), 0) != d_.packetCrc || d_.announced < 0)
      return Error();
    d_.image += d_.packet;
    if (static_cast<long long>(d_.image.size()) > d_.announced)
      return Error();
    d_.complete = static_cast<long long>(d_.image.size()) == d_.announced;
    return Ok();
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
  DeltaState d_;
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
// A simulator on the master side of a pty linked as COM<n>: its thread hands it what the port
// wrote. Derived classes start the thread once built and stop it before they go.
class PtyPeer {
 public:
  PtyPeer(const std::filesystem::path &dir, int n) : pty_(dir, n) {}
  virtual ~PtyPeer() = default;
  PtyPeer(const PtyPeer &) = delete;
  PtyPeer &operator=(const PtyPeer &) = delete;

  PtyPair &pty() { return pty_; }

 protected:
  void Start() { thread_ = std::thread([this] { Run(); }); }
  void Stop()
  {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  // Nothing being handled and nothing unread on this side: what the port wrote was taken and
  // answered.
  bool PtyAnswered()
  {
    pollfd p{pty_.master(), POLLIN, 0};
    poll(&p, 1, 0);  // bytes still in flight through the pty count as unread (see Unread)
    int pending = 0;
    ioctl(pty_.master(), FIONREAD, &pending);
    return !busy_ && pending == 0;
  }
  // Answered, and the answers read by the port.
  bool PtyIdle() { return PtyAnswered() && pty_.Unread() == 0; }
  virtual void Received(const std::string &bytes) = 0;

  std::atomic<bool> stop_{false};

 private:
  void Run()
  {
    std::vector<char> buf(65536);
    while (!stop_) {
      pollfd p{pty_.master(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0)
        continue;
      busy_ = true;
      ssize_t n = read(pty_.master(), buf.data(), buf.size());
      if (n > 0)
        Received(std::string(buf.data(), static_cast<size_t>(n)));
      busy_ = false;
    }
  }

  PtyPair pty_;
  std::atomic<bool> busy_{false};
  std::thread thread_;
};

// The module's AT port on a pty. An answer can be cut at chosen byte offsets: each piece is sent
// once the port has read all before it, so each arrives as a chunk of its own.
class PtyModule : public PtyPeer {
 public:
  PtyModule(const std::filesystem::path &dir, int n, Scenario s = Scenario()) : PtyPeer(dir, n), sim_(std::move(s))
  {
    Start();
  }
  ~PtyModule() override { Stop(); }

  ModuleSim &sim() { return sim_; }
  void SplitAnswersAt(std::vector<size_t> offsets) { split_ = std::move(offsets); }
  bool Idle() { return PtyIdle() && sim_.Idle(); }
  // For a reader that reads the port itself (the direct connection), which cannot read while the
  // clock waits: the answers only need to be on their way.
  bool Answered() { return PtyAnswered() && sim_.Idle(); }

 private:
  void Received(const std::string &bytes) override
  {
    std::string answer = sim_.Feed(bytes);
    size_t from = 0;
    for (size_t cut : split_) {
      if (cut <= from || cut >= answer.size())
        continue;
      pty().Send(answer.substr(from, cut - from));
      WaitUntil([&] { return stop_ || pty().Unread() == 0; });
      from = cut;
    }
    if (from < answer.size())
      pty().Send(answer.substr(from));
  }

  ModuleSim sim_;
  std::vector<size_t> split_;
};

// The module's diagnostics port on a pty, speaking the diagnostic protocol (diag_packet.h): it
// answers the version request, keeps NV items of up to 128 bytes (an item never set reads as
// zeros), fails the chosen reads, refuses what it does not know, and notes the request that
// restarts the module on its download port (it answers nothing to that one).
class DiagSim : public PtyPeer {
 public:
  DiagSim(const std::filesystem::path &dir, int n) : PtyPeer(dir, n) { Start(); }
  ~DiagSim() override { Stop(); }

  void SetItems(std::map<int, std::string> items)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    items_ = std::move(items);
  }
  std::map<int, std::string> Items()  // an item written over the port holds its 128 bytes
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return items_;
  }
  // How each chosen read fails: the status of its answer (diag::kNvNotActive: not set), or one of
  // these.
  static constexpr int kNoAnswer = -1, kRefused = -2;
  void FailReads(std::map<int, int> how)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    failRead_ = std::move(how);
  }
  void FailWrites(std::set<int> ids)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    failWrite_ = std::move(ids);
  }
  // Called on the simulator's thread as each item read arrives, before it is answered.
  void OnRead(std::function<void(int item)> hook)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    onRead_ = std::move(hook);
  }
  // Called on the simulator's thread as each item write has been taken, before it is answered.
  void OnWrite(std::function<void(int item)> hook)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    onWrite_ = std::move(hook);
  }
  std::vector<int> Writes()  // items written, in order
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return writes_;
  }
  bool Switched()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return switched_;
  }
  bool Idle() { return PtyIdle(); }

  // What a version request gets: the version packet of a module (build dates and times, its
  // software folder, then revision bytes).
  static std::string VersionAnswer()
  {
    return std::string(1, '\0') + "Jan 05 202609:30:00Jan 05 202609:30:00vantrel " + std::string(8, '\0');
  }

 private:
  void Received(const std::string &bytes) override
  {
    buffer_ += bytes;
    std::string packet;
    while (diag::Unframe(buffer_, packet)) {
      std::string answer = packet.empty() ? "" : Answer(packet);
      if (!answer.empty())
        pty().Send(diag::Frame(answer));
    }
  }
  std::string Answer(const std::string &req)
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (req == std::string(1, static_cast<char>(diag::kVersion)))
      return VersionAnswer();
    if (req == std::string("\x4B\x65\x01\x00", 4)) {
      switched_ = true;
      return "";
    }
    diag::NvPacket p;
    if (!diag::ParseNvPacket(req, p))
      return "\x13" + req;  // a command it does not take
    if (p.command == diag::kNvRead) {
      if (onRead_)
        onRead_(p.item);
      auto item = items_.find(p.item);
      auto fail = failRead_.find(p.item);
      if (fail != failRead_.end() && fail->second == kNoAnswer)
        return "";
      if (fail != failRead_.end() && fail->second == kRefused)
        return "\x14" + req;  // bad parameters
      p.status = fail != failRead_.end() ? static_cast<uint16_t>(fail->second) : 0;
      p.data = p.status || item == items_.end() ? std::string() : item->second;
      return diag::BuildNvPacket(p);
    }
    if (failWrite_.count(p.item)) {
      p.status = 4;  // a failed write
      return diag::BuildNvPacket(p);
    }
    writes_.push_back(p.item);
    items_[p.item] = p.data;
    if (onWrite_)
      onWrite_(p.item);
    return diag::BuildNvPacket(p);
  }

  std::string buffer_;  // bytes of a frame not yet ended
  std::mutex mutex_;
  std::map<int, std::string> items_;
  std::map<int, int> failRead_;
  std::set<int> failWrite_;
  std::function<void(int)> onRead_, onWrite_;
  std::vector<int> writes_;
  bool switched_ = false;
};

#endif

// The virtual clock of a flow against pty simulators: before time moves on, the port has written
// what it was given, the simulators have taken it and answered, and their answers have been read
// and posted by the port's monitor; so a write or an answer still on its way is never overtaken by
// a virtual time-out, however slowly the machine runs. Each stage is looked at in the order the
// bytes pass through them, so none slips past behind the look.
class FlowClock : public mfplat::VirtualClock {
 public:
  void Sleep(uint32_t ms) override
  {
    if (settled) {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      auto quiet = [this] {
        return (!port || port->UnsentBytes() == 0) && settled() && SerialPortPeek::ReadsInHand() == 0;
      };
      bool done;
      while (!(done = quiet()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      // A wait that runs out proves nothing and costs a minute: the test's idea of settled is wrong.
      if (!done)
        ADD_FAILURE() << "the simulators did not settle within 60 s, at " << TickCount() << " ms";
    }
    Advance(ms);
    if (onSleep)
      onSleep(TickCount());
  }
  std::function<bool()> settled;  // true when the simulators have nothing half done
  const CSerialPort *port = nullptr;
  std::function<void(uint32_t)> onSleep;
};

}  // namespace mftest
