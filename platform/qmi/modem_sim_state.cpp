/*
 * Holds the simulated modem's settable state: its defaults, hex and Luhn helpers, and the JSON get
 * and set of every named value. A table pairs each key with a getter that builds a new JSON value
 * and a setter that checks the JSON and writes the field, or fails with a message in err. Apart
 * from the NAS rows, which pass to vant_sim_nas_set, the setters check the whole value before
 * writing, so a refused set leaves the old value. Names missing from the table go to the SIM card
 * when they start with "sim_", and otherwise to the location and WMS state. The NV helpers turn a
 * control request's path or id and its hex or text data into the forms the NV commands use.
 */
#include "modem_sim_state.h"

#include <arpa/inet.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "modem_sim_nas.h"
#include "qmi_dms_v01.h"

vant_modem_state vant_modem_state_defaults()
{
  vant_modem_state st;
  st.manufacturer = "Korelis Wireless S.a.r.l.";
  st.model = "ZR501-GL";
  st.revision = "ZR501GL_V1.0.0.07";
  st.hw_version = "V1.0";
  st.imei = "356938110042174";   // 15 digits, Luhn check digit 4
  st.imei2 = "356938110042182";  // next serial, Luhn check digit 2
  st.svn = "07";
  st.sn = "KW2501000001";
  st.fsn = "ZR501GL2501000001";
  st.operating_mode = 0;
  st.band_capability = 0x0000000004E80000ull;
  st.lte_bands = {1, 3, 5, 7, 8, 20, 28, 38, 40, 41};
  // Bit b-1 stands for band b: bands 1 and 3 set bits 0 and 2, and band 41 sets bit 40.
  for (uint16_t b : st.lte_bands)
    st.lte_band_capability |= 1ull << (b - 1);
  st.nv_read_word = "nvget";
  st.ue_mode = 2;
  st.current_act = 7;
  st.start_active = 1;
  st.profile_report_ms = 100;
  // The NAS part of the state takes its defaults from the NAS code.
  vant_sim_nas_defaults(st);
  return st;
}

std::string vant_modem_hex_encode(const uint8_t *data, size_t len)
{
  // Two uppercase digits per byte, high nibble first, so {0xAA, 0x01} becomes "AA01".
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; i++) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0xF];
  }
  return out;
}

