/*
 * Keeps the latest NMEA sentences, sorted by type and talker, in one mutex-guarded store, and
 * sends sentences out through either the MHI pipe or a Unix datagram socket. Incoming text goes
 * from vant_gnss_process_nmea_data_save to file_locked. That step rewrites GB talkers to BD with a
 * fresh checksum, files GGA, RMC and GSA into slots, and files GSV parts into groups. A group is
 * frozen once its last part arrives, until vant_gnss_clean_nmea_sentence_buf clears the flags.
 * Readers such as select and collect copy out under the same mutex. The pipe opens only after the
 * monitor has recorded channel 50 as 4 and channel 51 as 5.
 */
#include "vant_gnss_nmea.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_gnss_internal.h"
#include "vant_log.h"

namespace {

// Indices into gsv and gsv_complete; GROUP_COUNT sizes both.
enum { GROUP_GP, GROUP_BD, GROUP_GL, GROUP_GA, GROUP_QZSS, GROUP_COUNT };
constexpr int kGsvSlots = 6;

// A slot whose first byte is NUL counts as empty. gsv_complete marks a group whose last part has
// arrived.
struct sentence_store {
  char gga[4][VANT_NMEA_SLOT_SIZE];  // GP, BD, GN, GA
  char rmc[4][VANT_NMEA_SLOT_SIZE];
  char gsa[5][VANT_NMEA_SLOT_SIZE];  // GP, BD, GN, GA, PQ
  char gsv[GROUP_COUNT][kGsvSlots][VANT_NMEA_SLOT_SIZE];
  uint8_t gsv_complete[GROUP_COUNT];
};

std::mutex g_mu;  // store, flags, port handles and MHI channel states
sentence_store g_store;
// -1 means closed. Sending prefers the pipe over the Unix socket.
int g_port_fd = -1;
int g_unix_sock = -1;
int32_t g_ch50 = 0;
int32_t g_ch51 = 0;

// A talker pattern, the slot it files into and its codes.
struct pattern_row {
  const char *pattern;
  int slot;       // slot (GGA, RMC, GSA) or group (GSV)
  int code;       // stored
  int ignored;    // GSV: ignored while the group is complete
};

// match returns the first row whose pattern appears anywhere in the text, so row order decides
// ties. Each row's code is what file_locked returns when the sentence is stored.
const pattern_row k_gga[] = {{"GPGGA", 0, 1, 0}, {"GBGGA", 1, 7, 0}, {"GNGGA", 2, 13, 0}, {"GAGGA", 3, 19, 0}};
const pattern_row k_rmc[] = {{"GPRMC", 0, 2, 0}, {"GBRMC", 1, 8, 0}, {"GNRMC", 2, 14, 0}, {"GARMC", 3, 20, 0}};
const pattern_row k_gsa[] = {{"GPGSA", 0, 3, 0}, {"GBGSA", 1, 9, 0},  {"GNGSA", 2, 15, 0},
                             {"GAGSA", 3, 21, 0}, {"PQGSA", 4, 25, 0}};
const pattern_row k_gsv[] = {{"GPGSV", GROUP_GP, 4, 5},
                             {"GBGSV", GROUP_BD, 10, 11},
                             {"GLGSV", GROUP_GL, 28, 29},
                             {"GAGSV", GROUP_GA, 22, 23}};

// GB talkers and their BD replacements.
const char *const k_gb_pairs[][2] = {{"GBGGA", "BDGGA"}, {"GBRMC", "BDRMC"}, {"GBGSA", "BDGSA"},
                                     {"GBGSV", "BDGSV"}, {"GBVTG", "BDVTG"}};

template <size_t N>
const pattern_row *match(const pattern_row (&rows)[N], const char *text)
{
  for (const pattern_row &r : rows)
    if (strstr(text, r.pattern))
      return &r;
  return nullptr;
}

bool is_gb(const char *pattern)
{
  return pattern[0] == 'G' && pattern[1] == 'B';
}

// Bounded copy into a slot.
void put_slot(char (&slot)[VANT_NMEA_SLOT_SIZE], const char *text)
{
  size_t n = strnlen(text, VANT_NMEA_SLOT_SIZE - 1);
  memcpy(slot, text, n);
  slot[n] = '\0';
}

// Talker GB -> BD and a fresh checksum, in work (VANT_NMEA_WORK_SIZE bytes). False when the
// pattern is missing or the result does not fit.
bool rewrite(char *work, const char *pattern, const char *replacement)
{
  if (vant_gnss_nmea_replace_talker(work, pattern, replacement) != 0)
    return false;
  char out[VANT_NMEA_WORK_SIZE];
  if (vant_gnss_nmea_add_checksum(out, sizeof out, work) != 0)
    return false;
  // out has the same size as work, so copying it back with its NUL always fits.
  memcpy(work, out, strlen(out) + 1);
  return true;
}

void clear_gsv_slots(int group, int first)
{
  for (int i = first; i < kGsvSlots; i++)
    g_store.gsv[group][i][0] = '\0';
}

// The single characters of the first and second field after "GSV".
bool gsv_numbers(const char *text, const char *pattern, int &total, int &number)
{
  const char *p = strstr(text, pattern);
  if (!p)
    return false;
  // Skips the five-character pattern and expects ",T,N" with single-digit values. "$GPGSV,3,2,..."
  // gives total 3 and number 2. "$GPGSV,10,..." fails because p[2] is '0', so it is not stored but
  // still returns its code.
  p += 5;
  if (p[0] != ',' || !p[1] || p[2] != ',' || !p[3])
    return false;
  total = p[1] - '0';
  number = p[3] - '0';
  return true;
}

// Lock held.
// The flag of flag_group gates the sentence; completing sets the flag of the group written.
int file_gsv(char *work, int group, int flag_group, int code, int ignored, const char *pattern)
{
  if (g_store.gsv_complete[flag_group])
    return ignored;
  int total = 0, number = 0;
  if (!gsv_numbers(work, pattern, total, number))
    return code;
  // Part numbers outside 1..6 are not stored but still return the code.
  if (number >= 1 && number <= kGsvSlots) {
    put_slot(g_store.gsv[group][number - 1], work);
    // On the last part the group is frozen, and the slots after it are cleared. For example, total
    // 2 clears slots 2 to 5, removing leftovers from a longer earlier cycle.
    if (number == total) {
      g_store.gsv_complete[group] = 1;
      clear_gsv_slots(group, number);
    }
  }
  return code;
}

// Lock held.
int file_locked(char *work)
{
  size_t len = strlen(work);
  if (const pattern_row *r = match(k_gga, work)) {
    // A GGA shorter than 30 characters clears its slot instead of leaving an older sentence there.
    if (len < 30) {
      g_store.gga[r->slot][0] = '\0';
      return 0;
    }
    if (is_gb(r->pattern) && !rewrite(work, r->pattern, "BDGGA"))
      return 0;
    put_slot(g_store.gga[r->slot], work);
    return r->code;
  }
  if (const pattern_row *r = match(k_rmc, work)) {
    // Clears the slot only for a short RMC that contains a 'V' anywhere in its text.
    if (strchr(work, 'V') && len < 30) {
      g_store.rmc[r->slot][0] = '\0';
      return 0;
    }
    if (is_gb(r->pattern) && !rewrite(work, r->pattern, "BDRMC"))
      return 0;
    put_slot(g_store.rmc[r->slot], work);
    return r->code;
  }
  if (const pattern_row *r = match(k_gsa, work)) {
    if (is_gb(r->pattern) && !rewrite(work, r->pattern, "BDGSA"))
      return 0;
    put_slot(g_store.gsa[r->slot], work);
    return r->code;
  }
  if (const pattern_row *r = match(k_gsv, work)) {
    if (is_gb(r->pattern)) {
      if (!rewrite(work, r->pattern, "BDGSV"))
        return 0;
      // After the rewrite the text says BDGSV, so the part numbers are parsed with that pattern.
      return file_gsv(work, r->slot, r->slot, r->code, r->ignored, "BDGSV");
    }
    return file_gsv(work, r->slot, r->slot, r->code, r->ignored, r->pattern);
  }
  if (strstr(work, "PQGSV")) {
    int id = vant_get_gnss_system_id(work);
    // With system id 4, the sentence is gated by the QZSS flag but filed into the BD group, and
    // completing it sets the BD flag. Id 5 files and flags QZSS.
    if (id == 4) {
      if (g_store.gsv_complete[GROUP_QZSS])
        return 27;
      // Address BDGSV and last field 4 (it already is), with a fresh checksum.
      if (!rewrite(work, "PQGSV", "BDGSV"))
        return 0;
      return file_gsv(work, GROUP_BD, GROUP_QZSS, 26, 27, "BDGSV");
    }
    if (id == 5)
      return file_gsv(work, GROUP_QZSS, GROUP_QZSS, 26, 27, "PQGSV");
    VANT_LOG(VANT_LOG_ERR, "Invalid sytem id\n");
    return 0;
  }
  return 0;
}

// Lock held.
int send_locked(const char *line, size_t len)
{
  if (g_port_fd >= 0) {
    if (write(g_port_fd, line, len) < 0) {
      VANT_LOG(VANT_LOG_ERR, "write() of %d bytes failed!,%d,%d\n", int(len), errno, 0);
      return -1;
    }
    return 0;
  }
  if (g_unix_sock >= 0) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, VANT_GNSS_NMEA_SOCKET, sizeof VANT_GNSS_NMEA_SOCKET);
    // sizeof on the string literal counts its NUL, so the address length includes the terminator.
    socklen_t alen = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof VANT_GNSS_NMEA_SOCKET);
    if (sendto(g_unix_sock, line, len, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&addr), alen) < 0) {
      VANT_LOG(VANT_LOG_DEBUG, "nmea send failed: %s\n", strerror(errno));
      return -1;
    }
    return 0;
  }
  return -1;
}

