/*
 * Builds and takes apart the diagnostic frames and NV packets. Frame appends the CRC and escapes
 * the bytes, and Unframe undoes that one frame at a time from the front of a buffer. FrameReader
 * collects port chunks into such a buffer and drops flagless runs that grow too long. NV packets
 * are fixed 133-byte records, built by padding or cutting the data and parsed only at that exact
 * size. IsRefusal recognises the module's error replies.
 */
#include "diag_packet.h"

#include <cstring>

namespace diag {

namespace {

constexpr char kFlag = 0x7E;
constexpr char kEscape = 0x7D;

// The module's answers to a request it does not take: bad command, bad parameters, bad length,
// not allowed in its present mode.
constexpr unsigned char kRefusals[] = {0x13, 0x14, 0x15, 0x18};

void PutU16(std::string &out, uint16_t v)
{
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

uint16_t GetU16(const std::string &in, size_t at)
{
  // Needs bytes at and at + 1; the low byte comes first.
  return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8);
}

}  // namespace

uint16_t Crc16X25(const std::string &bytes)
{
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return static_cast<uint16_t>(~crc);
}

std::string Frame(const std::string &packet)
{
  std::string raw = packet;
  // The CRC is taken over the unescaped packet and appended before escaping, so its two bytes are
  // escaped too.
  PutU16(raw, Crc16X25(packet));
  std::string out;
  out.reserve(raw.size() + 8);
  for (char c : raw) {
    if (c == kFlag || c == kEscape) {
      out += kEscape;
      // E.g. 0x7E is sent as 0x7D 0x5E, and 0x7D as 0x7D 0x5D.
      out += static_cast<char>(c ^ 0x20);
    } else {
      out += c;
    }
  }
  out += kFlag;
  return out;
}

bool Unframe(std::string &buffer, std::string &packet)
{
  size_t end = buffer.find(kFlag);
  if (end == std::string::npos)
    return false;
  std::string raw;
  for (size_t i = 0; i < end; ++i)
    raw += buffer[i] == kEscape && i + 1 < end ? static_cast<char>(buffer[++i] ^ 0x20) : buffer[i];
  // The frame and its flag are consumed even when its CRC fails, so a bad frame never blocks the
  // ones behind it.
  buffer.erase(0, end + 1);
  packet.clear();
  // Two bytes or fewer hold no body after the CRC; e.g. two flags in a row give an empty packet.
  if (raw.size() > 2) {
    std::string body = raw.substr(0, raw.size() - 2);
    if (Crc16X25(body) == GetU16(raw, raw.size() - 2))
      packet = body;
  }
  return true;
}

void FrameReader::Add(const char *bytes, size_t n)
{
  if (dropping_) {
    const char *flag = static_cast<const char *>(std::memchr(bytes, kFlag, n));
    if (!flag)
      return;
    // Bytes up to and including the first flag are dropped; what follows it starts a fresh frame.
    n -= static_cast<size_t>(flag + 1 - bytes);
    bytes = flag + 1;
    dropping_ = false;
  }
  buffer_.append(bytes, n);
  // Only a buffer with no flag at all is cleared; once a flag is held, Next is expected to drain
  // it.
  if (buffer_.size() > kMaxFrameBytes && buffer_.find(kFlag) == std::string::npos) {
    buffer_.clear();
    dropping_ = true;
  }
}

std::string BuildNvPacket(const NvPacket &p)
{
  std::string out(1, static_cast<char>(p.command));
  PutU16(out, p.item);
  // Longer data is cut to 128 bytes and shorter data is zero-padded, so the packet is always
  // kNvPacketBytes long.
  std::string data = p.data.substr(0, kNvItemBytes);
  data.resize(kNvItemBytes, '\0');
  out += data;
  PutU16(out, p.status);
  return out;
}

bool ParseNvPacket(const std::string &packet, NvPacket &p)
{
  if (packet.size() != kNvPacketBytes)
    return false;
  const auto command = static_cast<unsigned char>(packet[0]);
  if (command != kNvRead && command != kNvWrite)
    return false;
  p.command = command;
  p.item = GetU16(packet, 1);
  p.data = packet.substr(3, kNvItemBytes);
  p.status = GetU16(packet, 3 + kNvItemBytes);
  return true;
}

bool IsRefusal(const std::string &packet, unsigned char command)
{
  // In a refusal the error code comes first and the echoed request follows, so byte 1 is the
  // refused command; e.g. 0x14 0x26 refuses an NV read.
  if (packet.size() < 2 || static_cast<unsigned char>(packet[1]) != command)
    return false;
  for (unsigned char code : kRefusals)
    if (static_cast<unsigned char>(packet[0]) == code)
      return true;
  return false;
}

}  // namespace diag
