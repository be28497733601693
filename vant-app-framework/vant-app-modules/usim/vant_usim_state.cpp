// The usim module's picture of the card: the SIM data query that refreshes it and publishes it,
// the SIM URCs with their record file, and the rule that keeps the modem in low power while no
// SIM is present.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "vant_app_dm.h"
#include "vant_app_usim.h"
#include "vant_device_pal.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"
#include "vant_usim_internal.h"

// The last app state the URC decision acted on; starting at -1 makes any first state other than -1
// count as a change, and it is updated even when no URC is sent.
int32_t old_usim_app_state = -1;
// Set to 1 only when this module moved the modem to low power because the card was absent, cleared
// on READY; READY brings the modem back online only while it is set, so a low-power mode chosen
// elsewhere is left alone.
std::atomic<uint8_t> sim_absent_lpm_flag{0};

namespace {

constexpr int32_t kModeOnline = 0;
constexpr int32_t kModeLowPower = 1;
// Longest text kept per record line: a 60-character URC is stored as its first 49 characters plus
// a newline.
constexpr size_t kRecordTextMax = 49;

// True only when the cache read returned data and the stored value is non-zero; an unwritten
// setting counts as off, so "+SIM READY" is suppressed.
bool simready_switch_on()
{
  int32_t on = 0;
  if (vant_dm_cache_read(USIM_DEVICE_SIMREADY_STATE_ID, &on, sizeof on) <= 0)
    return false;  // not cached yet: off
  VANT_LOG(VANT_LOG_INFO, "simready_state[%d]\r\n", on);
  return on != 0;
}

// The operating mode, online when it cannot be read.
int32_t operating_mode()
{
  int32_t mode = kModeOnline;
  vant_device_pal_get_operating_mode(&mode);
  VANT_LOG(VANT_LOG_INFO, "current operation mode: %d\r\n", mode);
  return mode;
}

// The URC goes to the AT clients first, then is appended to the record file; a failed write is not
// reported.
void send_urc(const char *text)
{
  VANT_LOG(VANT_LOG_INFO, "URC [%s]\r\n", text);
  vant_module_send_at_urc(text, 0);
  vant_write_string2file(text);
}

// Copies the text up to its first NUL or N bytes, whichever comes first, then moves the cursor a
// full N bytes, so every field keeps its fixed width; a text of exactly N bytes gets no
// terminator, and the static_assert keeps strnlen inside the source array.
template <size_t N, size_t M>
void put_field(uint8_t *&at, const char (&src)[M])
{
  static_assert(N <= M, "field wider than its source");
  memcpy(at, src, strnlen(src, N));
  at += N;
}

// Byte-array fields are viewed as char arrays so both kinds share one copy rule.
template <size_t N, size_t M>
void put_field(uint8_t *&at, const uint8_t (&src)[M])
{
  put_field<N>(at, reinterpret_cast<const char(&)[M]>(src));
}

}  // namespace

// Fixed layout of 212 bytes: 4-byte card state, then PLMN 16, ICCID 32, IMSI 32, SPN 64, language
// 16, GID1 8, GID2 8, PNN 32, so for example the ICCID starts at 4+16 = 20 and the PNN at 212-32 =
// 180.
void vant_usim_build_sim_data(const vant_usim_data &data, uint8_t (&out)[VANT_USIM_SIM_DATA_SIZE])
{
  // Zero-filling first leaves the unused tail of each field at zero, so shorter texts stay
  // NUL-terminated in the payload.
  memset(out, 0, sizeof out);
  const vant_usim_sim_info &s = data.sim_info;
  int32_t state = data.state.card.card_state;
  // The state is copied in host byte order, not as text.
  memcpy(out, &state, sizeof state);
  uint8_t *at = out + sizeof state;
  put_field<16>(at, s.plmn);
  put_field<32>(at, s.iccid);
  put_field<32>(at, s.imsi);
  put_field<64>(at, s.spn);
  put_field<16>(at, s.language);
  put_field<8>(at, s.gid1);
  put_field<8>(at, s.gid2);
  put_field<32>(at, s.pnn);
}

// Refreshes the shared usim_data from the adapter, mirrors IMSI, active slot and card state into
// the DM cache, then publishes the whole picture as a SIM data indication; without usim_data
// nothing is cached or sent.
void vant_usim_simcard_data_query(void)
{
  if (!usim_data) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    VANT_LOG(VANT_LOG_ERR, "Error, Query sim card data fail.\n");
    return;
  }
  // Adapter failures are only logged: the cache and the indication are still built from whatever
  // usim_data holds, possibly the previous query's values.
  if (vant_usim_pal_get_usim_state(&usim_data->state) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, Get usim state.\n");
  if (vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_ALL, &usim_data->sim_info) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, Get siminfo info failed.\n");

  int32_t slot = usim_data->state.card.slot.active_slot;
  int32_t state = usim_data->state.card.card_state;
  // The full IMSI array is written, not just the text up to its NUL.
  vant_dm_cache_write(USIM_CACHE_IMSI, usim_data->sim_info.imsi, sizeof usim_data->sim_info.imsi);
  VANT_LOG(VANT_LOG_INFO, "IMSI:%s.\n", usim_data->sim_info.imsi);
  vant_dm_cache_write(USIM_CACHE_ACTIVE_SLOT, &slot, sizeof slot);
  VANT_LOG(VANT_LOG_INFO, "updata active usim card slot = %d.\n", slot);
  vant_dm_cache_write(USIM_CACHE_CARD_STATE, &state, sizeof state);
  VANT_LOG(VANT_LOG_INFO, "card_state[%d],card_type[%d].\n", state, usim_data->state.card.card_type);

  uint8_t payload[VANT_USIM_SIM_DATA_SIZE];
  vant_usim_build_sim_data(*usim_data, payload);
  ind_data ind = {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SIM_DATA, payload, sizeof payload};
  vant_oem_ind(&ind);
}

