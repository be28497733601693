#include "vant_rsa.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "vant_log.h"

namespace {

struct BioFree {
  void operator()(BIO *b) const { BIO_free_all(b); }
};
struct PkeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// The daemon ends with exit() while a module thread may still answer a challenge, so the paths
// are never destroyed.
std::mutex g_paths_lock;
std::string &g_private_path = *new std::string(VANT_RSA_DEFAULT_PRIVATE_KEY_PATH);
std::string &g_public_path = *new std::string(VANT_RSA_DEFAULT_PUBLIC_KEY_PATH);

constexpr long kMaxKeyFile = 64 * 1024;

std::string key_path(bool is_private)
{
  std::lock_guard<std::mutex> lock(g_paths_lock);
  return is_private ? g_private_path : g_public_path;
}

// Whole key file as text; empty when it cannot be read.
std::string read_key_file(const std::string &path)
{
  std::string text;
  FILE *f = fopen(path.c_str(), "re");
  if (!f) {
    VANT_LOG(VANT_LOG_ERR, "open key file %s failed:%d\r\n", path.c_str(), errno);
    return text;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && text.size() < static_cast<size_t>(kMaxKeyFile))
    text.append(buf, n);
  bool bad = ferror(f) || text.size() >= static_cast<size_t>(kMaxKeyFile);
  fclose(f);
  if (bad) {
    VANT_LOG(VANT_LOG_ERR, "read key file %s failed\r\n", path.c_str());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
  }
  return text;
}

// An encrypted key would make OpenSSL ask for a pass phrase on the terminal; the daemon has none.
int no_pass_phrase(char *, int, int, void *)
{
  return -1;
}

// Parses the key of the given kind from its file; null after a logged failure.
PkeyPtr load_key(bool is_private)
{
  std::string text = read_key_file(key_path(is_private));
  if (text.empty())
    return nullptr;
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!bio) {
    VANT_LOG(VANT_LOG_ERR, "BIO_new_mem_buf failed!\r\n");
    OPENSSL_cleanse(text.data(), text.size());
    return nullptr;
  }
  PkeyPtr key(is_private ? PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr)
                         : PEM_read_bio_PUBKEY(bio.get(), nullptr, no_pass_phrase, nullptr));
  OPENSSL_cleanse(text.data(), text.size());
  if (!key) {
    VANT_LOG(VANT_LOG_ERR, is_private ? "PEM_read_bio_RSAPrivateKey failed!\r\n"
                                      : "PEM_read_bio_RSA_PUBKEY failed!\r\n");
    return nullptr;
  }
  // Every output buffer is sized for one 2048-bit block; any other key would overrun it.
  if (!EVP_PKEY_is_a(key.get(), "RSA") || EVP_PKEY_get_size(key.get()) != VANT_RSA_BLOCK_SIZE) {
    VANT_LOG(VANT_LOG_ERR, "key is not a 2048-bit RSA key, size:%d\r\n", EVP_PKEY_get_size(key.get()));
    return nullptr;
  }
  return key;
}

// A context for the key with OAEP padding (SHA-1, MGF1 SHA-1); init is the encrypt or decrypt init.
CtxPtr oaep_ctx(EVP_PKEY *key, int (*init)(EVP_PKEY_CTX *))
{
  CtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!ctx || init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) <= 0)
    return nullptr;
  return ctx;
}

}  // namespace

void vant_rsa_set_key_paths(const char *private_key_path, const char *public_key_path)
{
  std::lock_guard<std::mutex> lock(g_paths_lock);
  g_private_path = private_key_path ? private_key_path : VANT_RSA_DEFAULT_PRIVATE_KEY_PATH;
  g_public_path = public_key_path ? public_key_path : VANT_RSA_DEFAULT_PUBLIC_KEY_PATH;
}

int vant_rand_digit_string(int count, char *buf)
{
  if (count <= 0)
    return 0;
  if (!buf)
    return -1;
  int have = 0;
  unsigned char raw[64];
  while (have < count) {
    ssize_t n = getrandom(raw, sizeof raw, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      VANT_LOG(VANT_LOG_ERR, "getrandom failed:%d\r\n", n < 0 ? errno : 0);
      return -1;
    }
    // 250 is the largest multiple of 10 that fits a byte: every digit is equally likely.
    for (ssize_t i = 0; i < n && have < count; i++)
      if (raw[i] < 250)
        buf[have++] = static_cast<char>('0' + raw[i] % 10);
  }
  OPENSSL_cleanse(raw, sizeof raw);
  return 0;
}

