// The serial-port kit: one COM port with a monitor thread that writes what the owner hands it
// and posts what the port receives to the owner thread:
//   WM_COMM_TEXT_RECEIVED  wParam: new char[n + 1], n bytes and a NUL; lParam: new CommChunkInfo
//   WM_COMM_ERR_DETECTED   wParam: the system's error code; lParam: 0. The port is closed and the
//                          monitor thread has ended.
// The receiver owns both buffers. Operations are virtual so tests can stand in for a port.
#pragma once

#include <cstdint>
#include <memory>

constexpr unsigned WM_COMM_ERR_DETECTED = 1137;
constexpr unsigned WM_COMM_TEXT_RECEIVED = 1143;

struct CommChunkInfo {
  int port;
  int count;
};

// Posts n received bytes (1 to kMaxChunk) to the owner as WM_COMM_TEXT_RECEIVED, or releases the
// copies when the owner has no queue.
void PostReceivedChunk(uint32_t owner, int port, const char *bytes, int n);

namespace mftest {
struct SerialPortPeek;  // kit_test_util.h
}

class CSerialPort {
 public:
  static constexpr int kMaxChunk = 50000;

  CSerialPort();
  virtual ~CSerialPort();  // closes an open port
  CSerialPort(const CSerialPort &) = delete;
  CSerialPort &operator=(const CSerialPort &) = delete;

  // Closes any earlier connection, then opens COM portnr and sets its line; non-zero on success.
  // parity is 'N', 'E', 'O', 'M' or 'S'. Time-outs in ms, as Windows COMMTIMEOUTS reads them.
  virtual int InitPortEX(uint32_t ownerThreadId, int portnr, unsigned baud, char parity, unsigned databits,
                         unsigned stopbits, unsigned events, unsigned writeBufferSize, unsigned readInterval,
                         unsigned readMultiplier, unsigned readConstant, unsigned writeMultiplier,
                         unsigned writeConstant);
  virtual int StartMonitoringEX();
  // Copies the bytes at once; the monitor thread writes them.
  virtual void WriteToPort(const char *data, int length);
  // Stops the monitor and closes the port; harmless when closed.
  virtual void ClosePort();
  // Bytes handed to WriteToPort that the monitor has not taken yet (virtual-clock tests wait on it).
  size_t UnsentBytes() const;

 private:
  // How many monitors hold bytes read and not yet posted: for virtual-clock tests only.
  friend struct mftest::SerialPortPeek;
  static int ReadsInHand();

  // Held by a monitor from before its read until what it read is posted; a read left waiting for
  // bytes holds none meanwhile.
  class ReadInHand {
   public:
    ReadInHand();
    ~ReadInHand();
    ReadInHand(const ReadInHand &) = delete;
    ReadInHand &operator=(const ReadInHand &) = delete;
  };

  struct Impl;
  std::unique_ptr<Impl> impl_;
};