// Accepts both cases. An odd length fails before out is touched. A bad digit fails with out
// holding the bytes decoded so far. Empty text succeeds with out empty.
bool vant_modem_hex_decode(const char *text, size_t len, std::vector<uint8_t> &out)
{
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  if (len % 2)
    return false;
  out.clear();
  out.reserve(len / 2);
  for (size_t i = 0; i < len; i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

// Walks from the rightmost digit, doubling every second digit and subtracting 9 when the double is
// over 9. For "18": 8 + 2 = 10, so it is valid. Empty text or any non-digit is invalid.
bool vant_modem_luhn_valid(const std::string &digits)
{
  if (digits.empty())
    return false;
  int sum = 0;
  bool dbl = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9')
      return false;
    int d = *it - '0';
    if (dbl && (d *= 2) > 9)
      d -= 9;
    sum += d;
    dbl = !dbl;
  }
  return sum % 10 == 0;
}

namespace {

// Integer from a JSON number or a text in any C base; false when it is neither or out of range.
bool json_to_int(json_object *v, long long min, long long max, long long &out)
{
  // errno is cleared first, so a stale value cannot fail the read.
  if (json_object_is_type(v, json_type_int)) {
    errno = 0;
    out = json_object_get_int64(v);
    if (errno)
      return false;
  } else if (json_object_is_type(v, json_type_string)) {
    const char *s = json_object_get_string(v);
    char *end = nullptr;
    errno = 0;
    // Base 0 reads "0x1F" as 31 and "017" as 15. Empty text and trailing characters are refused.
    out = strtoll(s, &end, 0);
    if (errno || end == s || *end)
      return false;
  } else {
    return false;
  }
  // The range is checked last, for both the number and the text form.
  return out >= min && out <= max;
}

bool json_to_u64(json_object *v, uint64_t &out)
{
  if (json_object_is_type(v, json_type_int)) {
    // Negative JSON integers are refused rather than wrapped to large unsigned values.
    if (json_object_get_int64(v) < 0)
      return false;
    out = json_object_get_uint64(v);
    return true;
  }
  if (json_object_is_type(v, json_type_string)) {
    const char *s = json_object_get_string(v);
    char *end = nullptr;
    errno = 0;
    // strtoull accepts a minus sign and wraps, so the first character is checked below to refuse
    // "-1".
    unsigned long long n = strtoull(s, &end, 0);
    // A rejected text leaves the value as it was.
    if (errno || end == s || *end || *s == '-')
      return false;
    out = n;
    return true;
  }
  return false;
}

// Text without NUL bytes, at most max bytes.
bool json_to_text(json_object *v, size_t max, std::string &out, std::string &err)
{
  if (!json_object_is_type(v, json_type_string)) {
    err = "value must be a string";
    return false;
  }
  const char *s = json_object_get_string(v);
  size_t n = size_t(json_object_get_string_len(v));
  // strlen stops at the first NUL, so a count shorter than the JSON length means the string holds
  // a NUL.
  if (strlen(s) != n) {
    err = "value holds a NUL character";
    return false;
  }
  if (n > max) {
    err = "value longer than " + std::to_string(max) + " bytes";
    return false;
  }
  // out is written only here, after every check, so a refused text leaves the target unchanged.
  out.assign(s, n);
  return true;
}

bool valid_ip_text(int family, const std::string &text)
{
  unsigned char buf[16];
  // Empty text is accepted and means no address. The 16-byte buffer fits an IPv6 result.
  return text.empty() || inet_pton(family, text.c_str(), buf) == 1;
}

using getter = json_object *(*)(const vant_modem_state &);
using setter = bool (*)(vant_modem_state &, json_object *, std::string &);

// One settable name. get builds a new JSON value from the state; set checks the JSON and writes
// it, or returns false with err.
struct key_row {
  const char *name;
  getter get;
  setter set;
};

template <std::string vant_modem_state::*M, size_t Max>
json_object *get_text(const vant_modem_state &st)
{
  return json_object_new_string((st.*M).c_str());
}
// Max is the longest accepted byte count, not counting the NUL.
template <std::string vant_modem_state::*M, size_t Max>
bool set_text(vant_modem_state &st, json_object *v, std::string &err)
{
  return json_to_text(v, Max, st.*M, err);
}

template <std::string vant_modem_state::*M, int Family>
bool set_ip(vant_modem_state &st, json_object *v, std::string &err)
{
  // Up to 63 bytes are read, then checked with inet_pton before the member is replaced.
  std::string text;
  if (!json_to_text(v, 63, text, err))
    return false;
  if (!valid_ip_text(Family, text)) {
    err = Family == AF_INET ? "not an IPv4 address" : "not an IPv6 address";
    return false;
  }
  st.*M = text;
  return true;
}

template <typename T, T vant_modem_state::*M>
json_object *get_int(const vant_modem_state &st)
{
  return json_object_new_int64(int64_t(st.*M));
}
template <typename T, T vant_modem_state::*M, long long Min, long long Max>
bool set_int(vant_modem_state &st, json_object *v, std::string &err)
{
  long long n;
  if (!json_to_int(v, Min, Max, n)) {
    err = "value must be a number from " + std::to_string(Min) + " to " + std::to_string(Max);
    return false;
  }
  // The table's Min and Max fit T, so the cast keeps the value; the uint8_t fields use 0 to 255.
  st.*M = T(n);
  return true;
}

template <uint64_t vant_modem_state::*M>
json_object *get_u64(const vant_modem_state &st)
{
  return json_object_new_uint64(st.*M);
}
// Writes straight into the member, which json_to_u64 changes only on success.
template <uint64_t vant_modem_state::*M>
bool set_u64(vant_modem_state &st, json_object *v, std::string &err)
{
  if (!json_to_u64(v, st.*M)) {
    err = "value must be an unsigned 64-bit number";
    return false;
  }
  return true;
}

// Fixed-length arrays of unsigned 32-bit values.
template <size_t N, uint32_t (vant_modem_state::*M)[N]>
json_object *get_u32s(const vant_modem_state &st)
{
  json_object *a = json_object_new_array();
  for (size_t i = 0; i < N; i++)
    json_object_array_add(a, json_object_new_int64((st.*M)[i]));
  return a;
}
template <size_t N, uint32_t (vant_modem_state::*M)[N]>
bool set_u32s(vant_modem_state &st, json_object *v, std::string &err)
{
  // The JSON array must have exactly N elements. All N values are checked into vals first and
  // copied together, so a bad element leaves the stored array as it was.
  uint32_t vals[N];
  long long n;
  if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != N) {
    err = "value must be an array of " + std::to_string(N) + " numbers";
    return false;
  }
  for (size_t i = 0; i < N; i++) {
    if (!json_to_int(json_object_array_get_idx(v, i), 0, UINT32_MAX, n)) {
      err = "array values must be unsigned 32-bit numbers";
      return false;
    }
    vals[i] = uint32_t(n);
  }
  memcpy(st.*M, vals, sizeof vals);
  return true;
}

json_object *get_lte_bands(const vant_modem_state &st)
{
  json_object *a = json_object_new_array();
  for (uint16_t b : st.lte_bands)
    json_object_array_add(a, json_object_new_int(b));
  return a;
}
bool set_lte_bands(vant_modem_state &st, json_object *v, std::string &err)
{
  // Takes at most QMI_DMS_LTE_BANDS_MAX_V01 entries, each from 0 to 65535. The new list replaces
  // the old one whole and keeps its order.
  if (!json_object_is_type(v, json_type_array) ||
      json_object_array_length(v) > QMI_DMS_LTE_BANDS_MAX_V01) {
    err = "value must be an array of at most " + std::to_string(QMI_DMS_LTE_BANDS_MAX_V01) +
          " band numbers";
    return false;
  }
  std::vector<uint16_t> bands;
  for (size_t i = 0; i < json_object_array_length(v); i++) {
    long long n;
    if (!json_to_int(json_object_array_get_idx(v, i), 0, 65535, n)) {
      err = "band numbers must be 0 to 65535";
      return false;
    }
    bands.push_back(uint16_t(n));
  }
  st.lte_bands = bands;
  return true;
}

bool set_nv_read_word(vant_modem_state &st, json_object *v, std::string &err)
{
  std::string word;
  // The word and its NUL travel in the 128-byte data field of the request.
  if (!json_to_text(v, VANT_M2M_NVRW_DATA_MAX_V01 - 1, word, err))
    return false;
  if (word.empty()) {
    err = "the read word must not be empty";
    return false;
  }
  st.nv_read_word = word;
  return true;
}

// Carrier aggregation: {"pcc": [9 values] (absent: no primary carrier), "first_byte",
// "second_byte", "scc": [[values 1..9, b, x1, x2], ...]}.
json_object *get_ca(const vant_modem_state &st)
{
  const vant_m2m_ca_info &ca = st.ca;
  json_object *o = json_object_new_object();
  // With no primary carrier the pcc key is left out, the same absence that set_ca reads as no
  // primary carrier.
  if (ca.pcc_valid) {
    json_object *pcc = json_object_new_array();
    // The values in pcc_value come first and pcc_value9 is appended as the ninth, the layout
    // set_ca reads.
    for (int32_t x : ca.pcc_value)
      json_object_array_add(pcc, json_object_new_int(x));
    json_object_array_add(pcc, json_object_new_int(ca.pcc_value9));
    json_object_object_add(o, "pcc", pcc);
  }
  json_object_object_add(o, "first_byte", json_object_new_int(ca.first_byte));
  json_object_object_add(o, "second_byte", json_object_new_int(ca.second_byte));
  json_object *scc = json_object_new_array();
  // scc_num is also bounded by VANT_M2M_CA_SCC_MAX_V01, so the loop stays inside scc.
  for (unsigned i = 0; i < ca.scc_num && i < VANT_M2M_CA_SCC_MAX_V01; i++) {
    const vant_m2m_scc_entry &e = ca.scc[i];
    json_object *row = json_object_new_array();
    for (int32_t x : e.value)
      json_object_array_add(row, json_object_new_int(x));
    json_object_array_add(row, json_object_new_int(e.b));
    json_object_array_add(row, json_object_new_int(e.x1));
    json_object_array_add(row, json_object_new_int(e.x2));
    json_object_array_add(scc, row);
  }
  json_object_object_add(o, "scc", scc);
  return o;
}

// True only for an array of exactly n integers in int32 range. On failure, out may hold the values
// before the bad one.
bool int32_array(json_object *a, size_t n, int32_t *out)
{
  if (!json_object_is_type(a, json_type_array) || json_object_array_length(a) != n)
    return false;
  for (size_t i = 0; i < n; i++) {
    long long x;
    if (!json_to_int(json_object_array_get_idx(a, i), INT32_MIN, INT32_MAX, x))
      return false;
    out[i] = int32_t(x);
  }
  return true;
}

bool set_ca(vant_modem_state &st, json_object *v, std::string &err)
{
  // Built in a zeroed struct and stored only at the end, so absent keys read as zero and any error
  // leaves st.ca unchanged.
  vant_m2m_ca_info ca{};
  json_object *x;
  long long n;
  if (!json_object_is_type(v, json_type_object)) {
    err = "value must be an object";
    return false;
  }
  if (json_object_object_get_ex(v, "pcc", &x)) {
    int32_t vals[9];
    if (!int32_array(x, 9, vals)) {
      err = "pcc must be an array of 9 numbers";
      return false;
    }
    ca.pcc_valid = 1;
    // vals[8] goes to pcc_value9; the copy into pcc_value takes as many leading values as that
    // field holds.
    memcpy(ca.pcc_value, vals, sizeof ca.pcc_value);
    ca.pcc_value9 = vals[8];
  }
  if (json_object_object_get_ex(v, "first_byte", &x)) {
    if (!json_to_int(x, 0, 255, n)) {
      err = "first_byte must be 0 to 255";
      return false;
    }
    ca.first_byte = uint8_t(n);
  }
  if (json_object_object_get_ex(v, "second_byte", &x)) {
    if (!json_to_int(x, 0, 255, n)) {
      err = "second_byte must be 0 to 255";
      return false;
    }
    ca.second_byte = uint8_t(n);
  }
  if (json_object_object_get_ex(v, "scc", &x)) {
    if (!json_object_is_type(x, json_type_array) ||
        json_object_array_length(x) > VANT_M2M_CA_SCC_MAX_V01) {
      err = "scc must be an array of at most 10 entries";
      return false;
    }
    // The length was checked against VANT_M2M_CA_SCC_MAX_V01 above, so the loop below stays inside
    // scc.
    ca.scc_num = uint8_t(json_object_array_length(x));
    for (unsigned i = 0; i < ca.scc_num; i++) {
      int32_t vals[12];
      // Each entry has 12 numbers: nine values, then b (index 9, from 0 to 255), x1 and x2. For
      // example, [11..19, 3, 21, 22] gives b 3 and x2 22.
      if (!int32_array(json_object_array_get_idx(x, i), 12, vals) || vals[9] < 0 ||
          vals[9] > 255) {
        err = "an scc entry is [value 1..9, b (0 to 255), x1, x2]";
        return false;
      }
      vant_m2m_scc_entry &e = ca.scc[i];
      memcpy(e.value, vals, sizeof e.value);
      e.b = uint8_t(vals[9]);
      e.x1 = vals[10];
      e.x2 = vals[11];
    }
  }
  st.ca = ca;
  return true;
}

// {"6":1,...}: pin number text -> level.
template <std::map<int32_t, int32_t> vant_modem_state::*M>
json_object *get_gpio_levels(const vant_modem_state &st)
{
  json_object *o = json_object_new_object();
  for (const auto &kv : st.*M)
    json_object_object_add(o, std::to_string(kv.first).c_str(), json_object_new_int(kv.second));
  return o;
}
template <std::map<int32_t, int32_t> vant_modem_state::*M>
bool set_gpio_levels(vant_modem_state &st, json_object *v, std::string &err)
{
  if (!json_object_is_type(v, json_type_object)) {
    err = "value must be an object of pin -> level";
    return false;
  }
  std::map<int32_t, int32_t> levels;
  // Keys must be whole decimal texts: "6" is pin 6, while "" and "6a" are refused.
  json_object_object_foreach(v, key, val)
  {
    long long level;
    char *end = nullptr;
    long pin = strtol(key, &end, 10);
    if (!*key || *end || !json_to_int(val, INT32_MIN, INT32_MAX, level)) {
      err = "pins are decimal texts, levels numbers";
      return false;
    }
    levels[int32_t(pin)] = int32_t(level);
  }
  // The new map replaces the old one whole, so an empty object clears every level.
  st.*M = levels;
  return true;
}

// The wake-host drives as a flat array of mode, level pairs; set only to clear or replace it.
json_object *get_pm_drives(const vant_modem_state &st)
{
  json_object *a = json_object_new_array();
  for (int32_t v : st.pm_wake_host_drives)
    json_object_array_add(a, json_object_new_int(v));
  return a;
}
bool set_pm_drives(vant_modem_state &st, json_object *v, std::string &err)
{
  if (!json_object_is_type(v, json_type_array)) {
    err = "value must be an array of numbers";
    return false;
  }
  std::vector<int32_t> drives;
  // Each element is read as an int. The new list replaces the old one, and [] clears it.
  for (size_t i = 0; i < json_object_array_length(v); i++)
    drives.push_back(json_object_get_int(json_object_array_get_idx(v, i)));
  st.pm_wake_host_drives = drives;
  return true;
}

using S = vant_modem_state;

// K picks which NAS part of the state vant_sim_nas_get turns into JSON.
template <int K>
json_object *get_nas(const vant_modem_state &st)
{
  return vant_sim_nas_get(st, K);
}
template <int K>
bool set_nas(vant_modem_state &st, json_object *v, std::string &err)
{
  return vant_sim_nas_set(st, K, v, err);
}
#define NAS_KEY(name, k) {name, get_nas<k>, set_nas<k>}

// find_key returns the first row with a matching name, and get_all emits rows in this order, so
// names must stay unique. Text limits are byte counts without the NUL.
const key_row keys[] = {
    {"manufacturer", get_text<&S::manufacturer, 128>, set_text<&S::manufacturer, 128>},
    {"model", get_text<&S::model, 32>, set_text<&S::model, 32>},
    {"revision", get_text<&S::revision, 256>, set_text<&S::revision, 256>},
    {"hw_version", get_text<&S::hw_version, 64>, set_text<&S::hw_version, 64>},
    // The m2m IMEI fields are 32 bytes with their NUL.
    {"imei", get_text<&S::imei, 31>, set_text<&S::imei, 31>},
    {"imei2", get_text<&S::imei2, 31>, set_text<&S::imei2, 31>},
    {"svn", get_text<&S::svn, 32>, set_text<&S::svn, 32>},
    {"sn", get_text<&S::sn, 12>, set_text<&S::sn, 12>},
    {"fsn", get_text<&S::fsn, 36>, set_text<&S::fsn, 36>},
    {"msisdn", get_text<&S::msisdn, 82>, set_text<&S::msisdn, 82>},
    {"ap_version", get_text<&S::ap_version, 32>, set_text<&S::ap_version, 32>},
    {"operating_mode", get_int<uint32_t, &S::operating_mode>,
     set_int<uint32_t, &S::operating_mode, 0, 255>},
    {"band_capability", get_u64<&S::band_capability>, set_u64<&S::band_capability>},
    {"lte_band_capability", get_u64<&S::lte_band_capability>, set_u64<&S::lte_band_capability>},
    {"lte_bands", get_lte_bands, set_lte_bands},
    {"gpio_levels", get_gpio_levels<&S::gpio_levels>, set_gpio_levels<&S::gpio_levels>},
    {"pm_gpio_levels", get_gpio_levels<&S::pm_gpio_levels>, set_gpio_levels<&S::pm_gpio_levels>},
    {"pm_ap_ready_level", get_int<int32_t, &S::pm_ap_ready_level>,
     set_int<int32_t, &S::pm_ap_ready_level, INT32_MIN, INT32_MAX>},
    {"pm_wake_host_drives", get_pm_drives, set_pm_drives},
    {"nv_read_word", get_text<&S::nv_read_word, 127>, set_nv_read_word},
    {"ue_mode", get_int<uint8_t, &S::ue_mode>, set_int<uint8_t, &S::ue_mode, 0, 255>},
    {"current_act", get_int<uint8_t, &S::current_act>, set_int<uint8_t, &S::current_act, 0, 255>},
    {"ca", get_ca, set_ca},
    {"packet_report", get_u32s<2, &S::packet_report>, set_u32s<2, &S::packet_report>},
    {"ipv6_format", get_u32s<4, &S::ipv6_format>, set_u32s<4, &S::ipv6_format>},
    {"w_disable", get_int<uint8_t, &S::w_disable>, set_int<uint8_t, &S::w_disable, 0, 255>},
    {"sw_radio", get_int<uint8_t, &S::sw_radio>, set_int<uint8_t, &S::sw_radio, 0, 255>},
    {"uim_select", get_int<uint8_t, &S::uim_select>, set_int<uint8_t, &S::uim_select, 0, 255>},
    {"rmnet_active", get_int<uint8_t, &S::rmnet_active>,
     set_int<uint8_t, &S::rmnet_active, 0, 255>},
    {"active_profile", get_int<uint8_t, &S::active_profile>,
     set_int<uint8_t, &S::active_profile, 0, 255>},
    {"start_active", get_int<uint8_t, &S::start_active>,
     set_int<uint8_t, &S::start_active, 0, 255>},
    {"profile_report_ms", get_int<int32_t, &S::profile_report_ms>,
     set_int<int32_t, &S::profile_report_ms, -1, 600000>},
    {"ip_first_value", get_int<uint8_t, &S::ip_first_value>,
     set_int<uint8_t, &S::ip_first_value, 0, 255>},
    // Texts of the IP response keep their NUL inside the field.
    {"ip_first_text", get_text<&S::ip_first_text, 63>, set_text<&S::ip_first_text, 63>},
    {"ipv4_1", get_text<&S::ipv4_1, 0>, set_ip<&S::ipv4_1, AF_INET>},
    {"ipv4_2", get_text<&S::ipv4_2, 0>, set_ip<&S::ipv4_2, AF_INET>},
    {"ip_second_value", get_int<uint8_t, &S::ip_second_value>,
     set_int<uint8_t, &S::ip_second_value, 0, 255>},
    {"ip_second_text", get_text<&S::ip_second_text, 127>, set_text<&S::ip_second_text, 127>},
    {"ipv6_1", get_text<&S::ipv6_1, 0>, set_ip<&S::ipv6_1, AF_INET6>},
    {"ipv6_2", get_text<&S::ipv6_2, 0>, set_ip<&S::ipv6_2, AF_INET6>},
    {"dns_primary", get_text<&S::dns_primary, 0>, set_ip<&S::dns_primary, AF_INET>},
    {"dns_secondary", get_text<&S::dns_secondary, 0>, set_ip<&S::dns_secondary, AF_INET>},
    NAS_KEY("serving_system", VANT_SIM_NAS_SERVING_SYSTEM),
    NAS_KEY("sys_info", VANT_SIM_NAS_SYS_INFO),
    NAS_KEY("signal", VANT_SIM_NAS_SIGNAL),
    NAS_KEY("cell_location", VANT_SIM_NAS_CELL_LOCATION),
    NAS_KEY("rf_band", VANT_SIM_NAS_RF_BAND),
    NAS_KEY("plmn_names", VANT_SIM_NAS_PLMN_NAMES),
    NAS_KEY("home_network", VANT_SIM_NAS_HOME_NETWORK),
    NAS_KEY("scan", VANT_SIM_NAS_SCAN),
    NAS_KEY("sys_sel_pref", VANT_SIM_NAS_SYS_SEL_PREF),
};
#undef NAS_KEY

// Linear search that returns nullptr when no row has the name.
const key_row *find_key(const std::string &name)
{
  for (const key_row &k : keys)
    if (name == k.name)
      return &k;
  return nullptr;
}

// The SIM card keeps the "sim_" keys; the positioning engine the rest it knows.
bool is_sim_key(const std::string &key)
{
  // rfind from position 0 can only match at the start, so this is a prefix test: "sim_pin"
  // matches, "my_sim_pin" does not.
  return key.rfind("sim_", 0) == 0;
}

}  // namespace

