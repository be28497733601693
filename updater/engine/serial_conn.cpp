/*
 * Opens and sets up a serial port in one call, names the port, and reports a failed open.
 */
#include "serial_conn.h"

#include "window_sink.h"

int SerialConn::OpenAndSetup(int port, unsigned baud)
{
  return Open(port) && Configure(baud) && SetTimeouts() ? 1 : 0;
}

void SerialConn::SetPortName(int port)
{
  m_strPortName = port < 9 ? kit::Format(L"COM%d", port) : kit::Format(L"\\\\.\\COM%d", port);
}

int SerialConn::OpenFailed(int port, uint32_t error)
{
  // The error is kept before the box is shown, so LastError matches the code in its text.
  m_dwLastError = error;
  ShowMessageBox(kit::Format(L"Open: COM%d fail! ErrorCode: %d.", port, error));
  return 0;
}
