/*
 * Drives the worker's AT procedures against a simulated module reached through SimPort, against
 * fixed answers queued on a ScriptPort, and, off Windows, through a pty and the serial kit. Each
 * test sets the module name and verbs with UseModule. It then checks the exact command bytes sent,
 * the values and results returned and the log lines written. Family lists decide which commands go
 * out, so the cases name modules on both sides of each list.
 */
#include <memory>

#include "module_sim.h"
#include "serial_test_util.h"
#include "pty_flow_test_util.h"
#include "text_convert.h"
#include "update_procedure.h"

namespace {

using mftest::ModuleSim;
using mftest::Scenario;
using mftest::ScriptPort;
using mftest::SimPort;

// Builds on mftest::SerialTest, whose worker_, clock_, UseModule and WholeLog these tests use.
class ProcedureTest : public mftest::SerialTest {
 protected:
  ProcedureTest() { worker_.m_wholeThread.window = nullptr; }  // console mode
};

// A module whose upper-cased name holds a code of the GTSN read list is asked with AT+GTSN=0,5 and
// =0,7, any other with the CFSN and CGSN queries. Each value taken is the first quoted string of
// its answer.
TEST_F(ProcedureTest, SerialNumberAndImeiCommandsByFamily)
{
  struct Case {
    const char *module;
    std::string commands;
  } cases[] = {
      {"zr501-a", "AT+GTSN=0,5\r\nAT+GTSN=0,7\r\n"},  // upper-cased before the search
      {"ZL350", "AT+GTSN=0,5\r\nAT+GTSN=0,7\r\n"},
      {"ZG800", "AT+CFSN?\r\nAT+CGSN?\r\n"},
      {"Common", "AT+CFSN?\r\nAT+CGSN?\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.module);
    UseModule(c.module);
    Scenario s;
    s.sn = "SN0042";
    s.imei = "861234567890123";
    ModuleSim sim(s);
    SimPort port(sim);
    // Filled beforehand so the test shows that Get_SN_IMEI empties both outputs before it asks.
    CStringA sn = "old", imei = "old";
    EXPECT_EQ(worker_.Get_SN_IMEI(0, port, sn, imei), 1);
    EXPECT_EQ(sim.Received(), c.commands);
    EXPECT_EQ(sn, "SN0042");
    EXPECT_EQ(imei, "861234567890123");
  }
  // A bare simulator answers with no quoted value, so both outputs stay empty and the result is
  // -1.
  ModuleSim none;  // neither value can be read
  SimPort port(none);
  CStringA sn = "old", imei = "old";
  EXPECT_EQ(worker_.Get_SN_IMEI(0, port, sn, imei), -1);
  EXPECT_EQ(sn, "");
  EXPECT_EQ(imei, "");
  // A value behind its command name but not in double quotes gives no quoted string, so it is not
  // taken.
  ScriptPort unquoted;
  unquoted.next = {"\r\n+CFSN: SN0042\r\n\r\nOK\r\n"};
  EXPECT_EQ(worker_.Get_SN_IMEI(0, unquoted, sn, imei), -1);
}

// Get_VER and Get_VER_WholePk both send only ATI8 and must read the same line, quotes kept, or
// return -1 with an empty result.
TEST_F(ProcedureTest, VersionModelAndVersionChange)
{
  ScriptPort port;
  // The version is the one line in double quotes with no command name in front before the final
  // OK. Notices the module sends meanwhile are passed over, a message's text too; an error's text,
  // a value behind a command name or an answer cut short is no version. Two such lines read none.
  const char *const v = "\"ZR501GLV01A02T01B02\"";
  // A +CMT header: the version reader passes over the line after it, whatever that line holds.
  const std::string cmt = "+CMT: \"+15551234567\",,\"26/12/14,23:00:00+00\"";
  // In the echoed case "ATI8\r\r\n" splits into ATI8 and one empty line: the first CR is followed
  // by a CR, so it ends a line alone, and the CR LF ends the next. The first -1 case splits into
  // "", v, the +CMT header, Hi, the quoted text, "", OK, "". Hi is skipped as the message's line,
  // so v and the quoted text are two candidates and neither is read.
  const struct {
    std::string answer;
    int result;
    const char *version;
  } answers[] = {
      {std::string(v) + "\r\n\r\nOK\r\n", 1, v},
      {"ATI8\r\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},  // echoed
      {"\r\n+CMTI: \"SM\",3\r\n\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},
      {"\r\n+CREG: 1,\"00C3\",\"0000A1B2\",7\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},
      {"\r\nSMS DONE\r\n\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},
      {"\r\n" + std::string(v) + "\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n", 1, v},
      {"\r\n" + std::string(v) + "\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n", 1, v},
      // A message's or broadcast's text is the line after its notice, in double quotes or not;
      // a status report in text mode is one line, in PDU mode its PDU follows.
      {"\r\n" + cmt + "\r\n\"Call me back\"\r\n" + std::string(v) + "\r\nOK\r\n", 1, v},
      {"\r\n" + std::string(v) + "\r\n" + cmt + "\r\n\"Call me back\"\r\n\r\nOK\r\n", 1, v},
      {"\r\n" + cmt + "\r\n\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},  // an empty text
      {"\r\n+CMT: ,24\r\n0791448720003023240DD0E474D81C0EBB010000111011315214000BE474D81C0EBB5DE3771B\r\n" +
           std::string(v) + "\r\n\r\nOK\r\n",
       1, v},
      {"\r\n+CBM: 12,4371,1,1,1\r\n\"Storm warning\"\r\n\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},
      {"\r\n+CDS: 6,12,\"+15551234567\",145,\"26/12/14,23:00:00+00\",\"26/12/14,23:00:05+00\",0\r\n" +
           std::string(v) + "\r\n\r\nOK\r\n",
       1, v},
      {"\r\n+CDS: 25\r\n07914477790706520006C8\r\n" + std::string(v) + "\r\n\r\nOK\r\n", 1, v},
      {"\r\n" + cmt + "\r\n\"Call me back\"\r\n" + std::string(v) +
           "\r\n+CBM: 12,4371,1,1,1\r\n\"Storm warning\"\r\n\r\nOK\r\n",
       1, v},  // notices around it
      {"\r\n" + std::string(v) + "\r\n+CUSD: 0,\"Your balance: 5.00 EUR\",15\r\n\r\nOK\r\n", 1, v},
      // A line of its shape that no notice announces, a message's second line among them, could
      // be the version as well: neither is taken.
      {"\r\n" + std::string(v) + "\r\n" + cmt + "\r\nHi\r\n\"Call me back\"\r\n\r\nOK\r\n", -1, ""},
      {"\r\n" + std::string(v) + "\r\n" + cmt + "\r\n\r\n\"Call me back\"\r\n\r\nOK\r\n", -1, ""},
      {"\r\n" + std::string(v) + "\r\n\r\n\"SMS READY\"\r\n\r\nOK\r\n", -1, ""},
      {"\r\n" + std::string(v) + "\r\n+CUSD: 0,\"Your balance:\r\n\"5.00 EUR\"\r\n\",15\r\n\r\nOK\r\n", -1, ""},
      {"\r\nOK\r\n", -1, ""},
      {"\r\n" + cmt + "\r\n\"Call me back\"\r\nOK\r\n", -1, ""},
      {"\r\n+CBM: 12,4371,1,1,1\r\n\"Storm warning\"\r\n\r\nOK\r\n", -1, ""},
      {"\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n", -1, ""},
      {"\r\n+CMTI: \"ME\",12\r\n\r\nOK\r\n", -1, ""},
      {"\r\nSMS DONE\r\n\r\nOK\r\n", -1, ""},
      {"\r\n+CGMR: " + std::string(v) + "\r\n\r\nOK\r\n", -1, ""},
      {"\r\nZR501GLV01A02T01B02\r\n\r\nOK\r\n", -1, ""},  // not quoted
      {"\r\n+CME ERROR: operation not allowed\r\n", -1, ""},
      {"\r\n+CME ERROR: operation not allowed\r\n\r\nOK\r\n", -1, ""},
      {"\r\nERROR\r\n", -1, ""},
      {"\r\n" + std::string(v) + "\r\n", -1, ""},  // cut short
      {"\r\n" + std::string(v) + "\r\n+CMTI: \"SM\",3\r\n", -1, ""},
      {"\r\nOK\r\n" + std::string(v) + "\r\n", -1, ""},
  };
  // The answer is queued again before the second call, so both paths read the same bytes. written
  // is cleared so only this round's command is compared.
  for (const auto &a : answers) {
    SCOPED_TRACE(a.answer);
    port.next = {a.answer};
    port.written.clear();
    CStringA version = "old";
    EXPECT_EQ(worker_.Get_VER(1, port, version), a.result);
    EXPECT_EQ(version, a.version);
    EXPECT_EQ(port.written, "ATI8\r\n");
    port.next = {a.answer};  // the whole-package path reads it the same way
    CStringW wide = L"old";
    EXPECT_EQ(worker_.Get_VER_WholePk(0, port, wide), a.result);
    EXPECT_EQ(wide, CStringAToW(a.version));
  }
  // With kind 0 the exchange's line goes to the whole-package log, and the logged time is the 2000
  // ms listen window printed with an s.
  port.next = {"\r\nOK\r\n"};
  CStringW wide = L"old";
  EXPECT_EQ(worker_.Get_VER_WholePk(0, port, wide), -1);
  EXPECT_EQ(wide, L"");
  EXPECT_NE(WholeLog().find("Get_VER(): send = [ATI8\r\n], recv = [\r\nOK\r\n], spend time = [2000]s"),
            std::string::npos);

  // The default simulator answers AT+CGMM with two quoted names, and Get_Modual_Name hands back
  // the whole raw answer, not the names.
  ModuleSim sim;
  SimPort simPort(sim);
  CStringA model;
  EXPECT_EQ(worker_.Get_Modual_Name(1, simPort, model), 1);
  EXPECT_EQ(sim.Received(), "AT+CGMM?\r\n");
  EXPECT_EQ(model, "\r\n+CGMM: \"ZR501-A\",\"ZR501\"\r\n\r\nOK\r\n");
  // An ERROR answer holds no quoted string, so the result is -1 and the model stays empty.
  port.next = {"\r\nERROR\r\n"};
  EXPECT_EQ(worker_.Get_Modual_Name(1, port, model), -1);
  EXPECT_EQ(model, "");
  std::string log = WholeLog();  // these two go to the whole-package log whatever the kind
  EXPECT_NE(log.find("**************************TEST**************************----0"), std::string::npos);
  EXPECT_NE(log.find("**************************TEST**************************----1"), std::string::npos);

  // A version that was not read (empty) never confirms a change.
  const struct {
    const char *before, *after;
    int changed;
  } versions[] = {{"V1", "V2", 1}, {"V1", "V1", -1}, {"v1", "V1", 1}, {"", "V1", -1}, {"V1", "", -1}, {"", "", -1}};
  for (const auto &v : versions)
    EXPECT_EQ(IsVersionChanged(v.before, v.after), v.changed) << "[" << v.before << "] [" << v.after << "]";
}

// Each failed try adds 3 to one counter shared by both stages. Silent with limit 15, ATI8 fails at
// 3, 6, 9, 12 and 15, five sends. The first CGMR failure reaches 18, and since stage 1 never
// looked ready the result is -1. Limit 16 needs a sixth ATI8, reaching 18. When only ATI8 is
// answered, stage 2 starts at 0, CGMR fails five times, and stage 1 makes the result 1.
TEST_F(ProcedureTest, ReadinessTries)
{
  struct Case {
    const char *name;
    Scenario scenario;
    int limit;
    int result;
    int ati8, cgmr;  // commands sent
  } cases[] = {
      {"ready", Scenario(), 60, 1, 1, 1},
      {"silent", [] { Scenario s; s.silent = true; return s; }(), 15, -1, 5, 1},
      {"silent, limit not a multiple of 3", [] { Scenario s; s.silent = true; return s; }(), 16, -1, 6, 1},
      {"stage 1 alone", [] { Scenario s; s.ati8Only = true; return s; }(), 15, 1, 1, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModuleSim sim(c.scenario);
    SimPort port(sim);
    EXPECT_EQ(worker_.IsModuleReady(1, port, c.limit), c.result);
    auto lines = sim.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ATI8"), c.ati8);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AT+CGMR?"), c.cgmr);
  }
}

// With limit 6, ATI8 fails twice (3, then 6) and one CGMR try brings the counter to 9. So the log
// shows 6 and then 9, and the result is -1.
TEST_F(ProcedureTest, ReadinessLogLines)
{
  Scenario s;
  s.silent = true;
  ModuleSim sim(s);
  SimPort port(sim);
  uint32_t start = clock_.TickCount();
  EXPECT_EQ(worker_.IsModuleReady(0, port, 6), -1);
  EXPECT_GE(clock_.TickCount() - start, 3u * 2001u);  // each failed try listens and sleeps
  std::string log = WholeLog();
  EXPECT_NE(log.find("IsModuleReady(): send = [ATI8\r\n], recv = [], try ["), std::string::npos);
  EXPECT_NE(log.find("], spend time = [6]s, limit time = [6]"), std::string::npos);
  EXPECT_NE(log.find("IsModuleReady(): send = [AT+CGMR?\r\n], recv = [], try ["), std::string::npos);
  EXPECT_NE(log.find("], spend time = [9]s, limit time = [6]"), std::string::npos);
}

// The reads go first, so the simulator's first two lines are the reads and the writes follow. A
// value already present is not written and makes the result 0. A missing value is written only if
// it passes its check, and lost names each needed value that got no OK.
TEST_F(ProcedureTest, WritingSerialNumberAndImeiBack)
{
  // ZT210 is in the NV list: 861234567890123 with its pairs swapped is 682143658709213, the last 3
  // alone, and 08330 goes in front. ZT200+ZR502 also holds a code of the GTSN write list, so it
  // gets GTSN.
  struct Case {
    const char *name;
    const char *module;
    Scenario scenario;
    std::string sn, imei;
    int result;
    std::vector<std::string> writes;  // lines sent after the two reads
    const char *lost;                 // what the module still lacks
  } cases[] = {
      {"both present", "ZR501", [] { Scenario s; s.sn = "SN1"; s.imei = "861234567890123"; return s; }(), "SN9",
       "869999999999999", 0, {}, ""},
      {"unlocked, list B", "ZG800", [] { Scenario s; s.unlocked = true; return s; }(), "SN0042",
       "861234567890123", 1, {"AT+GTSN=1,5,\"SN0042\"", "AT+GTSN=1,7,\"861234567890123\""}, ""},
      {"locked", "ZG800", Scenario(), "SN0042", "861234567890123", -1,
       {"AT+GTSN=1,5,\"SN0042\"", "AT+GTSN=1,7,\"861234567890123\""}, "SN and IMEI"},
      {"list C writes an NV item", "ZT210", [] { Scenario s; s.unlocked = true; return s; }(), "SN0042",
       "861234567890123", 1, {"AT+GTSN=1,5,\"SN0042\"", "AT+NVRW=1,550,\"08330682143658709213\""}, ""},
      {"list C and B: GTSN", "ZT200+ZR502", [] { Scenario s; s.unlocked = true; return s; }(), "S",
       "861234567890123", 1, {"AT+GTSN=1,5,\"S\"", "AT+GTSN=1,7,\"861234567890123\""}, ""},
      {"serial number present", "ZG800", [] { Scenario s; s.unlocked = true; s.sn = "SN1"; return s; }(), "SN2",
       "861234567890123", 0, {"AT+GTSN=1,7,\"861234567890123\""}, ""},
      // 0 as when both are present, though the IMEI is still missing.
      {"serial number present, IMEI refused", "ZG800", [] { Scenario s; s.sn = "SN1"; return s; }(), "SN2",
       "861234567890123", 0, {"AT+GTSN=1,7,\"861234567890123\""}, "IMEI"},
      // Values from earlier answers that could end the command early are not written.
      {"quote in serial number", "ZG800", [] { Scenario s; s.unlocked = true; return s; }(),
       "A\"\r\nAT+SYSCMD=\"rm", "861234567890123", -1, {"AT+GTSN=1,7,\"861234567890123\""}, "SN"},
      {"IMEI not digits", "ZT200", [] { Scenario s; s.unlocked = true; return s; }(), "SN0042",
       "86123\"\rAT+X", -1, {"AT+GTSN=1,5,\"SN0042\""}, "IMEI"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UseModule(c.module);
    ModuleSim sim(c.scenario);
    SimPort port(sim);
    // Filled beforehand so each case shows that lost is always set when it is given.
    CStringA lost = "old";
    EXPECT_EQ(worker_.Set_SN_IMEI(0, port, c.sn.c_str(), c.imei.c_str(), &lost), c.result);
    EXPECT_EQ(std::string(c.lost), std::string(lost));
    auto lines = sim.Lines();
    // Slicing past the two read commands needs at least two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.writes);
  }
  // Only cases where both writes got OK log this line.
  EXPECT_NE(WholeLog().find("Set_SN_IMEI(): SUCCEED!!!"), std::string::npos);
}

// UseModule gives the SYSCMD verb in mixed case, and the backup command lower-cases it. Only a
// name holding ZR501 also gets the RF NV backup command.
TEST_F(ProcedureTest, BackupCommands)
{
  for (const char *module : {"ZR501-A", "ZM610"}) {
    SCOPED_TRACE(module);
    UseModule(module, "AT+SysCmd");
    ModuleSim sim;
    SimPort port(sim);
    worker_.Set_SYS_Backup(0, port);
    std::string want = "at+syscmd=\"odm_upgrader backup\"\r\nat+gtflashop=backup\r\n";
    if (std::string(module) == "ZR501-A")
      want += "at+backuprfnv\r\n";
    EXPECT_EQ(sim.Received(), want);
  }
  // Each line shows every answer so far.
  EXPECT_NE(WholeLog().find("Set_SYS_Backup(): send = [at+gtflashop=backup\r\n], recv = [\r\nOK\r\n\r\nERROR\r\n]"),
            std::string::npos);
}

// With these settings, ZG810-X takes the reboot argument in double quotes and the others take it
// bare.
TEST_F(ProcedureTest, DownloadModeSwitch)
{
  struct Case {
    const char *module, *syscmd;
    int result;
    const char *command;
  } cases[] = {
      {"ZG810-X", "AT+SYSCMD", 1, "at+syscmd=\"sys_reboot edl\"\r\n"},
      {"ZR501", "AT+SYSCMD", 1, "at+syscmd=sys_reboot edl\r\n"},
      {"zg800", "AT+SYSCMD", 1, "at+syscmd=sys_reboot edl\r\n"},  // the unchanged copy is searched
  };
  for (const Case &c : cases) {
    UseModule(c.module, c.syscmd);
    CUpdateProcedure proc;
    char *buffer = nullptr;
    int length = -1;
    EXPECT_EQ(proc.SwitchToEdl(L"", buffer, length), c.result);
    {
      ASSERT_NE(buffer, nullptr);
      EXPECT_STREQ(buffer, c.command);
      EXPECT_EQ(length, static_cast<int>(strlen(c.command)));
      ScriptPort port;
      EXPECT_EQ(worker_.SendWaitMatch(0, port, 1000, buffer, length, nullptr), 1);  // takes the buffer
      EXPECT_EQ(port.written, c.command);
    }
  }
  // 99 characters fit the 100-byte buffer with their end; one more is refused.
  for (size_t verb : {82u, 83u}) {  // "=sys_reboot edl\r\n" adds 17
    UseModule("ZR501", "AT+" + std::string(verb - 3, 'X'));
    CUpdateProcedure proc;
    // A non-null start value shows that a refusal resets buffer to nullptr and length to 0.
    char *buffer = reinterpret_cast<char *>(1);
    int length = -1;
    int r = proc.SwitchToEdl(L"", buffer, length);
    if (verb == 82u) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(length, 99);
      // This buffer came from new[] and was not handed to a send, so the test frees it.
      delete[] buffer;
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(buffer, nullptr);
      EXPECT_EQ(length, 0);
    }
  }
}

#ifndef _WIN32
// The same procedures through the kit on a pty: the clock waits until the kit's monitor has read
// each answer and handed it on.
class PtyProcedureTest : public mftest::PtyFlowTest {
 protected:
  // Reads through the worker's port, and the destructor closes worker_.m_port at the end of each
  // test.
  PtyProcedureTest() : PtyFlowTest(Reader::kWorkerPort) { worker_.m_wholeThread.window = nullptr; }  // console mode
  ~PtyProcedureTest() override { worker_.ClosePort(worker_.m_port); }
  // Opens port 7, the number these tests give the pty pair, and expects 1.
  void Open()
  {
    const uint32_t me = kit::CurrentThreadId();
    ASSERT_EQ(worker_.OpenPort(7, &me, worker_.m_port, 0), 1);
  }
};

// ZT200 reads with CFSN and CGSN but writes the IMEI as NV item 550. The whole command stream and
// the stored item are compared.
TEST_F(PtyProcedureTest, CommandsByteForByte)
{
  UseModule("ZT200");
  Scenario s;
  s.unlocked = true;
  mftest::PtyModule &module = Module(s);
  Open();
  CStringA version, sn, imei;
  EXPECT_EQ(worker_.Get_VER(0, worker_.m_port, version), 1);
  EXPECT_EQ(version, "\"ZR501GLV01A02T01\"");
  EXPECT_EQ(worker_.Set_SN_IMEI(0, worker_.m_port, "SN0042", "861234567890123"), 1);
  EXPECT_EQ(module.sim().Received(),
            "ATI8\r\nAT+CFSN?\r\nAT+CGSN?\r\nAT+GTSN=1,5,\"SN0042\"\r\nAT+NVRW=1,550,\"08330682143658709213\"\r\n");
  EXPECT_EQ(module.sim().NvItems()[550], "08330682143658709213");
}

// ZM620 is in the GTSN read list and Common is not. The port is closed before the next module is
// opened.
TEST_F(PtyProcedureTest, FamiliesAndReadinessOnThePort)
{
  for (const char *name : {"ZM620", "Common"}) {
    SCOPED_TRACE(name);
    UseModule(name);
    Scenario s;
    s.sn = "SN7";
    s.imei = "861234567890123";
    mftest::PtyModule &module = Module(s);
    Open();
    CStringA sn, imei;
    EXPECT_EQ(worker_.Get_SN_IMEI(0, worker_.m_port, sn, imei), 1);
    EXPECT_EQ(sn, "SN7");
    EXPECT_EQ(imei, "861234567890123");
    EXPECT_EQ(module.sim().Received(), std::string(name) == "ZM620" ? "AT+GTSN=0,5\r\nAT+GTSN=0,7\r\n"
                                                                   : "AT+CFSN?\r\nAT+CGSN?\r\n");
    worker_.ClosePort(worker_.m_port);
  }

  struct Case {
    const char *name;
    Scenario scenario;
    int result, ati8, cgmr;
  } cases[] = {
      {"silent", [] { Scenario s; s.silent = true; return s; }(), -1, 5, 1},
      {"stage 1 alone", [] { Scenario s; s.ati8Only = true; return s; }(), 1, 1, 5},
  };
  // Same counts as with the simulated port at limit 15: five ATI8 and one CGMR when silent, one
  // ATI8 and five CGMR when only ATI8 is answered.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mftest::PtyModule &module = Module(c.scenario);
    Open();
    EXPECT_EQ(worker_.IsModuleReady(1, worker_.m_port, 15), c.result);
    worker_.ClosePort(worker_.m_port);
    auto lines = module.sim().Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ATI8"), c.ati8);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AT+CGMR?"), c.cgmr);
  }
}

TEST_F(PtyProcedureTest, SplitAnswerIsStillSeen)
{
  Module().SplitAnswersAt({32});  // between the O and the K of the +CGMR answer
  Open();
  char *cmd = NewCommand("AT+CGMR?\r\n");
  // 10 is the length of AT+CGMR?\r\n. OK must still be found although its two letters arrive in
  // separate reads, and IsModuleReady must then see it as well.
  EXPECT_EQ(worker_.SendWaitExpect(0, worker_.m_port, 15000, cmd, 10, "OK"), 1);
  EXPECT_EQ(worker_.IsModuleReady(0, worker_.m_port, 15), 1);
}

// The port's end is an event the exchange waits for: on the real clock the window only bounds a
// failure.
TEST_F(PtyProcedureTest, VanishedPortEndsTheExchange)
{
  mfplat::SetClock(nullptr);
  mftest::PtyPair pty(dir_.path(), 7);
  Open();
  // Closing both pty ends takes the port away. The exchange then returns -1 and logs the error
  // event instead of waiting out its 20000 ms.
  pty.CloseSlave();
  pty.CloseMaster();
  CStringA answer;
  EXPECT_EQ(worker_.Send_Recv_A_While(0, worker_.m_port, 20000, "ATI8\r\n", answer), -1);
  EXPECT_NE(WholeLog().find("Send_Recv_A_While(): WM_COMM_ERR_DETECTED"), std::string::npos);
}
#endif

}  // namespace
