// Firmware delta download: the package arrives in checked packets over AT data mode and is stored
// in "/data/delta.zip"; its MD5 digest is compared at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#define VANT_FOAT_FILE "/data/delta.zip"

enum : int32_t {
  VANT_FOAT_PACKET_MAX = 523264,  // the updater's packet size
  VANT_FOAT_TIMEOUT_S = 5,
  // Packet results (the exit code of the packet's data mode).
  VANT_GTUD_OK = 0,
  VANT_GTUD_REFUSED = 3,   // length, checksum, order or size
  VANT_GTUD_NO_FILE = 4,   // the file cannot be opened
  VANT_GTUD_SHORT_WRITE = 7,
};

// The transfer's state between commands; module thread only.
struct vant_foat_recv_ctx {
  int32_t total_size;  // from +GTUDSET
  int32_t pack_size;   // the packet now announced
  int32_t pack_crc;
  int32_t pack_num;
  int32_t offset;      // bytes of the package stored so far
  int32_t packs_done;  // packets stored since +GTUDSET: the next index
  uint32_t epoch;      // grows with every +GTUDSET
  uint32_t pack_epoch; // the epoch the packet in flight was announced in
  bool complete;       // offset reached total_size; the digest is final
};

struct evp_md_ctx_st;
// Streaming MD5 of the package.
struct vant_foat_md5_ctx {
  evp_md_ctx_st *evp;
  uint8_t digest[16];  // valid once final has run
};

// The packet checksum: reflected 0xEDB88320 table, the register starting at crc, no inversion.
uint32_t vant_crc32_update(const void *data, size_t length, uint32_t crc);

// False when libcrypto cannot start a digest.
bool vant_md5_init(vant_foat_md5_ctx *ctx);
void vant_md5_update(vant_foat_md5_ctx *ctx, const void *data, size_t length);
void vant_md5_final(vant_foat_md5_ctx *ctx);

// Data-mode callback of a packet: user is the vant_foat_recv_ctx. Module thread.
int32_t vant_gtud_at_data_recv_cb(void *user, int32_t status, uint8_t *data, int32_t length);
