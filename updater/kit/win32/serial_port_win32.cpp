// Overlapped reads that return at once with what has come (rather than WaitCommEvent, which wine
// serves poorly), repeated every few milliseconds; writes are queued by the owner and made by the
// monitor between reads.
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial_port.h"
#include "thread_msg.h"
#include "win32_api.h"

// A monitor thread does all the port I/O. InitPortEX opens and configures the port and creates the
// stop and wake events, and StartMonitoringEX then starts the monitor. The owner thread only
// appends bytes to pending under the mutex and signals wakeEvent. On each turn of its loop the
// monitor sends everything queued, then reads; it posts each chunk it reads to the owner thread.
// On a port failure it closes the handle and posts WM_COMM_ERR_DETECTED. ClosePort stops and joins
// the monitor before it closes any handle.
constexpr DWORD kPollMs = 5;

struct CSerialPort::Impl {
  std::mutex mutex;  // guards pending
  HANDLE port = INVALID_HANDLE_VALUE;
  HANDLE stopEvent = nullptr;
  HANDLE wakeEvent = nullptr;  // set when writes are queued
  // Thread handle of the monitor. Non-null while one was started and has not yet been joined by
  // ClosePort.
  HANDLE monitor = nullptr;
  std::string pending;
  uint32_t owner = 0;
  int portnr = 0;

  // Only these write errors end the monitor. After any other write failure the loop goes on, and
  // the swapped-out bytes are not queued again.
  static bool IsPortError(DWORD e)
  {
    return e == ERROR_BAD_COMMAND || e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_HANDLE;
  }

  // Posts the error code as wParam, so the owner can tell why the port was lost; the caller breaks
  // out of Run right after.
  void Fail(DWORD code)
  {
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    kit::PostThreadMsg(owner, WM_COMM_ERR_DETECTED, code, 0);
  }

  // Swapping under the lock takes the whole queue as one batch and frees the owner to keep
  // appending while it is written. Returns false only after Fail.
  bool WritePending(OVERLAPPED &ov)
  {
    std::string out;
    {
      std::lock_guard<std::mutex> hold(mutex);
      out.swap(pending);
    }
    if (out.empty())
      return true;
    ResetEvent(ov.hEvent);
    DWORD done = 0;
    if (!WriteFile(port, out.data(), static_cast<DWORD>(out.size()), &done, &ov)) {
      DWORD e = GetLastError();
      // A pending write is awaited to the end, so a batch is fully out before the next read
      // starts.
      if (e != ERROR_IO_PENDING || !GetOverlappedResult(port, &ov, &done, TRUE)) {
        e = GetLastError();
        if (IsPortError(e)) {
          Fail(e);
          return false;
        }
      }
    }
    return true;
  }

  void Run()
  {
    std::vector<char> buf(kMaxChunk + 1);
    // One OVERLAPPED serves both writes and reads; its manual-reset event is reset before each
    // operation, so a wait sees only that operation's completion.
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
      // What the owner queued before it closed the port still goes out, as the POSIX kit's does.
      if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
        WritePending(ov);
        break;
      }
      if (!WritePending(ov))
        break;
      ResetEvent(ov.hEvent);
      DWORD got = 0;
      // counted is live while a read is being handled. It is dropped across each blocking wait and
      // once a chunk has been posted.
      std::optional<ReadInHand> counted(std::in_place);
      if (!ReadFile(port, buf.data(), kMaxChunk, &got, &ov)) {
        DWORD e = GetLastError();
        if (e != ERROR_IO_PENDING) {
          Fail(e);
          break;
        }
        HANDLE waits[3] = {ov.hEvent, stopEvent, wakeEvent};
        counted.reset();
        DWORD w = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        counted.emplace();
        // Woken by stop or by queued writes: the read is cancelled so the loop can act.
        // GetOverlappedResult then still collects any bytes already read; an abort counts as zero
        // bytes, not as failure.
        if (w != WAIT_OBJECT_0)
          CancelIo(port);
        if (!GetOverlappedResult(port, &ov, &got, TRUE)) {
          e = GetLastError();
          if (e != ERROR_OPERATION_ABORTED) {
            Fail(e);
            break;
          }
          got = 0;
        }
      }
      // After data the loop reads again at once. With nothing read it sleeps up to kPollMs, 5 ms,
      // ending early on stop or wake; wakeEvent is auto-reset, so that wait consumes the signal.
      if (got > 0) {
        PostReceivedChunk(owner, portnr, buf.data(), static_cast<int>(got));
        counted.reset();
      } else {
        counted.reset();
        HANDLE waits[2] = {stopEvent, wakeEvent};
        WaitForMultipleObjects(2, waits, FALSE, kPollMs);
      }
    }
    CloseHandle(ov.hEvent);
  }

  static DWORD WINAPI Start(LPVOID self)
  {
    static_cast<Impl *>(self)->Run();
    return 0;
  }
};

