/*
 * Opens a numbered serial port for overlapped I/O, sets 8-N-1 line settings with DTR on and fixed
 * timeouts, and moves bytes with overlapped writes and event-driven reads. Open keeps the Win32
 * handle as an integer in m_hPort and records the last error. Every other call checks IsOpen
 * before touching the port. Read waits up to three seconds for a receive event and then reads, and
 * it returns true with nothing read when no character came. Close purges both directions before it
 * closes the handle, then sets m_hPort to kClosed.
 */
#include "serial_conn.h"
#include "win32_api.h"

namespace {

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The event of one read or write, closed on every return.
struct OwnEvent {
  // A manual-reset event that starts unsignaled, so Read must reset it by hand between its wait
  // and its read.
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~OwnEvent()
  {
    if (h)
      CloseHandle(h);
  }
};

}  // namespace

int SerialConn::Open(int port)
{
  SetPortName(port);
  HANDLE h = CreateFileW(m_strPortName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  // Read straight after CreateFileW, before another call can overwrite it; it is kept on success
  // too.
  m_dwLastError = GetLastError();
  if (h == INVALID_HANDLE_VALUE)
    return OpenFailed(port, m_dwLastError);
  m_hPort = reinterpret_cast<intptr_t>(h);
  return 1;
}

int SerialConn::Configure(unsigned baud)
{
  if (!IsOpen())
    return 0;
  SetCommMask(H(m_hPort), EV_RXCHAR | EV_RXFLAG);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(H(m_hPort), &dcb);
  dcb.BaudRate = baud;
  dcb.Parity = NOPARITY;
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  dcb.fParity = TRUE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  SetCommState(H(m_hPort), &dcb);
  return 1;
}

int SerialConn::SetTimeouts()
{
  if (!IsOpen())
    return 0;
  // Fields in COMMTIMEOUTS order: 100 ms between bytes, then 5 ms per byte plus 50 ms for a read,
  // and the same for a write; e.g. a 100-byte read gives up after 5*100+50 = 550 ms.
  COMMTIMEOUTS t{100, 5, 50, 5, 50};
  SetCommTimeouts(H(m_hPort), &t);
  return 1;
}

int SerialConn::Purge()
{
  if (!IsOpen())
    return 0;
  PurgeComm(H(m_hPort), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  return 1;
}

int SerialConn::Write(const char *data, int count)
{
  // Made before the open check, so its destructor closes it on the early return as well.
  OwnEvent ev;
  if (!IsOpen() || !data)
    return 0;
  OVERLAPPED ov{};
  ov.hEvent = ev.h;
  DWORD written = 0;
  // On immediate completion it succeeds only when all count bytes went; a short write returns 0
  // and leaves m_dwLastError as it was.
  if (WriteFile(H(m_hPort), data, static_cast<DWORD>(count), &written, &ov))
    return written == static_cast<DWORD>(count) ? 1 : 0;
  DWORD e = GetLastError();
  if (e != ERROR_IO_PENDING) {
    m_dwLastError = e;
    return 0;
  }
  // A pending write is waited out to the end (TRUE); the byte count it gives is not compared with
  // count here.
  return GetOverlappedResult(H(m_hPort), &ov, &written, TRUE) ? 1 : 0;
}

bool SerialConn::Read(char *buffer, int size)
{
  if (!IsOpen() || !buffer)
    return false;
  OwnEvent ev;
  OVERLAPPED ov{};
  ov.hEvent = ev.h;
  // Narrows the mask to EV_RXCHAR, replacing Configure's mask that also held EV_RXFLAG.
  if (!SetCommMask(H(m_hPort), EV_RXCHAR))
    return false;
  DWORD mask = 0;
  if (!WaitCommEvent(H(m_hPort), &mask, &ov)) {
    if (GetLastError() == ERROR_IO_PENDING) {
      DWORD w = WaitForSingleObject(ov.hEvent, 3000);
      if (w == WAIT_FAILED)
        return false;
      DWORD unused = 0;
      if (w == WAIT_TIMEOUT) {
        // The cancelled wait is still waited out, so the driver no longer uses ov or the event
        // when they leave scope.
        CancelIo(H(m_hPort));
        GetOverlappedResult(H(m_hPort), &ov, &unused, TRUE);
        mask = 0;
      } else if (!GetOverlappedResult(H(m_hPort), &ov, &unused, FALSE)) {
        mask = 0;
      }
    } else {
      mask = 0;
    }
  }
  if (mask & EV_RXCHAR) {
    // The event is still signaled from the comm wait; without the reset the read's wait could end
    // before the read did.
    ResetEvent(ov.hEvent);
    DWORD got = 0;
    // Up to size bytes are read; got is not passed out, so the caller learns only success or
    // failure.
    if (!ReadFile(H(m_hPort), buffer, static_cast<DWORD>(size), &got, &ov) &&
        (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(H(m_hPort), &ov, &got, TRUE)))
      return false;
  }
  // Also reached when no character arrived within the 3000 ms or the wait failed other than with
  // WAIT_FAILED.
  return true;
}

void SerialConn::Close()
{
  // Runs before the IsOpen check; on a closed port Purge returns 0 and does nothing.
  Purge();
  if (IsOpen())
    CloseHandle(H(m_hPort));
  m_hPort = kClosed;
}
