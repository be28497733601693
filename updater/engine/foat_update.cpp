/*
 * Runs an over-the-air delta update of a module on a worker thread that is given a
 * ComThread_Process. FoatUpdate opens the AT port, checks that the module is ready and reads its
 * version. RunDelta then sends the delta file packet by packet, checks its digest and sends the
 * start command with retries. It waits for the module's ports to vanish and come back, and
 * VerifyAfterFoat compares the old and new versions. Status text and progress go to the window
 * stored in m_deltaThread. Each return of FoatUpdate posts WM_UPD_SUCCEED or WM_UPD_FAILED and
 * then clears that record.
 */
#include "foat_update.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <memory>

#include "config_updater.h"
#include "delta_commands.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "project_values.h"
#include "text_convert.h"

namespace {

// Lines go out at level 3, and CFoatLog writes a line only when its level is at or below the log's
// level (4 by default), so these lines pass. Without the global log they are dropped.
void Log(const CStringA &text)
{
  if (g_pLog)
    g_pLog->WriteFormat(3, text.c_str());
}

// The window is read from the thread record on every call, so once ReleaseRecord has cleared it,
// status text and posts have no target.
UpdWindow DeltaWindow(ComThread_Process &w) { return w.m_deltaThread.window; }

void Status(ComThread_Process &w, const CStringA &text) { ComThread_Process::PostText(DeltaWindow(w), text); }

// A message whose wParam is a number, not a text to release.
void Post(ComThread_Process &w, unsigned message, uintptr_t wParam)
{
  // Posting is skipped when no window is recorded, for example after ReleaseRecord.
  if (DeltaWindow(w))
    CurrentWindowSink().Post(DeltaWindow(w), message, wParam, 0);
}

// This is the last step of every FoatUpdate return, so the record no longer names this worker's
// thread or window.
void ReleaseRecord(ComThread_Process &w)
{
  w.m_deltaThread.threadId = 0;
  w.m_deltaThread.handle = 0;
  w.m_deltaThread.window = nullptr;
}

void Console(const std::string &text)
{
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// The start command, written and answered "OK" within 15 s.
bool SendStart(ComThread_Process &w)
{
  // Get_AT_DELTA fills cmd and length; any result other than 1 means no command was built and
  // nothing is sent.
  char *cmd = nullptr;
  int length = 0;
  if (Get_AT_DELTA(cmd, length) != 1)
    return false;
  return w.SendWaitExpect(1, w.m_port, 15000, cmd, length, "OK") == 1;
}

// IsModuleReady returns -1 for a module that is not ready. Two failed checks end the retry in
// StartDelta.
bool ModuleReadyTwice(ComThread_Process &w)
{
  if (w.IsModuleReady(1, w.m_port, 15) != -1)
    return true;
  Status(w, "[Foat Info]---> Step 7-4: Check module is not ready, try again!!!");
  if (w.IsModuleReady(1, w.m_port, 15) != -1)
    return true;
  Status(w, "[Foat Info]---> Step 7-4: Re-check module fail, please check module!!!");
  return false;
}

// The start command with its retries: once, then after a reconnect twice more.
bool StartDelta(ComThread_Process &w)
{
  // The start command is sent at most three times: once after a 3 s pause, and twice more after
  // the port has been closed, reopened on m_nDeltaPort and found ready.
  Status(w, "[Foat Info]---> Step 7: Get and check delta informations, times(1)......");
  mfplat::Sleep(3000);
  if (SendStart(w))
    return true;
  Status(w, "[Foat Info]---> Step 7-1: Send first delta fail! Disconnect COM port to retry!!!");
  w.ClosePort(w.m_port);
  for (int n = 3; n >= 1; --n) {
    Status(w, kit::Format("[Foat Info]---> Step 7-2: Please wait %d(s)...", n));
    mfplat::Sleep(1000);
  }
  Status(w, "[Foat Info]---> Step 7-3: Prepare to re-connect COM port!!!");
  if (w.OpenPort(w.m_nDeltaPort, &w.m_deltaThread.threadId, w.m_port, 0) != 1) {
    Status(w, "[Foat Info]---> Step 7-3: Re-connect COM port fail!!!");
    return false;  // the end posts the one failure message
  }
  mfplat::Sleep(1000);
  Status(w, "[Foat Info]---> Step 7-4: Check module is or not ready...");
  if (!ModuleReadyTwice(w))
    return false;
  mfplat::Sleep(1000);
  Status(w, "[Foat Info]---> Step 7-5: Get and check delta informations, times(2)......");
  if (SendStart(w))
    return true;
  Status(w, "[Foat Info]---> Step 7-6: Re-Check delta informations fail, try again, times(3)......");
  if (SendStart(w))
    return true;
  Status(w, "[Foat Info]---> Step 7-6: Re-Check delta informations fail, try times(3), fail times(3)......");
  return false;
}

// This deleter closes the delta file on every return of RunDelta. A null pointer is never passed
// to fclose, because unique_ptr does not call its deleter when empty.
struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

// The transfer, the digest check, the start command and the module's return; true when the
// module came back with another version.
bool RunDelta(ComThread_Process &w, const CStringA &versionBefore)
{
  Status(w, "[Foat Info]---> Step 4: Get diff package file...");
  uint32_t size = 0;
  char digest[100] = {};
  GetDeltaFileInfo(w.m_szDeltaFile, size, digest);  // a missing file announces 0; the digest check fails

  Status(w, "[Foat Info]---> Step 5: Communication protocol handshake...");
  std::unique_ptr<FILE, FileCloser> file(mfplat::OpenFile(CStringAToW(w.m_szDeltaFile), "rb"));
  // A file that cannot be opened is refused only when a size was announced. With size 0 the packet
  // loop never runs.
  if (!file && size != 0) {
    Log("Open the delta file failed");
    return false;
  }
  char *cmd = nullptr;
  int length = 0;
  if (Get_AT_total_len_checksum(size, cmd, length) < 0 ||
      w.SendWaitMatch(1, w.m_port, 15000, cmd, length, "OK") != 1)
    return false;

  // Packets are counted with one extra, so progress can stop short of 80. Assuming each packet
  // carries kDeltaPacketSize bytes until the last, a size of exactly 3 packets gives count 4 and
  // ends at 3*80/4 = 60. A size of 2.5 packets gives count 3 and ends at 80.
  const uint32_t count = size / kDeltaPacketSize + 1;
  // An empty family value turns the pause off. Otherwise a module whose configured name contains
  // it waits 200 ms after every packet.
  const bool pause = !GetProjectValues().familyDeltaPacketPause.empty() &&
                     CStringWToA(CConfigUpdater::GetInstance().GetMODULE()).Find(
                         CStringWToA(GetProjectValues().familyDeltaPacketPause)) >= 0;
  int index = 0;
  int progress = 0;
  uint32_t offset = 0;
  while (offset < size) {
    uint32_t packet = kDeltaPacketSize;
    char *header = nullptr, *data = nullptr;
    int headerLength = 0, dataLength = 0;
    // When the packet builder fails, nothing of the packet is sent.
    if (Get_AT_send_one_packege(file.get(), size, index, offset, packet, header, headerLength, data, dataLength) < 0)
      return false;
    // Every header waits for the data prompt; an "ERROR" answer sends none of the packet's bytes.
    if (w.SendWaitExpect(1, w.m_port, 15000, header, headerLength, ">") != 1) {
      delete[] data;
      return false;
    }
    if (w.SendPackage(1, w.m_port, 15000, data, dataLength, "OK", index) != 1)
      return false;
    ++index;
    // The scaling is done in unsigned 32-bit arithmetic. For example, count 10 and index 5 give
    // 40.
    progress = static_cast<int>(static_cast<uint32_t>(index) * 80 / count);
    Post(w, WM_UPD_PROGRESS, static_cast<uintptr_t>(progress));
    if (pause)
      mfplat::Sleep(200);
  }

  mfplat::Sleep(200);
  Status(w, "[Foat Info]---> Step 6: Get MD5 checksum...");
  if (Get_AT_MD5SUM(digest, cmd, length) != 1 || w.SendWaitExpect(1, w.m_port, 60000, cmd, length, "OK") != 1)
    return false;
  // Progress moves one past the last packet value, for example from 80 to 81, and moves again
  // after the start command.
  Post(w, WM_UPD_PROGRESS, static_cast<uintptr_t>(++progress));

  for (int n = 5; n >= 1; --n) {
    Status(w, kit::Format("[Foat Info]---> Step 7: Prepare to get and check delta informations, wait %d(s)...", n));
    mfplat::Sleep(1000);
  }
  if (!StartDelta(w))
    return false;
  Status(w, "[Foat Info]---> Step 7-N: Get and check delta informations success...");
  Post(w, WM_UPD_PROGRESS, static_cast<uintptr_t>(++progress));
  // The port is closed before the module restarts, since the restart removes its ports.
  w.ClosePort(w.m_port);
  for (int n = 6; n >= 1; --n) {
    Status(w, kit::Format("[Foat Info]---> Step 7-X: Module restarting, wait %d(s) to check port information...", n));
    mfplat::Sleep(1000);
  }
  Status(w, "[Foat Info]---> Step 8: Foat update complete, module restarting...");
  // The ports must first disappear and then come back. WaitDeviceReboot supplies the new COM
  // number that VerifyAfterFoat opens, and only a result of 1 from it counts as success.
  if (WaitPortsDisappear(w, "") != 1)
    return false;
  int com = 0;
  if (WaitDeviceReboot(w, com, true) != 1)
    return false;
  mfplat::Sleep(3000);
  return VerifyAfterFoat(w, com, versionBefore) == 1;
}

}  // namespace

// Thread entry point: arg must point to the ComThread_Process. The function always returns 0, and
// the outcome is reported only through the posted messages.
unsigned FoatUpdate(void *arg)
{
  ComThread_Process &w = *static_cast<ComThread_Process *>(arg);
  Log("**************************************");
  Log("************  FoatUpdate  ************");
  Log("**************************************");
  Status(w, "[Foat Info]---> Step 1: Connect AT port...");
  if (w.OpenPort(w.m_nDeltaPort, &w.m_deltaThread.threadId, w.m_port, 0) != 1) {
    Post(w, WM_UPD_FAILED, 0);
    ReleaseRecord(w);
    return 0;
  }
  Status(w, "[Foat Info]---> Step 2: Check module is or not ready...");
  if (w.IsModuleReady(1, w.m_port, 15) == -1) {
    w.ClosePort(w.m_port);
    Post(w, WM_UPD_FAILED, 0);
    ReleaseRecord(w);
    return 0;
  }
  Status(w, "[Foat Info]---> Step 3: Get module current FW version informations...");
  CStringA versionBefore;
  if (w.Get_VER(1, w.m_port, versionBefore) != 1) {
    // Without the version before, a module that comes back unchanged would pass for updated.
    const char *t =
        "[Foat Info]---> Step 3-1: Get module current FW version failed, update stopped, please check module!!!";
    Status(w, t);
    PostWindowText(DeltaWindow(w), WM_UPD_TOOL_TEXT, NewWindowText(t));  // stays in the log view
    Log(t);
    w.ClosePort(w.m_port);
    Post(w, WM_UPD_FAILED, 0);
    ReleaseRecord(w);
    return 0;
  }

  const bool ok = RunDelta(w, versionBefore);
  // The port is closed whatever RunDelta returned, before the result is posted.
  w.ClosePort(w.m_port);
  if (ok) {
    Log("************  FoatUpdate SUCCEED  ************");
    Post(w, WM_UPD_PROGRESS, 100);
    Post(w, WM_UPD_SUCCEED, 0);
  } else {
    Log("************  FoatUpdate FAILED  ************");
    Post(w, WM_UPD_FAILED, 0);
  }
  ReleaseRecord(w);
  return 0;
}

// Each stage is tried twice: opening comNumber, the readiness check and the version read. A failed
// open or readiness check returns -1; otherwise the result of IsVersionChanged is returned.
int VerifyAfterFoat(ComThread_Process &w, int comNumber, const CStringA &versionBefore)
{
  Status(w, "[Foat Info]---> Step 9: Prepare to connect COM port...");
  if (w.OpenPort(comNumber, &w.m_deltaThread.threadId, w.m_port, 0) != 1) {
    Status(w, kit::Format("[Foat Info]---> Step 9-1: Connect COM [%d] failed, try again, please wait...", comNumber));
    Log(kit::Format("Connect COM [%d] failed !", comNumber));
    Console(kit::Format("[Foat Info]---> Step 9: Connect COM [%d] failed... \n", comNumber));
    if (w.OpenPort(comNumber, &w.m_deltaThread.threadId, w.m_port, 0) != 1) {
      Status(w, kit::Format("[Foat Info]---> Step 9-2: Retry connect COM [%d] failed, please check module!!!", comNumber));
      Log(kit::Format("Connect COM [%d] failed !", comNumber));
      Console(kit::Format("[Foat Info]---> Step 9: Connect COM [%d] failed... \n", comNumber));
      return -1;
    }
  }
  Status(w, "[Foat Info]---> Step 10: Connect COM success, prepare to check module!!!");
  mfplat::Sleep(1000);
  if (w.IsModuleReady(1, w.m_port, 30) == -1) {
    Status(w, "[Foat Info]---> Step 10-1: Check module failed, try again, please wait...");
    if (w.IsModuleReady(1, w.m_port, 30) == -1) {
      Status(w, "[Foat Info]---> Step 10-2: Retry check module failed, please check module!!!");
      w.ClosePort(w.m_port);
      return -1;
    }
  }
  Status(w, "[Foat Info]---> Step 11: Check module success, prepare to get version...");
  CStringA after;
  // The result stays -1 when neither version read succeeds, so the caller sees a failure.
  int result = -1;
  auto compare = [&](const char *step) {
    Status(w, kit::Format("[Foat Info]---> Step %s: Get version success, compare new and old version, please wait...", step));
    result = IsVersionChanged(versionBefore, after);
    CStringA line = kit::Format("[Foat Info]---> Step %s: Before=[%s], After=[%s]", step, versionBefore, after);
    Status(w, line);
    Log(line);
  };
  if (w.Get_VER(1, w.m_port, after) == 1) {
    compare("11");
  } else {
    Status(w, "[Foat Info]---> Step 11-1: Get version failed, try again, please wait...");
    if (w.Get_VER(1, w.m_port, after) == 1)
      compare("11-1");
    else
      Status(w, "[Foat Info]---> Step 11-2: Retry get version failed, please check module!!!");
  }
  w.ClosePort(w.m_port);
  return result;
}

// Polls once a second until EnumModulePorts finds no module port (-1), then returns 1. After 70 s
// it returns -1. The counter shown after prefix counts polls, not measured seconds.
int WaitPortsDisappear(ComThread_Process &w, const CStringA &prefix)
{
  Status(w, "Waiting Device's Ports Disappear And Update...");
  uint32_t start = mfplat::TickCount();
  int passes = 0;
  for (;;) {
    if (IsTimeout(70000, start)) {
      Status(w, "Overtime! Please Retry!");
      return -1;
    }
    int com = 0;
    if (w.EnumModulePorts(com) == -1)
      return 1;
    ++passes;
    Status(w, kit::Format("%s Waiting device's ports disappear. Now is %d s", prefix, passes));
    mfplat::Sleep(1000);
  }
}

int WaitDeviceReboot(ComThread_Process &w, int &comNumber, bool arrivalCheck)
{
  // Arrivals are cleared first, so only ports that arrive after this call can confirm the reboot.
  w.ClearArrivedPorts();
  uint32_t start = mfplat::TickCount();
  int passes = 0;
  int fallback = 0;
  for (;;) {
    if (IsTimeout(360000, start)) {
      Status(w, "Device reboot overtime! Update failed !");
      return -1;
    }
    int com = 0;
    if (w.EnumModulePorts(com) == 1) {
      // Without arrivalCheck, any module port that is found ends the wait at once.
      bool back = !arrivalCheck;
      if (arrivalCheck) {
        std::list<ArrivedPort> arrived;
        w.PopArrivedPort(arrived);
        if (w.FindPortInArrivals(com, arrived)) {
          back = true;
        } else {
          // A found port that is not among the arrivals is accepted only later. The counter starts
          // at 1 only if some arrival was recorded, then rises on each pass that finds a port, and
          // the port is accepted when it reaches 5. With no arrival the counter stays 0, and the
          // wait runs until the 360 s timeout.
          if (fallback == 0)
            fallback = w.ArrivedPortCount() > 0 ? 1 : 0;
          else
            ++fallback;
          back = fallback > 4;
        }
      }
      if (back) {
        comNumber = com;
        Status(w, "Device reboot succeeded !");
        return 1;
      }
    }
    ++passes;
    Status(w, kit::Format("Waiting device reboot. Maybe need 2-5 minutes. Now is %d s", passes));
    mfplat::Sleep(1000);
  }
}
