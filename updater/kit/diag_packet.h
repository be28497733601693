// The module's diagnostic protocol as the NV calls speak it. Every packet travels in an HDLC-style
// frame: the packet, its CRC-16/X.25 low byte first, both with 0x7E and 0x7D escaped as 0x7D and
// the byte XOR 0x20, then the 0x7E flag. Packets used here (numbers little-endian):
//   version   0x00                                 answered by a packet that begins with 0x00
//   NV read   0x26 item(2) data(128) status(2)     data and status zero in the request
//   NV write  0x27 item(2) data(128) status(2)     status zero in the request
// An NV answer echoes the request with the item's data and the status (0: done). A request the
// module refuses comes back as an error code followed by the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace diag {

constexpr unsigned char kVersion = 0x00;
constexpr unsigned char kNvRead = 0x26;
constexpr unsigned char kNvWrite = 0x27;
constexpr size_t kNvItemBytes = 128;
constexpr uint16_t kNvNotActive = 5;  // NV answer status: the item holds no value, it was never set
constexpr size_t kNvPacketBytes = 1 + 2 + kNvItemBytes + 2;

uint16_t Crc16X25(const std::string &bytes);
std::string Frame(const std::string &packet);
// Takes one frame from the front of buffer: true when a flag ended one, with its packet when the
// CRC holds (a frame with a bad CRC, or an empty one, gives an empty packet).
bool Unframe(std::string &buffer, std::string &packet);

// The frames of a port's bytes as they come in. No frame of the protocol is longer than
// kMaxFrameBytes: bytes past that with no flag among them are dropped up to the next flag, so a
// port that sends without one cannot make the reader hold more than that and one chunk.
class FrameReader {
 public:
  static constexpr size_t kMaxFrameBytes = 64 * 1024;
  void Add(const char *bytes, size_t n);
  // As Unframe, on the bytes added so far.
  bool Next(std::string &packet) { return Unframe(buffer_, packet); }
  size_t Held() const { return buffer_.size(); }

 private:
  std::string buffer_;
  bool dropping_ = false;  // in a frame that grew too long: its bytes go up to its flag
};

struct NvPacket {
  unsigned char command = kNvRead;
  uint16_t item = 0;
  std::string data;  // cut or zero-filled to 128 bytes when built
  uint16_t status = 0;
};
std::string BuildNvPacket(const NvPacket &p);
// False unless the packet is a whole NV read or write packet.
bool ParseNvPacket(const std::string &packet, NvPacket &p);

// True when the packet is the module's refusal of a request that began with command.
bool IsRefusal(const std::string &packet, unsigned char command);

}  // namespace diag
