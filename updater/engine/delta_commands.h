// The delta package's AT commands, its packets and their checksums: MD5 of the whole package,
// and per packet a CRC-32 with the register starting at 0 and no final XOR, as the module checks.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t kDeltaPacketSize = 523264;  // 0x7FC00
constexpr int kCommandBufferSize = 100;       // a command text has at most 99 characters

uint32_t Crc32Update(const void *data, size_t length, uint32_t crc);

class Md5 {
 public:
  Md5();
  void Update(const void *data, size_t length);
  void Final(uint8_t digest[16]);

 private:
  void Block(const uint8_t *p);
  uint32_t state_[4];
  uint64_t bytes_ = 0;
  uint8_t buffer_[64];
};

// 0 with the size and the digest (32 lower-case hex digits copied into a zero-filled buffer of
// at least 33 bytes) known, -1 otherwise.
int GetDeltaFileInfo(const char *path, uint32_t &size, char *digest);

// The builders hand out a new[] buffer of 100 bytes and the text's length. A text that would not
// fit gives no buffer (nullptr, length 0) and -1.
int Get_AT_total_len_checksum(uint32_t size, char *&buffer, int &length);
// -1 on a packet size above 523264, a short read or a header that does not fit: nothing handed out.
int Get_AT_send_one_packege(FILE *file, uint32_t packageSize, int index, uint32_t &offset, uint32_t &packetSize,
                            char *&header, int &headerLength, char *&data, int &dataLength);
int Get_AT_MD5SUM(const char *digest, char *&buffer, int &length);
int Get_AT_DELTA(char *&buffer, int &length);