// On a change of state: ABSENT sends "+SIM: Removed" then "+SIM DROP", DETECTED sends "+SIM:
// Inserted", READY sends "+SIM READY" only with the switch on, and codes 2-6, 8 and 11 send
// nothing. For example, from state 7 the sequence 0, 0, 1, 2, 7 records Removed, DROP, Inserted,
// READY, with the second 0 silent. The low-power rule below runs on every call, repeated state or
// not; the result is 0 in every case.
int vant_usim_app_state_change_urc(int32_t new_state)
{
  VANT_LOG(VANT_LOG_INFO, "old_usim_app_state[%d]  new_usim_app_state[%d]\r\n", old_usim_app_state, new_state);
  if (new_state != old_usim_app_state) {
    const char *urc = nullptr;
    switch (new_state) {
    case VANT_USIM_STATE_ABSENT:
      urc = "+SIM: Removed";
      break;
    case VANT_USIM_STATE_DETECTED:
      urc = "+SIM: Inserted";
      break;
    case VANT_USIM_STATE_READY:
      if (simready_switch_on())
        urc = "+SIM READY";
      break;
    // Known states with no URC; any other code is logged but still remembered as the old state.
    case 2: case 3: case 4: case 5: case 6: case 8: case 11:
      break;
    default:
      VANT_LOG(VANT_LOG_ERR, "Unknow USIM app state[%d]\r\n", new_state);
    }
    if (urc) {
      send_urc(urc);
      if (new_state == VANT_USIM_STATE_ABSENT)
        send_urc("+SIM DROP");
    }
    old_usim_app_state = new_state;
  }

  // ABSENT while online moves to low power and sets the flag; ABSENT already in low power changes
  // nothing. READY returns online only if the flag is set and the mode is low power, then clears
  // the flag. Any other state leaves both mode and flag alone.
  int32_t mode = operating_mode();
  if (new_state == VANT_USIM_STATE_ABSENT && mode == kModeOnline) {
    VANT_LOG(VANT_LOG_INFO, "Set LPM mode due to SIM Card absent\r\n");
    vant_device_pal_set_operating_mode(kModeLowPower);
    sim_absent_lpm_flag = 1;
  } else if (new_state == VANT_USIM_STATE_READY) {
    if (mode == kModeLowPower && sim_absent_lpm_flag) {
      VANT_LOG(VANT_LOG_INFO, "Set online mode due to SIM Card Ready\r\n");
      vant_device_pal_set_operating_mode(kModeOnline);
    }
    sim_absent_lpm_flag = 0;
  }
  return 0;
}

// Appends one line per call, creating the file with mode 0644; once the file has reached
// VANT_USIM_URC_RECORD_MAX bytes it is emptied first, so it never grows much past that bound.
// Returns 0 only when the whole line was written.
int vant_write_string2file(const char *text)
{
  // A link planted at the path is not followed.
  int fd = open(VANT_USIM_URC_RECORD, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "file is NULL.\n");
    return -1;
  }
  struct stat st;
  // If fstat fails the size check is skipped; if truncation fails the line is still appended. With
  // O_APPEND, a write after a successful truncation lands at offset 0.
  if (fstat(fd, &st) == 0 && st.st_size >= VANT_USIM_URC_RECORD_MAX && ftruncate(fd, 0) != 0)
    VANT_LOG(VANT_LOG_ERR, "urc record not emptied, errno=%d\n", errno);
  // Room for the 49 text bytes and the newline, with one byte to spare.
  char line[kRecordTextMax + 2];
  size_t n = strnlen(text, kRecordTextMax);
  memcpy(line, text, n);
  line[n++] = '\n';
  ssize_t written = write(fd, line, n);
  close(fd);
  return written == static_cast<ssize_t>(n) ? 0 : -1;
}

// Boot-time counterpart of the low-power rule: after a 5-second wait it puts an online modem into
// low power if the card is absent and sets the flag, so a later READY restores online. It sends no
// URC and leaves old_usim_app_state unchanged.
int Vant_PC_set_lpw_mode_by_sim_status(void)
{
  VANT_LOG(VANT_LOG_INFO, "wait a few seconds.");
  timespec left = {5, 0};
  // nanosleep stores the time left in the same struct, so a signal only resumes the remaining
  // wait; any other error ends the wait early.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  vant_usim_state state{};
  int rc = vant_usim_pal_get_usim_state(&state);
  VANT_LOG(VANT_LOG_INFO, "Current SIM status: %d\r\n", state.card.card_state);
  int32_t mode = operating_mode();
  // A UIM service that did not answer says nothing about the card: the mode stays.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "SIM state unknown (%d), operating mode kept\r\n", rc);
    return -1;
  }
  if (state.card.card_state != VANT_USIM_STATE_ABSENT)
    return 0;
  VANT_LOG(VANT_LOG_INFO, "SIMCARD NOT INSERT\r\n");
  if (mode != kModeOnline)
    return 0;
  VANT_LOG(VANT_LOG_INFO, "Set LPM mode due to SIM Card absent when bootup\r\n");
  vant_device_pal_set_operating_mode(kModeLowPower);
  sim_absent_lpm_flag = 1;
  return 0;
}