void open_pipe_locked()
{
  // Does nothing unless the pipe is closed and both channels hold their CONNECTED values. A failed
  // open is silent and is retried on the next uevent or port open.
  if (g_port_fd >= 0 || g_ch50 != 4 || g_ch51 != 5)
    return;
  g_port_fd = open(VANT_GNSS_MHI_PIPE, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (g_port_fd >= 0)
    VANT_LOG(VANT_LOG_INFO, "open_port: ok open %s\n", VANT_GNSS_MHI_PIPE);
}

}  // namespace

// XORs the bytes after a leading '$' up to the first '*', CR or LF, then writes "*HH\r\n" and a
// NUL. It needs body + 6 bytes. For example, "$A" has sum 0x41 and becomes "$A*41\r\n" using 8
// bytes. memmove lets dest be the sentence itself.
int vant_gnss_nmea_add_checksum(char *dest, size_t capacity, const char *sentence)
{
  if (!dest || !sentence)
    return -1;
  // The body ends at '*'; a sentence without one ends at its line end.
  size_t body = strcspn(sentence, "*\r\n");
  if (body + 6 > capacity)
    return -1;
  unsigned sum = 0;
  for (size_t i = sentence[0] == '$' ? 1 : 0; i < body; i++)
    sum ^= uint8_t(sentence[i]);
  static const char hex[] = "0123456789ABCDEF";
  memmove(dest, sentence, body);
  dest[body] = '*';
  dest[body + 1] = hex[(sum >> 4) & 0xF];
  dest[body + 2] = hex[sum & 0xF];
  dest[body + 3] = '\r';
  dest[body + 4] = '\n';
  dest[body + 5] = '\0';
  return 0;
}

