// The delta download's checksums: the packet CRC against its check values and a bit-by-bit
// reference, the MD5 fed in pieces.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vant_sms_delta.h"

namespace {

// One bit at a time, straight from the reflected polynomial.
uint32_t crc_bitwise(const uint8_t *p, size_t n, uint32_t crc)
{
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int k = 0; k < 8; k++)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

uint32_t crc_of(const std::string &s, uint32_t start = 0)
{
  return vant_crc32_update(s.data(), s.size(), start);
}

TEST(DeltaChecksum, CheckValues)
{
  EXPECT_EQ(crc_of("123456789"), 0x2DFD2D88u);
  EXPECT_EQ(crc_of("abc"), 0xCA6598D0u);
  EXPECT_EQ(static_cast<int32_t>(crc_of("abc")), -899311408);
  EXPECT_EQ(crc_of(std::string(1, '\0')), 0u);
  EXPECT_EQ(crc_of(std::string(2, '\0')), 0u);
  EXPECT_EQ(crc_of("", 0x12345678u), 0x12345678u);
}

// Every length and alignment around the eight-byte steps, from any start value.
TEST(DeltaChecksum, MatchesBitwiseReference)
{
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(200);
  for (auto &b : buf)
    b = static_cast<uint8_t>(rng());
  for (size_t off = 0; off < 8; off++)
    for (size_t len = 0; len + off <= buf.size(); len++) {
      uint32_t start = len % 3 == 0 ? 0 : static_cast<uint32_t>(rng());
      ASSERT_EQ(vant_crc32_update(buf.data() + off, len, start), crc_bitwise(buf.data() + off, len, start))
          << off << " " << len;
    }
  // Continuing from an earlier value is the same as one pass.
  EXPECT_EQ(vant_crc32_update(buf.data() + 13, 187, vant_crc32_update(buf.data(), 13, 0)),
            vant_crc32_update(buf.data(), 200, 0));
}

std::string hex(const uint8_t *d)
{
  char out[33];
  for (int i = 0; i < 16; i++)
    snprintf(out + 2 * i, 3, "%02x", d[i]);
  return out;
}

TEST(DeltaChecksum, Md5InPiecesAndRestarted)
{
  vant_foat_md5_ctx ctx{};
  ASSERT_TRUE(vant_md5_init(&ctx));
  vant_md5_update(&ctx, "a", 1);
  vant_md5_update(&ctx, "bc", 2);
  vant_md5_final(&ctx);
  EXPECT_EQ(hex(ctx.digest), "900150983cd24fb0d6963f7d28e17f72");
  // A restart forgets what came before.
  ASSERT_TRUE(vant_md5_init(&ctx));
  std::string million(1000000, 'a');
  vant_md5_update(&ctx, million.data(), 523264);
  vant_md5_update(&ctx, million.data() + 523264, million.size() - 523264);
  vant_md5_final(&ctx);
  EXPECT_EQ(hex(ctx.digest), "7707d6ae4e027c70eea2a935c2296f21");
  EVP_MD_CTX_free(ctx.evp);
}

}  // namespace
