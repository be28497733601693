// Flight mode, the W_DISABLE line and the cell-broadcast channel flags.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_file_ops.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_misc_pal.h"
#include "vant_shell.h"

namespace {

// Holds one byte: vant_fmode_pal_get reads only the first byte, and vant_fmode_pal_set writes only
// the low byte of its argument.
constexpr char kFmodeFile[] = "/etc/fmode_enable.cfg";
constexpr char kWDisableParam[] = "/sys/module/vant_w_disable/parameters/enable";
constexpr char kCbFile[] = "/data/cb";
// Size of the cell-broadcast record. Bytes 0 to 14 hold channels 1 to 15, so the sixteenth byte is
// read and written back but never set by a channel.
constexpr int kCbBytes = 16;
constexpr unsigned long kCbChannels = 15;

void read_cb(uint8_t (&flags)[kCbBytes])
{
  // Zeroing first means that a short or missing file leaves every unread channel at flag 0.
  memset(flags, 0, sizeof flags);
  vant_read_file(kCbFile, flags, kCbBytes);  // a missing file leaves zeros
}

}  // namespace

int vant_fmode_pal_get(int32_t *flag)
{
  int fd = open(kFmodeFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", kFmodeFile);
    return 4;
  }
  uint8_t b = 0;
  ssize_t n = read(fd, &b, 1);
  close(fd);
  if (n != 1) {
    VANT_LOG(VANT_LOG_ERR, "read %s failed.\n", kFmodeFile);
    return 4;
  }
  *flag = (*flag & ~0xff) | b;
  return 0;
}

int vant_fmode_pal_set(int32_t flag)
{
  // There is no O_CREAT, so if the file does not exist this fails and returns 4.
  int fd = open(kFmodeFile, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", kFmodeFile);
    return 4;
  }
  uint8_t b = static_cast<uint8_t>(flag);
  ssize_t n = write(fd, &b, 1);
  close(fd);
  if (n != 1) {
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", kFmodeFile);
    return 4;
  }
  return 0;
}

int vant_w_disable_pal_set(int32_t flag)
{
  char text[16];
  // The flag is written as decimal text, for example -1 as "-1". len leaves out the terminator, so
  // only the digits reach the parameter.
  int len = snprintf(text, sizeof text, "%d", flag);
  if (vant_write_file(kWDisableParam, text, len) != 0) {
    VANT_LOG(VANT_LOG_ERR, "write w_disable fail\n");
    return 7;
  }
  return 0;
}

int vant_w_disable_pal_send_qmi(uint8_t w_disable, uint8_t value)
{
  return vant_m2m_pal_set_w_disable(w_disable, value);
}

int vant_w_disable_pal_handle(const vant_nl_wdisable_msg *msg)
{
  if (!msg)
    return -1;
  return vant_m2m_pal_set_w_disable(msg->val, msg->radio_state);
}

int vant_misc_pal_set_cb_flag(const char *channel, uint32_t flag)
{
  if (!channel)
    return -1;
  // Base 0 accepts decimal, hex and octal, so "15", "0xF" and "017" all select channel 15.
  unsigned long ch = strtoul(channel, nullptr, 0);
  if (ch < 1 || ch > kCbChannels || flag > 2)
    return -1;
  uint8_t flags[kCbBytes];
  read_cb(flags);
  // Channel numbers are 1-based, so channel 1 is byte 0.
  flags[ch - 1] = static_cast<uint8_t>(flag);
  const char *touch[] = {"touch", kCbFile, nullptr};
  // The file is touched first so that it exists before the write. The whole 16-byte record is then
  // written back and sync() flushes it.
  vant_spawn_wait(touch, true);
  int rc = vant_write_file(kCbFile, flags, kCbBytes);
  sync();
  return rc;
}

int vant_misc_pal_get_cb_flag(char *text)
{
  static const char kDigits[] = "123456789ABCDEF";
  uint8_t flags[kCbBytes];
  read_cb(flags);
  // Fills 60 characters, four per channel. Each group is the channel's hex digit, "00" and the
  // flag, so channel 10 with flag 2 gives "A002".
  for (unsigned long ch = 0; ch < kCbChannels; ch++) {
    // A stored byte above 2 stops the loop with -1, and groups already written stay in text.
    if (flags[ch] > 2)
      return -1;
    char *p = text + ch * 4;
    p[0] = kDigits[ch];
    p[1] = '0';
    p[2] = '0';
    p[3] = static_cast<char>('0' + flags[ch]);
  }
  return 0;
}
