// The firmware id, the start option of the connection-manager daemon and the network-recovery
// settings.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_act.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_misc_internal.h"
#include "vant_pal_tmp_file.h"
#include "vant_shell.h"

namespace {

constexpr char kFirmwareId[] = "/etc/firmware_id";
constexpr char kStartOption[] = "/vantnv/data/startup_option";
constexpr char kCmDaemon[] = "/etc/initscripts/vant_start_qcmap_cm_daemon &";
// The identifier is 16 raw bytes in the file and 32 lowercase hexadecimal characters in acts.
constexpr size_t kFwIdBytes = 16;

// Fills text, which must hold 33 characters, from up to 16 bytes of the file. Bytes the read does
// not reach stay zero, so a shorter or empty file still succeeds with trailing "00" pairs. Returns
// -1 only when the file cannot be opened or read.
int fw_id_get(char *text)
{
  int fd = open(kFirmwareId, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error! open %s faild!\n", kFirmwareId);
    return -1;
  }
  uint8_t id[kFwIdBytes] = {0};
  ssize_t n = read(fd, id, sizeof id);
  close(fd);
  if (n < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error! read %s faild!\n", kFirmwareId);
    return -1;
  }
  for (size_t i = 0; i < kFwIdBytes; i++)
    snprintf(text + 2 * i, 3, "%02x", id[i]);
  return 0;
}

// The 16 bytes of 32 hexadecimal characters, written whole through a new file. 0; 3 for a
// character that is not hexadecimal; -1 when the file cannot be written.
int fw_id_set(const char *text)
{
  uint8_t id[kFwIdBytes];
  for (size_t i = 0; i < kFwIdBytes; i++) {
    // Indexes up to text[31], which the act's check for exactly 32 characters guarantees; the pair
    // "0A" gives 10.
    char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    if (!isxdigit(static_cast<unsigned char>(pair[0])) || !isxdigit(static_cast<unsigned char>(pair[1])))
      return 3;
    id[i] = static_cast<uint8_t>(strtoul(pair, nullptr, 16));
  }
  // Reached only once all 16 pairs parse, so a bad character leaves the stored identifier as it
  // was.
  if (vant_pal_write_tmp_file(kFirmwareId, id, sizeof id) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error! open %s fail\n", kFirmwareId);
    return -1;
  }
  return 0;
}

// Zero-fills the whole field so nothing old follows the text, then copies at most 63 characters
// and a terminator.
void copy_ip(char (&field)[64], const char *text)
{
  memset(field, 0, sizeof field);
  snprintf(field, sizeof field, "%s", text);
}

// The stored item is read into all but the last byte, which keeps the text terminated; a failed
// read gives an empty field.
void default_ip(char (&field)[64], uint32_t item)
{
  char buf[64] = {0};
  if (vant_dm_read(&g_misc_dm, item, buf, sizeof buf - 1) < 0)
    buf[0] = 0;
  copy_ip(field, buf);
}

}  // namespace

int vant_app_misc_fw_id_get(vant_act_ctx *ctx)
{
  char text[2 * kFwIdBytes + 1] = {0};
  if (fw_id_get(text) != 0)
    return 3;
  return vant_misc_answer_str(ctx, E_MISC_PARAM_FWID, text);
}

int vant_app_misc_fw_id_set(vant_act_ctx *ctx)
{
  const char *text = ctx->req ? vant_get_act_data_ele_str(ctx->req, E_MISC_PARAM_FWID) : nullptr;
  // A missing request, a missing element or a length other than 32 gives 3 before any parsing.
  if (!text || strlen(text) != 2 * kFwIdBytes) {
    VANT_LOG(VANT_LOG_ERR, "Get param error!:%d\n", text ? static_cast<int>(strlen(text)) : -1);
    return 3;
  }
  int rc = fw_id_set(text);
  if (rc != 0)
    return rc;
  return vant_misc_answer_str(ctx, E_MISC_PARAM_FWID, "OK");
}

int vant_oem_get_start_option(void)
{
  FILE *f = fopen(kStartOption, "re");
  if (!f) {
    VANT_LOG(VANT_LOG_INFO, "Not exist file=%s\n", kStartOption);
    return 0;
  }
  char buf[256] = {0};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  // A missing or empty file, or text with no leading number, all read as option 0.
  return n == 0 ? 0 : atoi(buf);
}

