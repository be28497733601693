#ifndef _WIN32
#include <chrono>
#include <functional>
#include <thread>

#include "foat_update.h"
#include "module_sim.h"
#include "serial_test_util.h"

namespace {

using mftest::Scenario;

const std::string kAt = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002";

struct Reboot {
  int goneAfter = 8000;   // ms after the start command; -1 never
  int backAfter = 30000;  // -1 never
  const wchar_t *arrival = L"COM7";  // what the host reports arriving then (nullptr: nothing)
};

class FoatTest : public mftest::SerialTest {
 protected:
  FoatTest() : use_(clock_)
  {
    mftest::WriteBytes(dir_.path() / "settings.ini",
                       "[PROJECT_TYPE]\nMODULE=Common\n[MARK_TYPE]\nCGMR=AT+CGMR\nGTUDSET=at+gtudset\nGTUD=AT+GTUD\n"
                       "GTUDCHECK=AT+GTUDCHECK\nGTDELTA=at+gtdelta\n");
    CConfigUpdater::GetInstance().LoadFromFile(dir_.file("settings.ini"));
    g_PortKind = 1;
    Devices(true);
    worker_.m_nDeltaPort = 7;
    worker_.m_deltaThread.threadId = kit::CurrentThreadId();
  }
  ~FoatTest() override { g_PortKind = 0; }

  void Devices(bool present)
  {
    mftest::WriteBytes(dir_.path() / "devices.txt", present ? kAt + "\tVantrel USB AT Port (COM7)\t\n" : "");
    mftest::SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  }

  void Package(size_t size)
  {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>((i * 31) ^ (i >> 9));
    package_ = bytes;
    mftest::WriteBytes(dir_.path() / "delta.zip", bytes);
    std::string path = (dir_.path() / "delta.zip").string();
    std::snprintf(worker_.m_szDeltaFile, sizeof worker_.m_szDeltaFile, "%s", path.c_str());
  }

  // Runs the flow on this thread against a pty module; the ports vanish and return as told.
  void Run(Scenario s, Reboot r = Reboot())
  {
    mftest::PtyModule module(dir_.path(), 7, s);
    worker_.m_deltaThread.window = kDeltaWindow;
    worker_.m_deltaThread.threadId = kit::CurrentThreadId();
    clock_.settled = [&] { return module.Idle(); };
    clock_.port = &worker_.m_port;
    uint32_t startedAt = 0;
    bool gone = false, back = false;
    clock_.onSleep = [&](uint32_t now) {
      if (!startedAt && module.sim().Delta().started > 0)
        startedAt = now;
      if (!startedAt)
        return;
      if (!gone && r.goneAfter >= 0 && now - startedAt >= static_cast<uint32_t>(r.goneAfter)) {
        gone = true;
        Devices(false);
      }
      if (gone && !back && r.backAfter >= 0 && now - startedAt >= static_cast<uint32_t>(r.backAfter)) {
        back = true;
        Devices(true);
        if (r.arrival)
          worker_.PushArrivedPort(ArrivedPort{0, r.arrival}, 0);
      }
    };
    FoatUpdate(&worker_);
    clock_.settled = nullptr;
    clock_.port = nullptr;
    clock_.onSleep = nullptr;
    sim_ = module.sim().Delta();
    lines_ = module.sim().Lines();
  }

  std::vector<unsigned> Messages(unsigned which)
  {
    std::vector<unsigned> v;
    for (const auto &p : sink_.posted())
      if (p.message == which)
        v.push_back(static_cast<unsigned>(p.value));
    return v;
  }
  bool Said(const std::string &text)
  {
    for (const auto &t : sink_.texts())
      if (t == text)
        return true;
    return false;
  }
  size_t Ends() { return Messages(WM_UPD_SUCCEED).size() + Messages(WM_UPD_FAILED).size(); }

