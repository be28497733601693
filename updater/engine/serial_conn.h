// A direct, synchronous connection to one COM port: open, write one command, read one answer,
// close. Used while the kit's port is closed.
#pragma once

#include <cstdint>

#include "kstring.h"

class SerialCOMBase {
 public:
  virtual ~SerialCOMBase() = default;
  virtual int Open(int port) = 0;
  virtual int Configure(unsigned baud) = 0;
  virtual int SetTimeouts() = 0;
  virtual int Purge() = 0;
};

class SerialConn : public SerialCOMBase {
 public:
  SerialConn() = default;
  ~SerialConn() override = default;  // the caller closes
  SerialConn(const SerialConn &) = delete;
  SerialConn &operator=(const SerialConn &) = delete;

  // Open, Configure, SetTimeouts, stopping at the first that fails; 1 when all succeeded.
  int OpenAndSetup(int port, unsigned baud);
  // "COM8" below 9, "\\.\COM9" from 9 on. A failure shows "Open: COM%d fail! ErrorCode: %d.".
  int Open(int port) override;
  int Configure(unsigned baud) override;  // 8N1, DTR on
  int SetTimeouts() override;             // 100 ms between characters, 5 ms a byte plus 50 ms
  int Purge() override;
  int Write(const char *data, int count);  // 1 when all was written
  // Waits up to 3 s for a first character, then reads what follows within the time-outs; true
  // also when nothing came. The caller zeroes the buffer and reads it as text.
  bool Read(char *buffer, int size);
  void Close();

  bool IsOpen() const { return m_hPort != kClosed; }
  const CStringW &PortName() const { return m_strPortName; }
  uint32_t LastError() const { return m_dwLastError; }

 private:
  // Names the port and, after a failed open, keeps the error and tells the user.
  void SetPortName(int port);
  int OpenFailed(int port, uint32_t error);

  static constexpr intptr_t kClosed = -1;  // INVALID_HANDLE_VALUE; the fd elsewhere

  intptr_t m_hPort = kClosed;
  uint32_t m_dwLastError = 0;
  CStringW m_strPortName;
};
