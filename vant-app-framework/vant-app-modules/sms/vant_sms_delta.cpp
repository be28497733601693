// The delta download's acts: +GTUDSET starts a package, each +GTUD announces a packet whose bytes
// follow in AT data mode, +GTUDCHECK compares the package's digest. Module thread only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vant_log.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"
#include "vant_sms_delta.h"
#include "vant_sms_internal.h"

namespace {

vant_foat_recv_ctx g_foat_recv;
vant_foat_md5_ctx g_foat_md5;

bool element_count_is(const vant_act_ctx *ctx, int want, const char *func)
{
  int n = ctx->req ? vant_get_act_data_ele_num(ctx->req) : 0;
  if (n == want)
    return true;
  VANT_LOG(VANT_LOG_ERR, "[%s] input counts: %d, failed.\n", func, n);
  return false;
}

// Writes the packet at the running offset. The first packet of a package starts a new file, made
// here and never reached through a link; a failed write leaves the file as it was before.
int32_t store_packet(const vant_foat_recv_ctx *rc, const uint8_t *data, int32_t len)
{
  int fd;
  if (rc->packs_done == 0) {
    if (unlink(VANT_FOAT_FILE) != 0 && errno != ENOENT)
      VANT_LOG(VANT_LOG_ERR, "[%s] remove %s failed: %d\n", __func__, VANT_FOAT_FILE, errno);
    fd = open(VANT_FOAT_FILE, O_WRONLY | O_CREAT | O_EXCL | O_SYNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0 && fchmod(fd, 0644) != 0)
      VANT_LOG(VANT_LOG_ERR, "[%s] chmod %s failed: %d\n", __func__, VANT_FOAT_FILE, errno);
  } else {
    fd = open(VANT_FOAT_FILE, O_WRONLY | O_SYNC | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "[%s] open %s failed.\n", __func__, VANT_FOAT_FILE);
    return VANT_GTUD_NO_FILE;
  }
  int32_t done = 0;
  while (done < len) {
    ssize_t n = pwrite(fd, data + done, static_cast<size_t>(len - done), rc->offset + done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<int32_t>(n);
  }
  if (done < len) {
    if (ftruncate(fd, rc->offset) != 0)
      VANT_LOG(VANT_LOG_ERR, "[%s] truncate %s failed: %d\n", __func__, VANT_FOAT_FILE, errno);
    close(fd);
    VANT_LOG(VANT_LOG_ERR, "[%s] write %s failed.\n", __func__, VANT_FOAT_FILE);
    return VANT_GTUD_SHORT_WRITE;
  }
  close(fd);
  return VANT_GTUD_OK;
}

}  // namespace

int32_t vant_gtud_at_data_recv_cb(void *user, int32_t status, uint8_t *data, int32_t length)
{
  auto *rc = static_cast<vant_foat_recv_ctx *>(user);
  if (status != 0) {
    // Timed out, refused or abandoned: only a complete packet is looked at.
    VANT_LOG(VANT_LOG_ERR, "[%s] packet not complete: %d\n", __func__, status);
    return VANT_GTUD_REFUSED;
  }
  if (!rc || !data || length != rc->pack_size || rc->pack_epoch != rc->epoch) {
    VANT_LOG(VANT_LOG_ERR, "[%s] intput params error\n", __func__);
    return VANT_GTUD_REFUSED;
  }
  uint32_t crc = vant_crc32_update(data, static_cast<size_t>(length), 0);
  if (crc != static_cast<uint32_t>(rc->pack_crc)) {
    VANT_LOG(VANT_LOG_ERR, "[%s]error: pack_crc: %u != crc:%u.\n", __func__,
             static_cast<uint32_t>(rc->pack_crc), crc);
    return VANT_GTUD_REFUSED;
  }
  int32_t result = store_packet(rc, data, length);
  if (result != VANT_GTUD_OK)
    return result;
  // The digest follows the file: only stored packets count.
  vant_md5_update(&g_foat_md5, data, static_cast<size_t>(length));
  rc->offset += length;
  rc->packs_done++;
  if (rc->offset < rc->total_size) {
    VANT_LOG(VANT_LOG_INFO, "[%s] pack data OK.\n", __func__);
    return VANT_GTUD_OK;
  }
  vant_md5_final(&g_foat_md5);
  rc->complete = true;
  VANT_LOG(VANT_LOG_INFO, "[%s] file data done.\n", __func__);
  return VANT_GTUD_OK;
}

int vant_foat_act_set_gtudset(vant_act_ctx *ctx)
{
  if (!element_count_is(ctx, 1, __func__))
    return 3;
  // A packet still in flight belongs to the package this replaces: its epoch no longer matches.
  uint32_t epoch = g_foat_recv.epoch + 1;
  g_foat_recv = vant_foat_recv_ctx{};
  g_foat_recv.epoch = epoch;
  int32_t size = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_FOAT_FILE_SIZE, &size) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get param failed.\n");
    return 502;
  }
  if (size < 0) {
    VANT_LOG(VANT_LOG_ERR, "[%s] invalid size: %d\n", __func__, size);
    return 3;
  }
  // Without a digest no packet may be taken: the size stays 0.
  if (!vant_md5_init(&g_foat_md5) || !vant_sms_rsp(ctx, 1))
    return 1;
  g_foat_recv.total_size = size;
  char text[128];
  snprintf(text, sizeof text, "%u\n", static_cast<uint32_t>(size));
  return vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_FOAT_FILE_SIZE, text);
}