int vant_rsa_pub_encrypt_c(const char *plaintext, unsigned char **out)
{
  if (!plaintext || !out || !*out) {
    VANT_LOG(VANT_LOG_ERR, "Input str is NULL.\r\n");
    return 0;
  }
  PkeyPtr key = load_key(false);
  if (!key)
    return 0;
  size_t len = strlen(plaintext);
  if (len > VANT_RSA_MAX_PLAINTEXT) {
    VANT_LOG(VANT_LOG_ERR, "ClearText is too long!\r\n");
    return 0;
  }
  CtxPtr ctx = oaep_ctx(key.get(), EVP_PKEY_encrypt_init);
  unsigned char work[VANT_RSA_OUT_SIZE] = {0};
  size_t work_len = VANT_RSA_BLOCK_SIZE;
  if (!ctx || EVP_PKEY_encrypt(ctx.get(), work, &work_len, reinterpret_cast<const unsigned char *>(plaintext),
                               len) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "RSA_public_encrypt failed!\r\n");
    return -1;
  }
  memcpy(*out, work, work_len);
  (*out)[work_len] = 0;
  return static_cast<int>(work_len);
}

int vant_rsa_prv_decrypt_c(const unsigned char *ciphertext, unsigned char **out)
{
  if (!ciphertext || !out || !*out) {
    VANT_LOG(VANT_LOG_ERR, "Input str is NULL\r\n");
    return 0;
  }
  PkeyPtr key = load_key(true);
  if (!key)
    return 0;
  VANT_LOG(VANT_LOG_ERR, "RSA_size%d\r\n", EVP_PKEY_get_size(key.get()));
  CtxPtr ctx = oaep_ctx(key.get(), EVP_PKEY_decrypt_init);
  unsigned char work[VANT_RSA_OUT_SIZE] = {0};
  size_t work_len = VANT_RSA_BLOCK_SIZE;
  if (!ctx || EVP_PKEY_decrypt(ctx.get(), work, &work_len, ciphertext, VANT_RSA_BLOCK_SIZE) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "RSA_private_decrypt failed!\r\n");
    return -1;
  }
  memcpy(*out, work, work_len);
  (*out)[work_len] = 0;
  OPENSSL_cleanse(work, sizeof work);
  return static_cast<int>(work_len);
}

int vant_rsa_prv_decrypt_brase64(const char *text, unsigned char **out)
{
  if (!text || !out || !*out) {
    VANT_LOG(VANT_LOG_ERR, "Input str is NULL\r\n");
    return -1;
  }
  size_t len = strnlen(text, VANT_RSA_MAX_BASE64_LEN + 1);
  if (len > VANT_RSA_MAX_BASE64_LEN) {
    VANT_LOG(VANT_LOG_ERR, "Base64 text longer than %d characters\r\n", VANT_RSA_MAX_BASE64_LEN);
    return -1;
  }
  unsigned char decoded[VANT_RSA_BASE64_BUF_SIZE] = {0};
  unsigned char *p = decoded;
  int n = vant_base64_decode_block(text, static_cast<int>(len), &p);
  if (n < 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_base64_decode_block failed! Result::%d\r\n", n);
    return -1;
  }
  int rc = vant_rsa_prv_decrypt_c(decoded, out);
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_rsa_prv_decrypt_c failed! Result::%d\r\n", rc);
    return -1;
  }
  return rc;
}

int vant_base64_encode_block(const unsigned char *in, int len, char **out)
{
  if (!in || len < 0 || !out || !*out)
    return -1;
  return EVP_EncodeBlock(reinterpret_cast<unsigned char *>(*out), in, len);
}

int vant_base64_decode_block(const char *in, int len, unsigned char **out)
{
  if (!in || len < 0 || !out || !*out)
    return -1;
  return EVP_DecodeBlock(*out, reinterpret_cast<const unsigned char *>(in), len);
}