// Looks in the table first, then the SIM card for "sim_" names, then location. WMS is asked only
// when location returns null.
json_object *vant_modem_state_get(const vant_modem_state &st, const std::string &key)
{
  const key_row *k = find_key(key);
  if (k)
    return k->get(st);
  if (is_sim_key(key))
    return vant_sim_card_get(st.sim, key);
  json_object *v = vant_sim_loc_get(st.loc, key);
  return v ? v : vant_wms_sim_state_get(st.wms, key);
}

// Table rows go in first; the SIM card, location and WMS then add their own keys to the same
// object.
json_object *vant_modem_state_get_all(const vant_modem_state &st)
{
  json_object *o = json_object_new_object();
  for (const key_row &k : keys)
    json_object_object_add(o, k.name, k.get(st));
  vant_sim_card_get_all(st.sim, o);
  vant_sim_loc_get_all(st.loc, o);
  vant_wms_sim_state_get_all(st.wms, o);
  return o;
}

// For names outside the table, WMS is asked before location, the reverse of the get order.
// Location returns below 0 for a name it does not know, 0 for a refused value and above 0 for
// success.
bool vant_modem_state_set(vant_modem_state &st, const std::string &key, json_object *value,
                          std::string &err)
{
  const key_row *k = find_key(key);
  if (!k && is_sim_key(key))
    return vant_sim_card_set(st.sim, key, value, err);
  if (!k) {
    bool handled = false;
    bool ok = vant_wms_sim_state_set(st.wms, key, value, handled, err);
    if (handled)
      return ok;
    int loc = vant_sim_loc_set(st.loc, key, value, err);
    if (loc < 0)
      err = "unknown key " + key;
    return loc > 0;
  }
  // Only table keys are checked for a missing value here; the other handlers receive value as
  // given.
  if (!value) {
    err = "missing value";
    return false;
  }
  return k->set(st, value, err);
}

