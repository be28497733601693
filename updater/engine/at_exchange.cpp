// The AT exchange on the worker thread that opened the port: write, then take the kit's messages
// from this thread's queue until the answer, the time-out or a port error. A wait matches over all
// text received since it began, so an answer split across reads is still seen.
#include <cstdio>
#include <cstring>

#include "com_thread.h"
#include "foat_log.h"
#include "platform_clock.h"

namespace {

constexpr unsigned kLastMessage = 111111;

// One message of the kit: the chunk's bytes (the buffer stays with the caller) or a port error.
enum class Got { kNothing, kChunk, kError, kOther };

Got TakeMessage(char *&chunk, int &count)
{
  kit::ThreadMsg m;
  if (!kit::PeekThreadMsg(0, kLastMessage, m))
    return Got::kNothing;
  if (m.message == WM_COMM_ERR_DETECTED)
    return Got::kError;
  if (m.message != WM_COMM_TEXT_RECEIVED)
    return Got::kOther;
  auto *info = reinterpret_cast<CommChunkInfo *>(m.lParam);
  count = info ? info->count : 0;
  delete info;
  chunk = reinterpret_cast<char *>(m.wParam);
  return Got::kChunk;
}

enum class Ended { kDecided, kPortError, kTimeout };

// Takes the kit's messages until onChunk (which owns the chunk it is given) decides, the port
// fails (it is closed here) or more than limitMs pass since start.
template <class OnChunk>
Ended Listen(CSerialPort &port, uint32_t limitMs, uint32_t &start, OnChunk onChunk)
{
  start = mfplat::TickCount();
  for (;;) {
    char *chunk = nullptr;
    int count = 0;
    Got got = TakeMessage(chunk, count);
    if (got == Got::kError) {
      port.ClosePort();
      return Ended::kPortError;
    }
    if (got == Got::kChunk && onChunk(chunk, count < 0 ? 0 : count))
      return Ended::kDecided;
    if (IsTimeout(limitMs, start))
      return Ended::kTimeout;
    // On the real clock the next message is taken as soon as it is posted; a test clock moves
    // only by Sleep.
    if (!mfplat::SystemClockInUse())
      mfplat::Sleep(1);
    else if (got == Got::kNothing)
      kit::WaitThreadMsg(1);
  }
}

CStringA Upper(CStringA s)
{
  s.MakeUpper();
  return s;
}

void TellAndPost(UpdWindow window, const CStringA &text)
{
  std::fputs(("[INFO]: -----> " + text).c_str(), stdout);
  std::fflush(stdout);
  PostWindowText(window, WM_UPD_LOG_TEXT, NewWindowText(text));
}

}  // namespace

bool IsTimeout(uint32_t limitMs, uint32_t &start)
{
  uint32_t now = mfplat::TickCount();
  if (now < start) {
    start = now;
    return false;
  }
  return now - start > limitMs;
}

void CopyTextForWindow(const CStringA &text, char *&out) { out = NewWindowText(text); }

void LogForKind(int kind, const CStringA &text)
{
  if (kind == 0)
    WriteWholePkLog(text.c_str());
  else if (kind == 1 && g_pLog)
    g_pLog->WriteFormat(3, text.c_str());
}

UpdWindow ComThread_Process::WindowOf(int kind) const
{
  return kind == 0 ? m_wholeThread.window : kind == 1 ? m_deltaThread.window : nullptr;
}

void ComThread_Process::PostText(UpdWindow window, const CStringA &text)
{
  PostWindowText(window, WM_UPD_STATUS_TEXT, NewWindowText(text));
}