int vant_gnss_nmea_replace_talker(char *text, const char *pattern, const char *replacement)
{
  if (!text || !pattern || !replacement)
    return -1;
  char *p = strstr(text, pattern);
  if (!p)
    return -1;
  // Overwrites exactly five bytes at the first occurrence, so the length does not change and the
  // old checksum stays until vant_gnss_nmea_add_checksum runs.
  memcpy(p, replacement, 5);
  return 0;
}

// Converts up to four characters between the last comma and '*' (or the line end) with atoi, so
// "...,4*hh" gives 4. It returns 0 when there is no comma or a '*' comes before the last comma,
// and 3 for null.
int vant_get_gnss_system_id(const char *sentence)
{
  if (!sentence) {
    VANT_LOG(VANT_LOG_ERR, "invalid param.\n");
    return 3;
  }
  const char *comma = strrchr(sentence, ',');
  const char *star = strrchr(sentence, '*');
  if (!comma || (star && star < comma))
    return 0;
  size_t n = star ? size_t(star - comma - 1) : strcspn(comma + 1, "\r\n");
  char digits[5] = {};
  memcpy(digits, comma + 1, n < 4 ? n : 4);
  return atoi(digits);
}

int vant_gnss_get_sentence_type_and_save(const char *sentence, size_t len)
{
  if (!sentence)
    return 0;
  char work[VANT_NMEA_WORK_SIZE] = {};
  // Copies at most VANT_NMEA_WORK_SIZE - 1 bytes into the zeroed buffer, so work is always
  // terminated before filing.
  size_t n = strnlen(sentence, len < VANT_NMEA_WORK_SIZE - 1 ? len : VANT_NMEA_WORK_SIZE - 1);
  memcpy(work, sentence, n);
  std::lock_guard<std::mutex> l(g_mu);
  return file_locked(work);
}

