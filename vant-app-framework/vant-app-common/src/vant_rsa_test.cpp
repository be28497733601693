#include "vant_rsa.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vant_log.h"
#include "vant_test_log.h"

namespace {

EVP_PKEY *make_key(const char *type, size_t bits)
{
  EVP_PKEY *key = std::string(type) == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                            : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits);
  EXPECT_NE(key, nullptr);
  return key;
}

void write_pem(const std::string &path, EVP_PKEY *key, bool is_private, const char *pass = nullptr)
{
  BIO *bio = BIO_new_file(path.c_str(), "w");
  ASSERT_NE(bio, nullptr);
  int ok = is_private ? PEM_write_bio_PrivateKey(bio, key, pass ? EVP_aes_128_cbc() : nullptr,
                                                 nullptr, 0, nullptr, const_cast<char *>(pass))
                      : PEM_write_bio_PUBKEY(bio, key);
  BIO_free_all(bio);
  ASSERT_EQ(ok, 1);
}

void write_file(const std::string &path, const std::string &text)
{
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// Ciphertext of text under key with the given padding, made without the unit under test.
std::vector<unsigned char> encrypt_with(EVP_PKEY *key, const std::string &text, int padding)
{
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  std::vector<unsigned char> out(EVP_PKEY_get_size(key));
  size_t len = out.size();
  bool ok = ctx && EVP_PKEY_encrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, padding) > 0 &&
            EVP_PKEY_encrypt(ctx, out.data(), &len, reinterpret_cast<const unsigned char *>(text.data()),
                             text.size()) > 0;
  EVP_PKEY_CTX_free(ctx);
  EXPECT_TRUE(ok);
  out.resize(len);
  return out;
}

std::string base64(const std::vector<unsigned char> &bytes)
{
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  char *p = &text[0];
  int n = vant_base64_encode_block(bytes.data(), static_cast<int>(bytes.size()), &p);
  EXPECT_GE(n, 0);
  text.resize(n < 0 ? 0 : n);
  return text;
}

class Rsa : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    char tmpl[] = "/tmp/vant_rsa_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    key_ = make_key("RSA", 2048);
    other_ = make_key("RSA", 2048);
    write_pem(dir_ + "/prv.pem", key_, true);
    write_pem(dir_ + "/pub.pem", key_, false);
  }
  static void TearDownTestSuite()
  {
    EVP_PKEY_free(key_);
    EVP_PKEY_free(other_);  // the key files go with the sandbox's /tmp
  }
  void SetUp() override
  {
    vant_rsa_set_key_paths((dir_ + "/prv.pem").c_str(), (dir_ + "/pub.pem").c_str());
  }
  void TearDown() override { vant_rsa_set_key_paths(nullptr, nullptr); }

  static std::string dir_;
  static EVP_PKEY *key_;
  static EVP_PKEY *other_;
  unsigned char out_buf_[VANT_RSA_OUT_SIZE];
  unsigned char *out_ = out_buf_;
  vant_test_log log_;  // the diag line ends with the message as the unit wrote it
};

std::string Rsa::dir_;
EVP_PKEY *Rsa::key_;
EVP_PKEY *Rsa::other_;

// The challenge as the SIM service uses it: digits out, encrypted answer in, same digits back.
TEST_F(Rsa, ChallengeRoundTrip)
{
  char challenge[512] = {0};
  ASSERT_EQ(vant_rand_digit_string(32, challenge), 0);
  ASSERT_EQ(strlen(challenge), 32u);

  ASSERT_EQ(vant_rsa_pub_encrypt_c(challenge, &out_), 256);
  EXPECT_EQ(out_buf_[256], 0);
  std::string answer = base64(std::vector<unsigned char>(out_buf_, out_buf_ + 256));
  EXPECT_EQ(answer.size(), 344u);

  unsigned char plain_buf[VANT_RSA_OUT_SIZE];
  memset(plain_buf, 0xAA, sizeof plain_buf);
  unsigned char *plain = plain_buf;
  ASSERT_EQ(vant_rsa_prv_decrypt_brase64(answer.c_str(), &plain), 32);
  EXPECT_STREQ(reinterpret_cast<char *>(plain_buf), challenge);

  // A text at the limit, and the empty text, survive the trip too.
  for (const std::string &text : {std::string(214, 'x'), std::string()}) {
    ASSERT_EQ(vant_rsa_pub_encrypt_c(text.c_str(), &out_), 256);
    ASSERT_EQ(vant_rsa_prv_decrypt_c(out_buf_, &plain), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain_buf)), text);
  }
  EXPECT_TRUE(log_.has_suffix("RSA_size256\r\n"));
}