// Returns 7 when the file cannot be opened or not every digit is written. A full write is flushed
// and synced to storage before returning 0.
int vant_oem_set_start_option(int value)
{
  FILE *f = fopen(kStartOption, "we");
  if (!f)
    return 7;
  char text[16];
  int len = snprintf(text, sizeof text, "%d", value);
  size_t n = fwrite(text, 1, static_cast<size_t>(len), f);
  if (n != static_cast<size_t>(len)) {
    VANT_LOG(VANT_LOG_ERR, "fwrite() failed, only [%d] written, total_len=[%d], reason=[%s]%d\n",
             static_cast<int>(n), len, strerror(errno), errno);
    fclose(f);
    return 7;
  }
  fflush(f);
  fsync(fileno(f));
  fclose(f);
  return 0;
}

int vant_app_misc_set_start_opt(vant_act_ctx *ctx)
{
  int32_t opt = 0;
  // Only 0 and 1 are accepted; anything else, or a missing element, gives 3.
  if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_START_OPT, &opt) != 0 || opt < 0 ||
      opt > 1)
    return 3;
  // An unchanged option returns 0 without writing the file or starting anything.
  if (vant_oem_get_start_option() == opt) {
    VANT_LOG(VANT_LOG_INFO, "Alreay set start_opt:%d\n", opt);
    return 0;
  }
  if (vant_oem_set_start_option(opt) != 0)
    return 7;
  // Only a change to 1 starts the daemon script, in the background because of the trailing &. A
  // change to 0 just stores the value.
  if (opt == 1)
    vant_system_call(kCmDaemon, static_cast<int>(strlen(kCmDaemon)));
  return 0;
}

int vant_app_misc_get_start_opt(vant_act_ctx *ctx)
{
  return vant_misc_answer_int32(ctx, E_MISC_PARAM_START_OPT, vant_oem_get_start_option());
}

void vant_misc_recovery_load(void)
{
  vant_recovery_info info;
  memset(&info, 0, sizeof info);
  // Only a read of the whole record replaces the cache; a short or failed read keeps
  // g_recovery_info as it was.
  if (vant_dm_read(&g_misc_dm, MISC_DATA_RECOVERY_INFO_ID, &info, sizeof info) == sizeof info)
    g_recovery_info = info;
}

int vant_app_misc_set_recovery_info(vant_act_ctx *ctx)
{
  int32_t state = 0, value = 0;
  // The enable state is required. The ping count and interval are optional and keep their cached
  // values when absent.
  if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_RECOVERY_EN, &state) != 0)
    return 3;
  // Built in a copy: settings the store refuses are not shown as taken.
  vant_recovery_info info = g_recovery_info;
  // Stored in one byte, so 257 becomes 1.
  info.state = static_cast<uint8_t>(state);
  if (vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_PING_COUNT, &value) == 0)
    info.ping_count = value;
  if (vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_PING_INTERVAL, &value) == 0)
    info.ping_interval = value;
  const char *pri = vant_get_act_data_ele_str(ctx->req, E_MISC_PARAM_RECOVERY_PRI_IP);
  const char *sec = vant_get_act_data_ele_str(ctx->req, E_MISC_PARAM_RECOVERY_SEC_IP);
  // An address missing from the request falls back to the stored default item, not to the cached
  // address.
  if (pri)
    copy_ip(info.pri_ip, pri);
  else
    default_ip(info.pri_ip, MISC_DATA_RECOVERY_PRI_IP_ID);
  if (sec)
    copy_ip(info.sec_ip, sec);
  else
    default_ip(info.sec_ip, MISC_DATA_RECOVERY_SEC_IP_ID);
  const vant_dm_write_item items[] = {{MISC_DATA_RECOVERY_INFO_ID, &info, sizeof info}};
  int rc = vant_dm_write_setting(&g_misc_dm, items, 1, [&info] {
    g_recovery_info = info;
    return 0;
  });
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "write recovery faild\n");
  return rc;
}

int vant_app_misc_get_recovery_info(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_misc_new_rsp(ctx, 5);
  if (!rsp)
    return 1;
  // One byte longer than the 64-byte fields, so a field filled to the end without a terminator
  // still reads as terminated text.
  char pri[65] = {0}, sec[65] = {0};
  memcpy(pri, g_recovery_info.pri_ip, sizeof g_recovery_info.pri_ip);
  memcpy(sec, g_recovery_info.sec_ip, sizeof g_recovery_info.sec_ip);
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_MISC_PARAM_RECOVERY_EN, g_recovery_info.state);
  rc = vant_add_act_data_ele_int32(rsp, 0, E_MISC_PARAM_PING_COUNT, g_recovery_info.ping_count);
  rc = vant_add_act_data_ele_int32(rsp, 0, E_MISC_PARAM_PING_INTERVAL, g_recovery_info.ping_interval);
  rc = vant_add_act_data_ele_str(rsp, 0, E_MISC_PARAM_RECOVERY_PRI_IP, pri);
  rc = vant_add_act_data_ele_str(rsp, 0, E_MISC_PARAM_RECOVERY_SEC_IP, sec);
  return rc;
}