  mftest::FlowClock clock_;
  mfplat::ScopedClock use_;
  std::string package_;
  mftest::DeltaState sim_;
  std::vector<std::string> lines_;
};

Scenario Updating()
{
  Scenario s;
  s.versionAfter = "ZR501GLV01A02T02";
  return s;
}

TEST_F(FoatTest, PackagesReachTheModuleWithTheirProgress)
{
  struct Case {
    size_t size;
    std::vector<unsigned> progress;
  } cases[] = {
      {1000000, {40, 80, 81, 82, 100}},
      {523264, {40, 41, 42, 100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    sink_.Clear();
    Package(c.size);
    Run(Updating());
    EXPECT_EQ(Messages(WM_UPD_PROGRESS), c.progress);
    EXPECT_EQ(Messages(WM_UPD_SUCCEED).size(), 1u);
    EXPECT_EQ(Ends(), 1u);
    EXPECT_TRUE(sim_.image == package_);
    EXPECT_EQ(sim_.started, 1);
    EXPECT_EQ(worker_.m_deltaThread.handle, 0u);
    EXPECT_TRUE(Said("Device reboot succeeded !"));
    EXPECT_TRUE(Said("[Foat Info]---> Step 11: Before=[\"ZR501GLV01A02T01\"], After=[\"ZR501GLV01A02T02\"]"));
  }
  EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "AT+GTUDSET=523264"), 1);
}

TEST_F(FoatTest, EmptyOrMissingPackageFailsAtTheDigest)
{
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing);
    sink_.Clear();
    Package(0);
    if (missing)
      std::filesystem::remove(dir_.path() / "delta.zip");
    Run(Updating());
    EXPECT_TRUE(Messages(WM_UPD_PROGRESS).empty());
    EXPECT_EQ(Messages(WM_UPD_FAILED).size(), 1u);
    EXPECT_EQ(Ends(), 1u);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "AT+GTUDSET=0"), 1);
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), "AT+GTUDCHECK=");
    EXPECT_EQ(sim_.started, 0);
  }
}

TEST_F(FoatTest, StartCommandRetriedAfterReconnect)
{
  Package(1000);
  Scenario s = Updating();
  s.deltaStartFails = 1;
  Run(s);
  EXPECT_EQ(Messages(WM_UPD_SUCCEED).size(), 1u);
  EXPECT_EQ(Ends(), 1u);
  for (const char *t : {"[Foat Info]---> Step 7-1: Send first delta fail! Disconnect COM port to retry!!!",
                        "[Foat Info]---> Step 7-2: Please wait 3(s)...", "[Foat Info]---> Step 7-3: Prepare to re-connect COM port!!!",
                        "[Foat Info]---> Step 7-4: Check module is or not ready...",
                        "[Foat Info]---> Step 7-5: Get and check delta informations, times(2)......"})
    EXPECT_TRUE(Said(t)) << t;

  sink_.Clear();  // three refusals: one failure message at the end
  s.deltaStartFails = 3;
  Run(s);
  EXPECT_EQ(Messages(WM_UPD_FAILED).size(), 1u);
  EXPECT_EQ(Ends(), 1u);
  EXPECT_TRUE(Said("[Foat Info]---> Step 7-6: Re-Check delta informations fail, try times(3), fail times(3)......"));
}

TEST_F(FoatTest, PortsThatStayOrNeverReturn)
{
  struct Case {
    const char *name;
    Reboot reboot;
    const char *said;
  } cases[] = {
      {"stays", {-1, -1, nullptr}, "Overtime! Please Retry!"},
      {"never returns", {8000, -1, nullptr}, "Device reboot overtime! Update failed !"},
  };
  Package(1000);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sink_.Clear();
    Devices(true);
    uint32_t start = clock_.TickCount();
    Run(Updating(), c.reboot);
    EXPECT_TRUE(Said(c.said));
    EXPECT_EQ(Messages(WM_UPD_FAILED).size(), 1u);
    EXPECT_EQ(Ends(), 1u);
    EXPECT_GT(clock_.TickCount() - start, std::string(c.name) == "stays" ? 70000u : 360000u);
  }
}

TEST_F(FoatTest, ArrivalCheckAndItsFallback)
{
  Package(1000);
  // Back as COM7 while only another port is reported arriving: taken in the fifth such pass.
  Run(Updating(), Reboot{8000, 30000, L"COM12"});
  EXPECT_EQ(Messages(WM_UPD_SUCCEED).size(), 1u);
  auto texts = sink_.texts();
  auto back = std::find(texts.begin(), texts.end(), "Device reboot succeeded !");
  ASSERT_NE(back, texts.end());
  // The passes before: those with the port absent, then four with it present.
  int waits = static_cast<int>(std::count_if(texts.begin(), back, [](const std::string &t) {
    return t.rfind("Waiting device reboot.", 0) == 0;
  }));
  sink_.Clear();
  Devices(true);
  Run(Updating(), Reboot{8000, 30000, L"COM7"});
  texts = sink_.texts();
  back = std::find(texts.begin(), texts.end(), "Device reboot succeeded !");
  ASSERT_NE(back, texts.end());
  int direct = static_cast<int>(std::count_if(texts.begin(), back, [](const std::string &t) {
    return t.rfind("Waiting device reboot.", 0) == 0;
  }));
  EXPECT_EQ(waits - direct, 4);
}