TEST_F(Rsa, RefusesTextTooLongForOneBlock)
{
  memset(out_buf_, 0xAA, sizeof out_buf_);
  EXPECT_EQ(vant_rsa_pub_encrypt_c(std::string(215, 'x').c_str(), &out_), 0);
  EXPECT_TRUE(log_.has_suffix("ClearText is too long!\r\n"));
  EXPECT_EQ(out_buf_[0], 0xAA);
  EXPECT_EQ(vant_rsa_pub_encrypt_c(nullptr, &out_), 0);
  EXPECT_TRUE(log_.has_suffix("Input str is NULL.\r\n"));
}

// Blocks made with another key, with the other padding or damaged on the way are refused.
TEST_F(Rsa, RefusesForeignCiphertexts)
{
  const std::string digits = "01234567890123456789012345678901";
  std::vector<unsigned char> damaged = encrypt_with(key_, digits, RSA_PKCS1_OAEP_PADDING);
  damaged[100] ^= 1;
  const std::vector<unsigned char> cases[] = {
      encrypt_with(other_, digits, RSA_PKCS1_OAEP_PADDING),
      encrypt_with(key_, digits, RSA_PKCS1_PADDING),
      damaged,
  };
  for (const auto &block : cases) {
    log_.clear();
    memset(out_buf_, 0xAA, sizeof out_buf_);
    EXPECT_EQ(vant_rsa_prv_decrypt_c(block.data(), &out_), -1);
    EXPECT_EQ(vant_rsa_prv_decrypt_brase64(base64(block).c_str(), &out_), -1);
    EXPECT_TRUE(log_.has_suffix("RSA_private_decrypt failed!\r\n"));
    EXPECT_TRUE(log_.has_suffix("vant_rsa_prv_decrypt_c failed! Result::-1\r\n"));
    EXPECT_EQ(out_buf_[0], 0xAA);
  }
  EXPECT_EQ(vant_rsa_prv_decrypt_c(nullptr, &out_), 0);
}

TEST_F(Rsa, RefusesBadBase64Text)
{
  struct Case {
    std::string text;
    const char *log;
  } cases[] = {
      {"not base64!", "vant_base64_decode_block failed! Result::-1\r\n"},
      {"QUJ", "vant_base64_decode_block failed! Result::-1\r\n"},
      {std::string(684, 'A'), "Base64 text longer than 680 characters\r\n"},
      {std::string(5000, 'A'), "Base64 text longer than 680 characters\r\n"},
      // Valid, fits, but no block of ours.
      {std::string(680, 'A'), "vant_rsa_prv_decrypt_c failed! Result::-1\r\n"},
  };
  for (const Case &c : cases) {
    log_.clear();
    memset(out_buf_, 0xAA, sizeof out_buf_);
    EXPECT_EQ(vant_rsa_prv_decrypt_brase64(c.text.c_str(), &out_), -1) << c.text.size();
    EXPECT_TRUE(log_.has_suffix(c.log)) << c.text.size();
    EXPECT_EQ(out_buf_[0], 0xAA);
  }
  EXPECT_EQ(vant_rsa_prv_decrypt_brase64(nullptr, &out_), -1);
}

