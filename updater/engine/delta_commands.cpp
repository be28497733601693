/*
 * Builds the AT commands of a delta-package download and the checksums they carry.
 * GetDeltaFileInfo reads the package once for its size and MD5 hex digest, which
 * Get_AT_total_len_checksum and Get_AT_MD5SUM put into commands. Get_AT_send_one_packege reads the
 * file one packet at a time, advancing the caller's offset and tagging each packet with its CRC-32
 * and index. Each verb comes from the CConfigUpdater singleton, so its settings must be loaded
 * first. Every buffer handed out is new[] and the caller's to delete[].
 */
#include "delta_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config_updater.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_files.h"
#include "text_convert.h"

namespace {

// Eight tables so the checksum takes eight bytes per step: a packet is half a megabyte.
struct CrcTable {
  // t[0] is the byte-at-a-time table; t[k] gives a byte's effect after k further zero bytes, which
  // lets eight bytes be folded at once.
  uint32_t t[8][256];
  CrcTable()
  {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k)
        t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

// Only called with shifts from kMd5S, all between 4 and 23, so neither shift reaches 32.
uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

const uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kMd5S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                       14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The verb of a command: from the settings, in the ANSI code page, upper-cased.
std::string Verb(const CStringW &setting)
{
  CStringA verb = CStringWToA(setting);
  // Upper-casing happens after the conversion, so a setting of at+gtud gives AT+GTUD.
  verb.MakeUpper();
  return verb;
}

void FoatLog(const std::string &text)
{
  // With no log object nothing is logged, but the command is still built.
  if (g_pLog)
    g_pLog->WriteFormat(3, text.c_str());
}

// A zero-filled 100-byte buffer holding text, or nullptr when the text would not fit.
char *CommandBuffer(const std::string &text)
{
  // A text of exactly 100 characters is refused too, because the last byte must stay zero as the
  // terminator.
  if (text.size() >= static_cast<size_t>(kCommandBufferSize)) {
    FoatLog("Command refused, longer than 99 characters: " + text.substr(0, 40) + "...");
    return nullptr;
  }
  // The trailing () zero-fills all 100 bytes, so the copied text is already terminated.
  char *b = new char[kCommandBufferSize]();
  std::memcpy(b, text.data(), text.size());
  return b;
}

int HandOut(const std::string &text, char *&buffer, int &length)
{
  buffer = CommandBuffer(text);
  // On refusal, buffer is nullptr, length is 0 and the result is -1; otherwise the result equals
  // the length.
  length = buffer ? static_cast<int>(text.size()) : 0;
  return buffer ? length : -1;
}

void Say(const std::string &text)
{
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

uint32_t Crc32Update(const void *data, size_t length, uint32_t crc)
{
  static const CrcTable table;
  const auto *p = static_cast<const uint8_t *>(data);
  const auto &t = table.t;
  // The first four bytes are XORed into the register little-endian; the next four have no register
  // bits to mix with and enter through their own tables.
  for (; length >= 8; p += 8, length -= 8) {
    const uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  // The remaining 0 to 7 bytes go one at a time: with length 11, one wide step runs, then three
  // bytes here.
  for (; length > 0; ++p, --length)
    crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  // There is no final XOR and the caller chooses the start value, so a later call continues from
  // this one: "12345" then "6789" gives the value of "123456789".
  return crc;
}

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void Md5::Block(const uint8_t *p)
{
  uint32_t m[16];
  // Message words are read little-endian whatever the host's byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 | uint32_t(p[i * 4 + 3]) << 24;
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round takes the message words in its own order: at i=16 this takes word (80+1)%16 =
      // 1.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The registers move one place along; only b takes the new mix, which is built from the old a.
    uint32_t next = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kMd5K[i] + m[g], kMd5S[i]);
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(const void *data, size_t length)
{
  const auto *p = static_cast<const uint8_t *>(data);
  // Bytes left waiting by an earlier call; they are already counted in bytes_ but not yet hashed.
  size_t have = bytes_ % 64;
  bytes_ += length;
  while (length > 0) {
    // With 30 bytes waiting, a 100-byte call hashes one block with 34 bytes and another with 64,
    // and leaves 2 waiting.
    size_t take = std::min(length, 64 - have);
    std::memcpy(buffer_ + have, p, take);
    have += take;
    p += take;
    length -= take;
    if (have == 64) {
      Block(buffer_);
      have = 0;
    }
  }
}

void Md5::Final(uint8_t digest[16])
{
  // Taken before padding, because the padding goes through Update and raises bytes_.
  const uint64_t bits = bytes_ * 8;
  const uint8_t pad = 0x80;
  Update(&pad, 1);
  const uint8_t zero = 0;
  // Pads with zeros up to 56 bytes past a block boundary, leaving eight for the length: after 55
  // data bytes, 0x80 makes 56 and no zero is added.
  while (bytes_ % 64 != 56)
    Update(&zero, 1);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i)
    len[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(len, 8);
  // Final changes bytes_ and state_, so one object yields one digest.
  for (int i = 0; i < 16; ++i)
    digest[i] = static_cast<uint8_t>(state_[i / 4] >> (8 * (i % 4)));
}

int GetDeltaFileInfo(const char *path, uint32_t &size, char *digest)
{
  const CStringW wide = CStringAToW(path);
  // A missing file is reported on standard output, and -1 is returned before size is touched.
  if (!mfplat::FileExists(wide)) {
    Say(kit::Format("'%s' is not existed.\n", path));
    return -1;
  }
  FILE *f = mfplat::OpenFile(wide, "rb");
  // The size comes from seeking to the end; a failed open, seek or tell gives -1, which is taken
  // as size 0.
  long end = f && std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  size = end > 0 ? static_cast<uint32_t>(end) : 0;
  if (size == 0) {
    Say(kit::Format("Get the size of '%s' failed!\n", path));
    if (f)
      std::fclose(f);
    return -1;
  }
  // Back to the start, since the read loop reads from the current position.
  std::rewind(f);
  Md5 md5;
  std::vector<char> block(4096);
  // Reads in 4096-byte pieces; any short read ends the call with -1.
  for (uint32_t done = 0; done < size;) {
    size_t want = std::min<uint32_t>(4096, size - done);
    if (std::fread(block.data(), 1, want, f) != want) {
      Say(kit::Format("read '%s' failed!\n", path));
      std::fclose(f);
      return -1;
    }
    md5.Update(block.data(), want);
    done += static_cast<uint32_t>(want);
  }
  std::fclose(f);
  uint8_t d[16];
  md5.Final(d);
  char hex[33];
  for (int i = 0; i < 16; ++i)
    std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
  // Only the 32 digits are copied, not snprintf's terminator, so the caller's buffer must already
  // be zeroed.
  std::memcpy(digest, hex, 32);
  return 0;
}

int Get_AT_total_len_checksum(uint32_t size, char *&buffer, int &length)
{
  const std::string verb = Verb(CConfigUpdater::GetInstance().GetGTUDSET());
  // The size is printed as a signed int: 1000000 gives "AT+GTUDSET=1000000\r\n", 20 characters.
  int n = HandOut(kit::Format("%s=%d\r\n", verb, static_cast<int>(size)), buffer, length);
  FoatLog("Get_AT_total_len_checksum()");
  return n;
}

int Get_AT_send_one_packege(FILE *file, uint32_t packageSize, int index, uint32_t &offset, uint32_t &packetSize,
                            char *&header, int &headerLength, char *&data, int &dataLength)
{
  header = data = nullptr;
  headerLength = dataLength = 0;
  // Checked before any read, so on this refusal the file position and offset stay as they were.
  if (packetSize > kDeltaPacketSize || !file)
    return -1;
  const uint32_t left = packageSize - offset;
  // The last packet is whatever is left: a 1048576-byte package sent in packets of 523264 ends
  // with one of 2048.
  const uint32_t length = std::min(left, packetSize);
  std::vector<char> bytes(length);
  if (length > 0 && std::fread(bytes.data(), 1, length, file) != length) {
    Say("read failed!\n");
    return -1;
  }
  // Each packet's CRC starts again from 0.
  const uint32_t crc = Crc32Update(bytes.data(), length, 0);
  const std::string verb = Verb(CConfigUpdater::GetInstance().GetGTUD());
  const std::string text =
      kit::Format("%s=%d,%d,%d\r\n", verb, static_cast<int>(length), static_cast<int>(crc), index);
  header = CommandBuffer(text);
  if (!header)
    return -1;
  headerLength = static_cast<int>(text.size());
  // At least one byte is allocated, so new[] never gets a zero length.
  data = new char[length ? length : 1]();
  std::memcpy(data, bytes.data(), length);
  dataLength = static_cast<int>(length);
  // packetSize is written back with the length actually sent, so the caller sees the shorter last
  // packet.
  packetSize = length;
  offset += length;
  FoatLog(kit::Format("Get_AT_send_one_packege():nbuflen_2=%d, pack_sum=%u, pack_num=%d", static_cast<int>(length),
                      crc, index));
  // The result is the header's length, not the data's.
  return headerLength;
}

int Get_AT_MD5SUM(const char *digest, char *&buffer, int &length)
{
  const std::string verb = Verb(CConfigUpdater::GetInstance().GetGTUDCHECK());
  const std::string text = kit::Format("%s=%s\r\n", verb, std::string(digest));
  int n = HandOut(text, buffer, length);
  FoatLog("Get_AT_MD5SUM():" + text);
  // The digest and delta builders return 1 on success rather than the length.
  return n < 0 ? -1 : 1;
}

int Get_AT_DELTA(char *&buffer, int &length)
{
  const std::string verb = Verb(CConfigUpdater::GetInstance().GetGTDELTA());
  int n = HandOut(verb + "=1\r\n", buffer, length);
  FoatLog("Get_AT_DELTA()");
  return n < 0 ? -1 : 1;
}