TEST_F(FoatTest, VersionMustChange)
{
  Package(1000);
  struct Case {
    const char *after;
    const char *refusal;  // the module's answer to the version query once it is back
    unsigned succeeded;
    const char *notice = "";  // sent in front of every version answer
    bool noticeOnceStarted = true;
  } cases[] = {
      {"", "", 0},
      {"zr501glv01a02t01", "", 1},
      {"", "+CME ERROR: operation not allowed", 0},  // an error's text is no new version
      // A notice beside the version is no version, after the restart or before the transfer.
      {"", "", 0, "+CMTI: \"SM\",3"},
      {"", "", 0, "SMS DONE"},
      {"ZR501GLV01A02T02", "", 1, "+CMTI: \"SM\",3", false},
      // Nor is the text of a message that comes then.
      {"", "", 0, "+CMT: \"+15551234567\",,\"26/12/14,23:00:00+00\"\r\n\"Call me back\""},
      {"ZR501GLV01A02T02", "", 1, "+CMT: \"+15551234567\",,\"26/12/14,23:00:00+00\"\r\n\"Call me back\"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after + std::string(c.refusal) + c.notice);
    sink_.Clear();
    Devices(true);
    Scenario s;
    s.versionAfter = c.after;
    s.ati8Refusal = c.refusal;
    s.ati8RefusedOnceStarted = true;
    s.ati8Notice = c.notice;
    s.ati8NoticeOnceStarted = c.noticeOnceStarted;
    Run(s);
    EXPECT_EQ(Messages(WM_UPD_SUCCEED).size(), c.succeeded);
    EXPECT_EQ(Ends(), 1u);
    EXPECT_EQ(*c.refusal != 0, Said("[Foat Info]---> Step 11-2: Retry get version failed, please check module!!!"));
    if (!*c.refusal) {
      EXPECT_TRUE(Said("[Foat Info]---> Step 11: Before=[\"ZR501GLV01A02T01\"], After=[\"" +
                       std::string(*c.after ? c.after : "ZR501GLV01A02T01") + "\"]"));
    }
  }
}

// A message that comes between the version and the OK once the module is back leaves two lines
// of the version's shape: neither is taken for the new version, and the run ends as it does when
// the answer holds none.
TEST_F(FoatTest, TwoVersionLikeLinesAfterTheRestartReadNoVersion)
{
  Package(1000);
  Scenario message;
  message.ati8Notice = "+CMT: \"+15551234567\",,\"26/12/14,23:00:00+00\"\r\nHi\r\n\"Call me back\"";
  message.ati8NoticeOnceStarted = true;
  message.ati8NoticeAfterVersion = true;
  Scenario none;
  none.ati8Refusal = "+CME ERROR: operation not allowed";
  none.ati8RefusedOnceStarted = true;
  std::vector<std::string> steps[2];  // the run's own lines, without the module's answers
  for (int i : {0, 1}) {
    sink_.Clear();
    Devices(true);
    Run(i == 0 ? message : none);
    for (const std::string &t : sink_.texts())
      if (t.rfind("[Foat Info]", 0) == 0)
        steps[i].push_back(t);
    EXPECT_EQ(Messages(WM_UPD_SUCCEED).size(), 0u);
    EXPECT_EQ(Messages(WM_UPD_FAILED).size(), 1u);
  }
  EXPECT_EQ(steps[0], steps[1]);
}

// A module that does not tell its version before the transfer could come back unchanged and
// pass for updated: the run stops before anything is sent, when the module is silent and when
// it answers with an error.
TEST_F(FoatTest, UnreadVersionBeforeStopsTheRunBeforeTheTransfer)
{
  Package(1000);
  Scenario late;
  late.ati8Late = true;  // and no new version once started
  Scenario refusing;
  refusing.ati8Refusal = "+CME ERROR: operation not allowed";
  for (const Scenario &s : {late, refusing}) {
    SCOPED_TRACE(s.ati8Refusal);
    sink_.Clear();
    Run(s);
    const std::string stopped =
        "[Foat Info]---> Step 3-1: Get module current FW version failed, update stopped, please check module!!!";
    EXPECT_TRUE(Said(stopped));
    EXPECT_EQ(Messages(WM_UPD_FAILED).size(), 1u);
    EXPECT_EQ(Ends(), 1u);
    EXPECT_EQ(sim_.announced, -1);
    EXPECT_EQ(sim_.started, 0);
    EXPECT_EQ(worker_.m_deltaThread.handle, 0u);
  }
}

TEST_F(FoatTest, RefusedHeaderSendsNoPacketBytes)
{
  Package(1000000);
  Scenario s = Updating();
  s.refuseHeader = 1;
  Run(s);
  EXPECT_EQ(Messages(WM_UPD_PROGRESS), std::vector<unsigned>{40});
  EXPECT_EQ(Messages(WM_UPD_FAILED).size(), 1u);
  EXPECT_EQ(Ends(), 1u);
  // Nothing after the refused header: its bytes never came as command lines.
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back().rfind("AT+GTUD=476736,", 0), 0u);
  EXPECT_EQ(sim_.image.size(), 523264u);
}

}  // namespace
#endif