int vant_gnss_process_nmea_data_save(const char *text)
{
  if (!text)
    return 0;
  int code = vant_gnss_get_sentence_type_and_save(text, VANT_NMEA_WORK_SIZE - 1);
  // The four GGA codes trigger the location URC after the store lock has been released.
  if (code == 1 || code == 7 || code == 13 || code == 19)
    vant_gnss_loc_info_urc();
  return code;
}

int vant_gnss_pal_data_to_nmea_port(const char *text)
{
  if (!text || !*text)
    return -1;
  char line[VANT_NMEA_WORK_SIZE];
  size_t n = strnlen(text, sizeof line - 1);
  memcpy(line, text, n);
  line[n] = '\0';
  // Cuts after the first line and turns its CRLF into LF. For example, "$A*41\r\n" is sent as
  // "$A*41\n", 6 bytes.
  if (char *crlf = strstr(line, "\r\n")) {
    crlf[0] = '\n';
    crlf[1] = '\0';
    n = size_t(crlf - line) + 1;
  }
  std::lock_guard<std::mutex> l(g_mu);
  return send_locked(line, n);
}

// Returns -1 when GNSS is off or output is disabled, and 3 for empty text. Only the first GB
// talker found is rewritten. The result is 0 even when the send fails.
int vant_gnss_process_write_to_nmea_port(const char *text)
{
  if (!gnss_onoff_status.load()) {
    VANT_LOG(VANT_LOG_DEBUG, "GNSS is already close.\n");
    return -1;
  }
  if (!nmea_output_enable.load())
    return -1;
  if (!text || !*text)
    return 3;
  char work[VANT_NMEA_WORK_SIZE] = {};
  memcpy(work, text, strnlen(text, VANT_NMEA_WORK_SIZE - 1));
  for (const auto &pair : k_gb_pairs) {
    if (strstr(work, pair[0])) {
      if (!rewrite(work, pair[0], pair[1]))
        return 0;
      break;
    }
  }
  vant_gnss_pal_data_to_nmea_port(work);
  return 0;
}

void vant_gnss_clean_nmea_sentence_buf(void)
{
  std::lock_guard<std::mutex> l(g_mu);
  // Groups still incomplete lose their partial parts. Complete groups keep their sentences but are
  // unfrozen, so the next cycle overwrites them.
  for (int g = 0; g < GROUP_COUNT; g++) {
    if (!g_store.gsv_complete[g])
      clear_gsv_slots(g, 0);
    g_store.gsv_complete[g] = 0;
  }
}

// Wipes every slot but keeps the complete flags, so frozen groups stay frozen.
void vant_gnss_pal_InitNmeaData(void)
{
  std::lock_guard<std::mutex> l(g_mu);
  uint8_t flags[GROUP_COUNT];
  memcpy(flags, g_store.gsv_complete, sizeof flags);
  memset(&g_store, 0, sizeof g_store);
  memcpy(g_store.gsv_complete, flags, sizeof flags);
}

int vant_gnss_open_nmea_port(void)
{
  std::lock_guard<std::mutex> l(g_mu);
  if (g_port_fd >= 0)
    return 0;
  // On PCIe it only tries the pipe and returns 0 even if the channels are not yet connected; the
  // monitor opens the pipe later.
  if (mhi_ctrl_mode.load() == 1) {
    open_pipe_locked();
    return 0;
  }
  // The Unix socket is created once and left unbound; it is used only for sendto.
  if (g_unix_sock < 0) {
    g_unix_sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (g_unix_sock < 0) {
      VANT_LOG(VANT_LOG_ERR, "open unix port failed.\n");
      VANT_LOG(VANT_LOG_ERR, "open_port: Unable to open %s\n", "/dev/gps_usbport0");
      return -1;
    }
  }
  return 0;
}

void vant_gnss_close_nmea_port(void)
{
  std::lock_guard<std::mutex> l(g_mu);
  if (g_port_fd >= 0)
    close(g_port_fd);
  if (g_unix_sock >= 0)
    close(g_unix_sock);
  g_port_fd = g_unix_sock = -1;
}

void vant_gnss_nmea_reset(void)
{
  // Closes the ports under one lock and clears the store under another, so another thread may run
  // between the two steps.
  vant_gnss_close_nmea_port();
  std::lock_guard<std::mutex> l(g_mu);
  memset(&g_store, 0, sizeof g_store);
  g_ch50 = g_ch51 = 0;
}

void vant_gnss_open_pipe_if_connected(void)
{
  std::lock_guard<std::mutex> l(g_mu);
  open_pipe_locked();
}