int ComThread_Process::SendAndWait(Wait how, int kind, CSerialPort &port, int timeoutMs, char *command,
                                   int length, const char *expected, int index)
{
  const bool upper = how == Wait::kExpect || how == Wait::kExpect2;
  CStringA want = expected ? expected : "";
  CStringA commandCopy = command && length > 0 ? CStringA(std::string(command, static_cast<size_t>(length))) : "";
  if (upper) {
    want.MakeUpper();
    commandCopy.MakeUpper();
  }
  if (command) {
    port.WriteToPort(command, length);
    delete[] command;
  }
  if (!expected)
    return 1;

  const UpdWindow window = WindowOf(kind);
  std::string seen;  // everything received in this wait (upper-cased for the Expect forms)
  int result = -1;
  uint32_t start;
  Listen(port, static_cast<uint32_t>(timeoutMs), start, [&](char *chunk, int count) {
    std::string text(chunk, static_cast<size_t>(count));
    seen += upper ? std::string(Upper(text)) : text;
    // An empty expected text never matches: there is nothing to wait for.
    const bool match = !want.empty() && seen.find(want) != std::string::npos;
    if (how == Wait::kMatch && match) {
      PostWindowText(window, WM_UPD_LOG_TEXT, chunk);
      result = 1;
      return true;
    }
    delete[] chunk;
    if (upper && match) {
      TellAndPost(window, commandCopy + (how == Wait::kExpect && want.Find('>') >= 0 ? want + "\n" : "OK\n"));
      result = 1;
    } else if (upper && seen.find("ERROR") != std::string::npos) {
      TellAndPost(window, commandCopy + "ERROR\n");
      result = 2;
    } else if (how == Wait::kPackage && match) {
      TellAndPost(window, kit::Format("Send pkg:%d success!\n", index));
      result = 1;
    }
    return result != -1;
  });
  mfplat::Sleep(1);
  return result;
}

int ComThread_Process::SendWaitMatch(int kind, CSerialPort &port, int timeoutMs, char *command, int length,
                                     const char *expected)
{
  return SendAndWait(Wait::kMatch, kind, port, timeoutMs, command, length, expected, 0);
}

int ComThread_Process::SendWaitExpect(int kind, CSerialPort &port, int timeoutMs, char *command, int length,
                                      const char *expected)
{
  return SendAndWait(Wait::kExpect, kind, port, timeoutMs, command, length, expected, 0);
}

int ComThread_Process::SendWaitExpect2(int kind, CSerialPort &port, int timeoutMs, char *command, int length,
                                       const char *expected)
{
  return SendAndWait(Wait::kExpect2, kind, port, timeoutMs, command, length, expected, 0);
}

int ComThread_Process::SendPackage(int kind, CSerialPort &port, int timeoutMs, char *command, int length,
                                   const char *expected, int index)
{
  return SendAndWait(Wait::kPackage, kind, port, timeoutMs, command, length, expected, index);
}

int ComThread_Process::Send_Recv_A_While(int kind, CSerialPort &port, int listenMs, const CStringA &command,
                                         CStringA &answer)
{
  port.WriteToPort(command.data(), command.GetLength());
  const UpdWindow window = WindowOf(kind);
  uint32_t start;
  Ended ended = Listen(port, static_cast<uint32_t>(listenMs), start, [&](char *chunk, int count) {
    answer += CStringA(std::string(chunk, strnlen(chunk, static_cast<size_t>(count))));
    LogForKind(kind, kit::Format("Send_Recv_A_While(): recv bytes = [%d]", count));
    LogForKind(kind, kit::Format("Send_Recv_A_While(): recv str = [%s]", answer));
    PostWindowText(window, WM_UPD_LOG_TEXT, chunk);
    return false;  // always listens the whole time
  });
  if (ended == Ended::kPortError)
    LogForKind(kind, "Send_Recv_A_While(): WM_COMM_ERR_DETECTED");
  else
    LogForKind(kind, kit::Format("Send_Recv_A_While(): time over , nRecvLimit_ms = [%d]ms, spend time = [%d]ms",
                                 listenMs, static_cast<int>(mfplat::TickCount() - start)));
  return -1;
}
