// The two checksums of the delta download: the packet CRC and the package's MD5 (libcrypto).
#include <openssl/evp.h>

#include <cstring>

#include "vant_sms_delta.h"

namespace {

// tables[0] is the byte-wise table; tables[k][n] advances tables[0][n] by k more zero bytes, so
// eight bytes take one step.
struct crc_tables {
  uint32_t t[8][256];
  constexpr crc_tables() : t{}
  {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++)
        c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++)
      for (int k = 1; k < 8; k++)
        t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
};
constexpr crc_tables k_crc;

inline uint32_t le32(const uint8_t *p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t vant_crc32_update(const void *data, size_t length, uint32_t crc)
{
  const auto *p = static_cast<const uint8_t *>(data);
  const auto &t = k_crc.t;
  for (; length >= 8; p += 8, length -= 8) {
    uint32_t a = crc ^ le32(p), b = le32(p + 4);
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; length > 0; p++, length--)
    crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

bool vant_md5_init(vant_foat_md5_ctx *ctx)
{
  memset(ctx->digest, 0, sizeof ctx->digest);
  if (!ctx->evp)
    ctx->evp = EVP_MD_CTX_new();
  return ctx->evp && EVP_DigestInit_ex(ctx->evp, EVP_md5(), nullptr) == 1;
}

void vant_md5_update(vant_foat_md5_ctx *ctx, const void *data, size_t length)
{
  EVP_DigestUpdate(ctx->evp, data, length);
}

void vant_md5_final(vant_foat_md5_ctx *ctx)
{
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx->evp, ctx->digest, &n);
}
