/*
 * Checks the checksums against known values and a bitwise reference, and the command builders
 * against exact texts. DeltaCommandsTest writes a settings file into the test's directory and
 * loads it into the CConfigUpdater singleton, so each test sets the verbs it needs. Take frees a
 * handed-out buffer while turning it into a string.
 */
#include <cstring>
#include <memory>
#include <string>

#include "delta_commands.h"
#include "serial_test_util.h"

namespace {

class DeltaCommandsTest : public mftest::SerialTest {
 protected:
  void Verbs(const std::string &mark)
  {
    // Only MARK_TYPE is written; on load every other key takes its default, so no verb carries
    // over from an earlier test.
    mftest::WriteBytes(dir_.path() / "settings.ini", "[MARK_TYPE]\n" + mark);
    CConfigUpdater::GetInstance().LoadFromFile(dir_.file("settings.ini"));
  }
  std::string P(const char *name) { return (dir_.path() / name).string(); }
  static std::string Take(char *buffer, int length)
  {
    // Owning the buffer first frees it with delete[], matching the builders' new[], even when it
    // is null.
    std::unique_ptr<char[]> hold(buffer);
    return buffer ? std::string(buffer, static_cast<size_t>(length)) : "<none>";
  }
};

TEST(DeltaChecksums, CrcStartsAtZeroWithoutFinalXor)
{
  EXPECT_EQ(Crc32Update("abc", 3, 0), 0xCA6598D0u);
  // The same value as a signed int is what a packet header prints.
  EXPECT_EQ(static_cast<int32_t>(Crc32Update("abc", 3, 0)), -899311408);
  // Zero bytes leave a zero register unchanged, since no start value or final XOR disturbs it.
  EXPECT_EQ(Crc32Update(std::string(4096, '\0').data(), 4096, 0), 0u);
  EXPECT_EQ(Crc32Update("123456789", 9, 0), 0x2DFD2D88u);  // the usual check value before its final XOR
  // Chaining the register across two calls gives the whole string's value.
  EXPECT_EQ(Crc32Update("6789", 4, Crc32Update("12345", 5, 0)), 0x2DFD2D88u);
  // The wide steps agree with the bit-at-a-time definition at every length and split point.
  std::string bytes;
  for (int i = 0; i < 70; ++i)
    bytes += static_cast<char>(i * 37 + 11);
  // Seventy bytes cover every remainder from 0 to 7 after several eight-byte steps.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    uint32_t bitwise = 0;
    for (size_t i = 0; i < n; ++i) {
      // The reference folds one byte into the register, then shifts it eight times.
      bitwise ^= static_cast<uint8_t>(bytes[i]);
      for (int k = 0; k < 8; ++k)
        bitwise = bitwise & 1 ? 0xEDB88320u ^ (bitwise >> 1) : bitwise >> 1;
    }
    EXPECT_EQ(Crc32Update(bytes.data(), n, 0), bitwise) << n;
    // Splitting at n/3 checks chaining when the first part ends mid-step: n=70 splits at 23.
    EXPECT_EQ(Crc32Update(bytes.data() + n / 3, n - n / 3, Crc32Update(bytes.data(), n / 3, 0)), bitwise) << n;
  }
}

TEST(DeltaChecksums, Md5Vectors)
{
  struct Case {
    std::string in;
    const char *hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const Case &c : cases) {
    Md5 md5;
    // Uneven pieces cross the 64-byte blocks.
    for (size_t at = 0; at < c.in.size(); at += 37)
      md5.Update(c.in.data() + at, std::min<size_t>(37, c.in.size() - at));
    uint8_t d[16];
    md5.Final(d);
    char hex[33] = {};
    for (int i = 0; i < 16; ++i)
      std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    EXPECT_STREQ(hex, c.hex) << c.in.substr(0, 20);
  }
}

TEST_F(DeltaCommandsTest, FileInfo)
{
  mftest::WriteBytes(dir_.path() / "d.zip", "abc");
  char digest[100] = {};
  // Preset to 7 so the check shows that size was written.
  uint32_t size = 7;
  EXPECT_EQ(GetDeltaFileInfo(P("d.zip").c_str(), size, digest), 0);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(digest, "900150983cd24fb0d6963f7d28e17f72");

  mftest::WriteBytes(dir_.path() / "empty.zip", "");
  char none[100] = {};
  EXPECT_EQ(GetDeltaFileInfo(P("empty.zip").c_str(), size, none), -1);
  // The empty file sets size to 0.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(GetDeltaFileInfo(P("absent.zip").c_str(), size, none), -1);
  // A missing file leaves the digest buffer untouched.
  EXPECT_STREQ(none, "");
}