void vant_gnss_set_mhi_states(int32_t ch50, int32_t ch51)
{
  std::lock_guard<std::mutex> l(g_mu);
  g_ch50 = ch50;
  g_ch51 = ch51;
}

void vant_gnss_get_mhi_states(int32_t *ch50, int32_t *ch51)
{
  std::lock_guard<std::mutex> l(g_mu);
  *ch50 = g_ch50;
  *ch51 = g_ch51;
}

bool vant_gnss_pipe_open(void)
{
  std::lock_guard<std::mutex> l(g_mu);
  return g_port_fd >= 0;
}

int vant_gnss_select_nmea_sentence(char *dest)
{
  std::lock_guard<std::mutex> l(g_mu);
  // Slot order is GN, GP, BD, GA. dest must hold a whole slot.
  for (int slot : {2, 0, 1, 3}) {
    const char *s = g_store.gga[slot];
    if (!s[0])
      continue;
    // Only the first non-empty slot counts: its seventh field is the fix quality.
    const char *p = s;
    for (int i = 0; i < 6 && p; i++) {
      p = strchr(p, ',');
      if (p)
        p++;
    }
    if (!p || atoi(p) == 0)
      break;
    memcpy(dest, s, strlen(s) + 1);
    return 0;
  }
  VANT_LOG(VANT_LOG_DEBUG, "not fix\n");
  return -1;
}

void vant_gnss_collect_nmea_sentences(int t, uint32_t m, char *dest)
{
  size_t len = 0;
  bool full = false;
  // dest must hold VANT_NMEA_COLLECT_SIZE bytes. Once a sentence does not fit, every later one is
  // skipped, even a shorter one.
  auto add = [&](const char *s) {
    size_t n = strlen(s);
    if (full || len + n > VANT_NMEA_COLLECT_SIZE - 1) {
      full = true;  // stop at the last whole sentence that fits
      return;
    }
    memcpy(dest + len, s, n);
    len += n;
  };
  add("\r\n");
  std::lock_guard<std::mutex> l(g_mu);
  // Bit 0x01 adds slot 0, 0x10 adds slot 1, any bit of 0x7B adds slot 2, and any bit of 0x28 adds
  // slot 3. So m = 0x01 adds both the GP and the GN slot.
  auto four = [&](char (*slots)[VANT_NMEA_SLOT_SIZE]) {
    if (m & 0x01)
      add(slots[0]);
    if (m & 0x10)
      add(slots[1]);
    if (m & 0x7B)
      add(slots[2]);
    if (m & 0x28)
      add(slots[3]);
  };
  if (t & VANT_NMEA_GGA)
    four(g_store.gga);
  if (t & VANT_NMEA_RMC)
    four(g_store.rmc);
  if (t & VANT_NMEA_GSA) {
    four(g_store.gsa);
    if (m & 0x40)
      add(g_store.gsa[4]);
  }
  if (t & VANT_NMEA_GSV) {
    const struct {
      int group;
      uint32_t bits;
    } groups[] = {{GROUP_GP, 0x01}, {GROUP_BD, 0x10}, {GROUP_GL, 0x02}, {GROUP_GA, 0x28},
                  {GROUP_QZSS, 0x40}};
    for (const auto &g : groups)
      if (m & g.bits)
        for (int i = 0; i < kGsvSlots; i++)
          add(g_store.gsv[g.group][i]);
  }
  dest[len] = '\0';
  // Cut at the last LF and drop the CRs before it: the text ends without a line end.
  if (char *lf = strrchr(dest, '\n')) {
    while (lf > dest && lf[-1] == '\r')
      lf--;
    *lf = '\0';
  }
}

// Copies the five fields after the first comma (time, latitude, hemisphere, longitude,
// hemisphere), each clamped to VANT_NMEA_SLOT_SIZE - 1 characters. It stops at the first empty or
// missing field, and the remaining fields stay empty.
void vant_gnss_fix_fields_of(const char *gga, vant_gnss_fix_fields *out)
{
  memset(out, 0, sizeof *out);
  char *fields[] = {out->time, out->lat, out->lat_hemi, out->lon, out->lon_hemi};
  const char *p = strchr(gga, ',');
  for (char *f : fields) {
    if (!p)
      return;
    p++;
    size_t n = strcspn(p, ",*\r\n");
    if (n == 0)
      return;
    if (n > VANT_NMEA_SLOT_SIZE - 1)
      n = VANT_NMEA_SLOT_SIZE - 1;
    memcpy(f, p, n);
    p = strchr(p, ',');
  }
}