CSerialPort::CSerialPort() : impl_(new Impl) {}

CSerialPort::~CSerialPort() { ClosePort(); }

// Returns 1 on success and 0 if the port cannot be opened or configured; any earlier session is
// closed first. Port 3 opens "\\.\COM3"; the share mode of 0 asks for sole access.
int CSerialPort::InitPortEX(uint32_t ownerThreadId, int portnr, unsigned baud, char parity, unsigned databits,
                            unsigned stopbits, unsigned events, unsigned writeBufferSize, unsigned,
                            unsigned, unsigned, unsigned writeMultiplier, unsigned writeConstant)
{
  ClosePort();
  wchar_t name[32];
  swprintf(name, 32, L"\\\\.\\COM%d", portnr);
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return 0;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Fields not set below keep what the driver reported.
  GetCommState(h, &dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = static_cast<BYTE>(databits);
  // Any parity letter other than E, O, M or S means none; any stop-bit count other than 2 means
  // one.
  dcb.Parity = parity == 'E' ? EVENPARITY : parity == 'O' ? ODDPARITY : parity == 'M' ? MARKPARITY
               : parity == 'S' ? SPACEPARITY : NOPARITY;
  dcb.StopBits = stopbits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  // A read returns at once with what has come.
  COMMTIMEOUTS t{MAXDWORD, 0, 0, writeMultiplier, writeConstant};
  // Write timeouts are writeMultiplier ms per byte plus writeConstant ms: 10 and 100 give 600 ms
  // for 50 bytes.
  if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &t)) {
    CloseHandle(h);
    return 0;
  }
  SetupComm(h, kMaxChunk, writeBufferSize);
  SetCommMask(h, events);
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
  impl_->port = h;
  impl_->owner = ownerThreadId;
  impl_->portnr = portnr;
  // stopEvent is manual-reset, so it stays set for both the check at the top of Run and its waits.
  impl_->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  impl_->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return 1;
}

// Needs a successful InitPortEX first; returns 0 if a monitor already exists.
int CSerialPort::StartMonitoringEX()
{
  if (impl_->port == INVALID_HANDLE_VALUE || impl_->monitor)
    return 0;
  impl_->monitor = CreateThread(nullptr, 0, Impl::Start, impl_.get(), 0, nullptr);
  return impl_->monitor ? 1 : 0;
}

// Data is only queued; the monitor thread alone writes to the port.
void CSerialPort::WriteToPort(const char *data, int length)
{
  if (!data || length <= 0 || impl_->port == INVALID_HANDLE_VALUE)
    return;
  {
    std::lock_guard<std::mutex> hold(impl_->mutex);
    impl_->pending.append(data, static_cast<size_t>(length));
  }
  SetEvent(impl_->wakeEvent);
}

// Counts only bytes the monitor has not yet taken; a batch being written is no longer counted.
size_t CSerialPort::UnsentBytes() const
{
  std::lock_guard<std::mutex> hold(impl_->mutex);
  return impl_->pending.size();
}

// The monitor is joined first, so its final WritePending drains the queue while the port is still
// open. Calling this again does nothing harmful, because each handle is reset after it is closed.
void CSerialPort::ClosePort()
{
  if (impl_->monitor) {
    SetEvent(impl_->stopEvent);
    WaitForSingleObject(impl_->monitor, INFINITE);
    CloseHandle(impl_->monitor);
    impl_->monitor = nullptr;
  }
  if (impl_->port != INVALID_HANDLE_VALUE)
    CloseHandle(impl_->port);
  impl_->port = INVALID_HANDLE_VALUE;
  for (HANDLE *e : {&impl_->stopEvent, &impl_->wakeEvent}) {
    if (*e)
      CloseHandle(*e);
    *e = nullptr;
  }
  std::lock_guard<std::mutex> hold(impl_->mutex);
  impl_->pending.clear();
}