int vant_foat_act_set_gtud(vant_act_ctx *ctx)
{
  if (!element_count_is(ctx, 3, __func__))
    return 3;
  vant_foat_recv_ctx &rc = g_foat_recv;
  int32_t size = 0, crc = 0, num = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_FOAT_PACK_SIZE, &size) != 0) {
    VANT_LOG(VANT_LOG_ERR, "[%s] get param1 failed.\n", __func__);
    return 502;
  }
  // A checksum that is not a number is refused like a wrong one.
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_FOAT_PACK_CRC, &crc) != 0) {
    VANT_LOG(VANT_LOG_ERR, "[%s] get param2 failed.\n", __func__);
    return 3;
  }
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_FOAT_PACK_NUM, &num) != 0) {
    VANT_LOG(VANT_LOG_ERR, "[%s] get param3 failed.\n", __func__);
    return 502;
  }
  VANT_LOG(VANT_LOG_INFO, "[%s] pack_size: %d, pack_crc: %d, pack_num: %d\n", __func__, size, crc, num);
  // A packet open now must keep its announced values.
  if (vant_sms_data_mode_busy()) {
    VANT_LOG(VANT_LOG_ERR, "[%s] enter at data mode failed\n", __func__);
    return 1;
  }
  // Refused before any byte moves: packets come in order, each within the announced size.
  if (size < 1 || size > VANT_FOAT_PACKET_MAX || num != rc.packs_done ||
      static_cast<int64_t>(rc.offset) + size > rc.total_size) {
    VANT_LOG(VANT_LOG_ERR, "[%s] packet refused: offset %d of %d, %d packets stored\n", __func__,
             rc.offset, rc.total_size, rc.packs_done);
    return 3;
  }
  rc.pack_size = size;
  rc.pack_crc = crc;
  rc.pack_num = num;
  rc.pack_epoch = rc.epoch;
  int result = vant_module_enter_at_data_mode(ctx, size, VANT_FOAT_TIMEOUT_S, vant_gtud_at_data_recv_cb, &rc);
  if (result != 0) {
    VANT_LOG(VANT_LOG_ERR, "[%s] enter at data mode failed\n", __func__);
    return 1;
  }
  return 0;
}

int vant_foat_act_get_gtud(vant_act_ctx *ctx)
{
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  return vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_FOAT_PACK_SIZE, "V2");
}

int vant_foat_act_get_gtudcheck(vant_act_ctx *ctx)
{
  if (!element_count_is(ctx, 1, __func__))
    return 3;
  const char *given = vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_FOAT_MD5SUM);
  if (!given || strlen(given) != 32) {
    VANT_LOG(VANT_LOG_ERR, "[%s] rec_md5sum error.\n", __func__);
    return 3;
  }
  // Only a package completed since the last +GTUDSET has a digest to compare.
  if (!g_foat_recv.complete) {
    VANT_LOG(VANT_LOG_ERR, "[%s] no complete package.\n", __func__);
    return 3;
  }
  char now[33], rec[33];
  for (int i = 0; i < 16; i++)
    snprintf(now + 2 * i, 3, "%02x", g_foat_md5.digest[i]);
  for (int i = 0; i < 32; i++)
    rec[i] = static_cast<char>(tolower(static_cast<unsigned char>(given[i])));
  rec[32] = '\0';
  if (memcmp(now, rec, 32) != 0) {
    VANT_LOG(VANT_LOG_ERR, "now_md5sum:[%s], rec_md5sum:[%s]", now, rec);
    return 3;
  }
  return 0;
}
