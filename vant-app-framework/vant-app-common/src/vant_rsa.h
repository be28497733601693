// RSA challenge-response: a random challenge of decimal digits, OAEP (SHA-1) encryption with the
// public key, decryption of one block with the private key (also from Base64 text), and Base64
// blocks. The keys are 2048-bit RSA keys in PEM files (public: SubjectPublicKeyInfo; private:
// unencrypted PKCS#8 or traditional RSA); both files are read and parsed on every call.
#pragma once

enum {
  VANT_RSA_BLOCK_SIZE = 256,                    // 2048-bit keys only
  VANT_RSA_OUT_SIZE = VANT_RSA_BLOCK_SIZE + 1,  // what every output buffer must hold
  VANT_RSA_MAX_PLAINTEXT = VANT_RSA_BLOCK_SIZE - 42,
  VANT_RSA_BASE64_BUF_SIZE = 512,               // decoded bytes vant_rsa_prv_decrypt_brase64 takes
  VANT_RSA_MAX_BASE64_LEN = VANT_RSA_BASE64_BUF_SIZE / 3 * 4,  // 680 characters
};

#define VANT_RSA_DEFAULT_PRIVATE_KEY_PATH "/data/vant-resource/rsa/challenge_private.pem"
#define VANT_RSA_DEFAULT_PUBLIC_KEY_PATH "/data/vant-resource/rsa/challenge_public.pem"

// Where the keys are read from. A null path restores that key's default. Thread-safe.
void vant_rsa_set_key_paths(const char *private_key_path, const char *public_key_path);

// Writes count random digits '0'..'9' to buf (no terminator) from the operating system's random
// source. 0 on success (also for count <= 0, writing nothing); -1 without a buffer or when the
// random source fails (the buffer's contents are then unspecified).
int vant_rand_digit_string(int count, char *buf);

// Encrypts the text (up to 214 bytes, without its terminator) with the public key into *out
// (VANT_RSA_OUT_SIZE bytes: the 256-byte block and a zero). Returns 256; 0 for an absent input,
// a text too long or a key that cannot be read; -1 when the encryption fails.
int vant_rsa_pub_encrypt_c(const char *plaintext, unsigned char **out);

// Decrypts one 256-byte block with the private key into *out (VANT_RSA_OUT_SIZE bytes: the
// plaintext and a zero). Returns the plaintext length; 0 for an absent input or a key that cannot
// be read; -1 when the decryption fails (wrong key, wrong padding, damaged block).
int vant_rsa_prv_decrypt_c(const unsigned char *ciphertext, unsigned char **out);

// Decodes Base64 text (at most VANT_RSA_MAX_BASE64_LEN characters) and decrypts its first block
// into *out as vant_rsa_prv_decrypt_c does. Returns the plaintext length (0 when the decryption
// step returned 0), or -1 for absent, over-long or invalid text or a failed decryption; *out is
// left untouched on failure.
int vant_rsa_prv_decrypt_brase64(const char *text, unsigned char **out);

// Base64 of len bytes into *out (4 * ceil(len / 3) + 1 bytes): characters written, then a zero.
// -1 for an absent input.
int vant_base64_encode_block(const unsigned char *in, int len, char **out);

// Decodes len characters of Base64 into *out (3 * len / 4 bytes); the count includes the zero
// bytes '=' padding stands for. -1 for an absent input or text that is not valid Base64.
int vant_base64_decode_block(const char *in, int len, unsigned char **out);