// path wins when both path and id are present. A path must be non-empty and at least one byte
// shorter than VANT_M2M_NV_PATH_MAX_V01; an id must fit in 32 unsigned bits.
bool vant_modem_nv_key_from_json(json_object *obj, vant_modem_nv_key &key, std::string &err)
{
  json_object *x;
  if (json_object_object_get_ex(obj, "path", &x)) {
    // Paths travel in 128-byte fields; keep room for the NUL.
    if (!json_to_text(x, VANT_M2M_NV_PATH_MAX_V01 - 1, key.path, err))
      return false;
    if (key.path.empty()) {
      err = "empty path";
      return false;
    }
    key.by_path = true;
    return true;
  }
  if (json_object_object_get_ex(obj, "id", &x)) {
    long long n;
    if (!json_to_int(x, 0, UINT32_MAX, n)) {
      err = "id must be an unsigned 32-bit number";
      return false;
    }
    key.by_path = false;
    key.id = uint32_t(n);
    return true;
  }
  err = "missing path or id";
  return false;
}

// hex wins over text. text is copied by its JSON length, so it may hold NUL bytes. The max check
// runs after decoding, so "0102" counts as 2 bytes.
bool vant_modem_nv_data_from_json(json_object *obj, size_t max, std::vector<uint8_t> &data,
                            std::string &err)
{
  json_object *x;
  if (json_object_object_get_ex(obj, "hex", &x)) {
    if (!json_object_is_type(x, json_type_string) ||
        !vant_modem_hex_decode(json_object_get_string(x), size_t(json_object_get_string_len(x)),
                         data)) {
      err = "hex must be a string of hex digit pairs";
      return false;
    }
  } else if (json_object_object_get_ex(obj, "text", &x)) {
    if (!json_object_is_type(x, json_type_string)) {
      err = "text must be a string";
      return false;
    }
    const char *s = json_object_get_string(x);
    data.assign(s, s + json_object_get_string_len(x));
  } else {
    err = "missing hex or text";
    return false;
  }
  if (data.size() > max) {
    err = "data longer than " + std::to_string(max) + " bytes";
    return false;
  }
  return true;
}