TEST_F(DeltaCommandsTest, CommandTextsWithUpperCasedVerbs)
{
  Verbs("GTUDSET=at+gtudset\nGTUD=at+gtud\nGTUDCHECK=At+GtudCheck\nGTDELTA=at+gtdelta\n");
  char *b;
  int n;
  // 20 is the length of "AT+GTUDSET=1000000\r\n".
  EXPECT_EQ(Get_AT_total_len_checksum(1000000, b, n), 20);
  EXPECT_EQ(Take(b, n), "AT+GTUDSET=1000000\r\n");
  EXPECT_EQ(Get_AT_MD5SUM("900150983cd24fb0d6963f7d28e17f72", b, n), 1);
  EXPECT_EQ(Take(b, n), "AT+GTUDCHECK=900150983cd24fb0d6963f7d28e17f72\r\n");
  EXPECT_EQ(Get_AT_DELTA(b, n), 1);
  EXPECT_EQ(Take(b, n), "AT+GTDELTA=1\r\n");

  Verbs("GTUDSET=\n");  // not tested: the text begins with "="
  EXPECT_EQ(Get_AT_total_len_checksum(0, b, n), 4);
  EXPECT_EQ(Take(b, n), "=0\r\n");

  // A verb too long for the 100-byte buffer: refused, never cut.
  Verbs("GTUDCHECK=AT+" + std::string(61, 'X') + "\n");  // 99 characters: the most that fits
  EXPECT_EQ(Get_AT_MD5SUM("900150983cd24fb0d6963f7d28e17f72", b, n), 1);
  EXPECT_EQ(Take(b, n).size(), 99u);
  // One more X makes 100, which is refused. The 93-character GTUD verb also makes the packet
  // header below too long.
  Verbs("GTUDCHECK=AT+" + std::string(62, 'X') + "\nGTUD=AT+" + std::string(90, 'Y') + "\n");
  EXPECT_EQ(Get_AT_MD5SUM("900150983cd24fb0d6963f7d28e17f72", b, n), -1);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(n, 0);
  mftest::WriteBytes(dir_.path() / "p.zip", "abc");
  FILE *f = std::fopen(P("p.zip").c_str(), "rb");
  uint32_t offset = 0, packet = kDeltaPacketSize;
  char *header, *data;
  int hl, dl;
  // The header does not fit, so nothing is handed out and the offset stays 0.
  EXPECT_EQ(Get_AT_send_one_packege(f, 3, 0, offset, packet, header, hl, data, dl), -1);
  EXPECT_EQ(header, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(offset, 0u);
  std::fclose(f);
}

TEST_F(DeltaCommandsTest, PacketsOfAPackage)
{
  Verbs("GTUD=at+gtud\n");
  // One megabyte gives two full packets and a last one of 2048 bytes.
  std::string package(1048576, '\0');
  for (size_t i = 0; i < package.size(); ++i)
    package[i] = static_cast<char>(i * 7 + (i >> 12));
  package.replace(1048576 - 3, 3, "abc");
  mftest::WriteBytes(dir_.path() / "p.zip", package);
  FILE *f = std::fopen(P("p.zip").c_str(), "rb");
  uint32_t offset = 0;
  const uint32_t lengths[] = {523264, 523264, 2048};
  for (int index = 0; index < 3; ++index) {
    // Reset each time, because the call writes back the length it sent.
    uint32_t packet = kDeltaPacketSize;
    char *header, *data;
    int hl, dl;
    int n = Get_AT_send_one_packege(f, 1048576, index, offset, packet, header, hl, data, dl);
    std::unique_ptr<char[]> h(header), d(data);
    ASSERT_GT(n, 0);
    EXPECT_EQ(packet, lengths[index]);
    EXPECT_EQ(dl, static_cast<int>(lengths[index]));
    EXPECT_EQ(std::string(data, static_cast<size_t>(dl)), package.substr(index * 523264, lengths[index]));
    // Taken as signed, because the header prints the CRC as an int.
    int32_t crc = static_cast<int32_t>(Crc32Update(data, static_cast<size_t>(dl), 0));
    EXPECT_EQ(std::string(header, static_cast<size_t>(hl)),
              "AT+GTUD=" + std::to_string(lengths[index]) + "," + std::to_string(crc) + "," + std::to_string(index) + "\r\n");
    EXPECT_EQ(n, hl);
  }
  EXPECT_EQ(offset, 1048576u);
  std::fclose(f);

  // A packet size above the limit, and a short read: nothing handed out, the offset stays.
  f = std::fopen(P("p.zip").c_str(), "rb");
  offset = 0;
  uint32_t big = kDeltaPacketSize + 1;
  // Non-null starting values show that the call clears both pointers when it refuses.
  char *header = reinterpret_cast<char *>(1), *data = reinterpret_cast<char *>(1);
  int hl, dl;
  EXPECT_EQ(Get_AT_send_one_packege(f, 1048576, 0, offset, big, header, hl, data, dl), -1);
  EXPECT_EQ(header, nullptr);
  // At end of file the read comes up short, giving -1 with data null and the offset unchanged.
  std::fseek(f, 0, SEEK_END);
  uint32_t packet = kDeltaPacketSize;
  EXPECT_EQ(Get_AT_send_one_packege(f, 1048576, 0, offset, packet, header, hl, data, dl), -1);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(offset, 0u);
  std::fclose(f);
}

}  // namespace