// Key files that are missing, unreadable as keys, locked by a pass phrase or of the wrong kind:
// nothing is written and the result is 0.
TEST_F(Rsa, KeysThatCannotBeUsed)
{
  EVP_PKEY *big = make_key("RSA", 3072);
  EVP_PKEY *ec = make_key("EC", 0);
  write_pem(dir_ + "/big_prv.pem", big, true);
  write_pem(dir_ + "/big_pub.pem", big, false);
  write_pem(dir_ + "/ec_prv.pem", ec, true);
  write_pem(dir_ + "/ec_pub.pem", ec, false);
  write_pem(dir_ + "/locked_prv.pem", key_, true, "secret");
  write_file(dir_ + "/junk.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");

  const std::string block = base64(encrypt_with(key_, "1234", RSA_PKCS1_OAEP_PADDING));
  struct Case {
    std::string prv, pub;
  } cases[] = {
      {"/missing_prv.pem", "/missing_pub.pem"},
      {"/big_prv.pem", "/big_pub.pem"},
      {"/ec_prv.pem", "/ec_pub.pem"},
      {"/locked_prv.pem", "/junk.pem"},
      {"/junk.pem", "/junk.pem"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prv);
    vant_rsa_set_key_paths((dir_ + c.prv).c_str(), (dir_ + c.pub).c_str());
    memset(out_buf_, 0xAA, sizeof out_buf_);
    EXPECT_EQ(vant_rsa_pub_encrypt_c("1234", &out_), 0);
    EXPECT_EQ(vant_rsa_prv_decrypt_brase64(block.c_str(), &out_), 0);
    EXPECT_EQ(out_buf_[0], 0xAA);
  }
  EVP_PKEY_free(big);
  EVP_PKEY_free(ec);
}

TEST(RsaDigits, DrawsEveryDigitFromTheRandomSource)
{
  char buf[1001];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(vant_rand_digit_string(0, buf), 0);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(vant_rand_digit_string(-1, buf), 0);
  EXPECT_EQ(vant_rand_digit_string(1, nullptr), -1);

  ASSERT_EQ(vant_rand_digit_string(1000, buf), 0);
  EXPECT_EQ(buf[1000], 'x');
  int seen[10] = {0};
  for (int i = 0; i < 1000; i++) {
    ASSERT_TRUE(buf[i] >= '0' && buf[i] <= '9') << i;
    seen[buf[i] - '0']++;
  }
  for (int d = 0; d < 10; d++)
    EXPECT_GT(seen[d], 0) << d;

  // Unlike a generator seeded with the time, two draws in the same second differ.
  char a[33] = {0}, b[33] = {0};
  ASSERT_EQ(vant_rand_digit_string(32, a), 0);
  ASSERT_EQ(vant_rand_digit_string(32, b), 0);
  EXPECT_STRNE(a, b);
}

TEST(RsaBase64, Blocks)
{
  struct Case {
    std::string bytes, text;
    int decoded;  // counts the bytes '=' stands for
  } cases[] = {
      {"", "", 0}, {"f", "Zg==", 3}, {"fo", "Zm8=", 3}, {"foo", "Zm9v", 3}, {"foob", "Zm9vYg==", 6},
  };
  for (const Case &c : cases) {
    char text_buf[16] = {0};
    char *text = text_buf;
    EXPECT_EQ(vant_base64_encode_block(reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                       static_cast<int>(c.bytes.size()), &text),
              static_cast<int>(c.text.size()));
    EXPECT_EQ(std::string(text_buf), c.text);
    unsigned char bytes_buf[16] = {0};
    unsigned char *bytes = bytes_buf;
    EXPECT_EQ(vant_base64_decode_block(c.text.c_str(), static_cast<int>(c.text.size()), &bytes), c.decoded);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes_buf)), c.bytes);
  }
  char text_buf[8];
  char *text = text_buf;
  unsigned char bytes_buf[8];
  unsigned char *bytes = bytes_buf;
  EXPECT_EQ(vant_base64_encode_block(nullptr, 1, &text), -1);
  EXPECT_EQ(vant_base64_decode_block(nullptr, 4, &bytes), -1);
  EXPECT_EQ(vant_base64_decode_block("Zg=!", 4, &bytes), -1);
}

TEST(RsaKeyPaths, OutliveExitWhileAChallengeRuns)
{
  // The daemon ends with exit() while a module thread may be answering a challenge.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vant_log_set_level(4);
        std::atomic<bool> running{false};
        std::thread([&running] {
          unsigned char block[VANT_RSA_OUT_SIZE];
          unsigned char *out = block;
          for (;;) {
            vant_rsa_pub_encrypt_c("123456", &out);
            running = true;
          }
        }).detach();
        while (!running)
          std::this_thread::yield();
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
