// Text builders of the network answers and the element builders of the network requests.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "vant_abort.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_network_at_info.h"
#include "vant_network_ids.h"

namespace {

// Size of every buffer out_fmt allocates. Builders that append text later (the +GTACT bands, the
// +GTCELLLOCK scs and band) write into that same buffer and bound themselves by this size.
constexpr size_t kOutSize = 1024;  // a copied cell or carrier text keeps at most 1023 characters

char *out_fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Allocates kOutSize bytes whatever the text length and formats into them. vsnprintf cuts anything
// past 1023 characters and still ends the text with a terminator. The caller owns the buffer and
// frees it.
char *out_fmt(const char *fmt, ...)
{
  auto *out = static_cast<char *>(malloc(kOutSize));
  VANT_CHECK_ALLOC(out);
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(out, kOutSize, fmt, ap);
  va_end(ap);
  return out;
}

// True only when a line is given and the typed getter reports 0. Callers set their own defaults
// before the call.
bool get_int(vant_data_object *line, uint32_t id, int32_t &out)
{
  return line && vant_data_object_get_item_int32_byid(line, id, &out) == 0;
}

const char *get_str(vant_data_object *line, uint32_t id)
{
  return line ? vant_data_object_get_item_str_byid(line, id) : nullptr;
}

// States 1 and 5 are the only ones counted as registered; every other value counts as not
// registered.
bool is_registered_state(int32_t s)
{
  return s == 1 || s == 5;
}

// Location and cell fields: nothing while registered-less modes, empty while searching.
enum field_kind { HEX4, HEX8, RAC };

// Maps the three results of vant_network_at_is_registered: 1 prints nothing (null), 2 prints an
// empty field, and 0 prints the value or the caller's missing text. Only HEX4 uses four digits;
// HEX8 and RAC both use eight. Example: 0x1A2B as HEX4 gives "1A2B" in quotes, and -1 as HEX8
// gives FFFFFFFF through the unsigned cast. %04X is only a minimum width, so 0x12345 prints five
// digits.
char *location_field(vant_data_object *line, uint32_t state_id, uint32_t cause_id, uint32_t value_id,
                     field_kind kind, const char *missing)
{
  int32_t r = vant_network_at_is_registered(line, state_id, cause_id);
  if (r == 1)
    return nullptr;
  if (r == 2)
    return out_fmt("%s", "");
  int32_t v = 0;
  if (!get_int(line, value_id, v))
    return out_fmt("%s", missing);
  return out_fmt(kind == HEX4 ? "\"%04X\"" : "\"%08X\"", unsigned(v));
}

// Value of an output element builder: its element mapped by thresholds.
struct index_map {
  int32_t top;         // above: the "missing" text
  const char *missing;
  int32_t bottom;      // below: "0"
  int32_t threshold;   // at or above (and not above top): cap; INT32_MAX: none
  int32_t cap;
  // Below the threshold and at or above bottom, the text is mul * v + add. Example: rxlev -80
  // gives 1 * -80 + 111 = 31.
  int32_t mul;
  int32_t add;
};

// Checks run in this order: a missing item or v above top gives the missing text, then v below
// bottom gives "0", then v at or above threshold gives cap, and otherwise mul * v + add. With the
// rxlev map, -120 gives "0", -80 gives 31, -40 gives 63 and 5 gives "99".
void *index_text(vant_data_object *obj, uint32_t id, const index_map &m)
{
  int32_t v = 0;
  if (!get_int(obj, id, v) || v > m.top)
    return out_fmt("%s", m.missing);
  if (v < m.bottom)
    return out_fmt("0");
  if (v >= m.threshold)
    return out_fmt("%d", m.cap);
  return out_fmt("%d", m.mul * v + m.add);
}

// Returns a malloc'ed copy of v that the caller frees; the input element builders return it as
// their value.
int32_t *new_int(int32_t v)
{
  auto *p = static_cast<int32_t *>(malloc(sizeof(int32_t)));
  VANT_CHECK_ALLOC(p);
  *p = v;
  return p;
}

struct key_value {
  const char *key;
  int32_t value;
};

// The value of the first key that matches, ignoring case; none when no key matches.
void *by_key(const char *name, const char *key, const key_value *rows, size_t n)
{
  VANT_LOG(VANT_LOG_DEBUG, "%s:%s.\n", name, key ? key : "");
  // A null key skips the loop, so the result is null after the name is logged with an empty key.
  for (size_t i = 0; key && i < n; i++)
    if (strcasecmp(key, rows[i].key) == 0) {
      VANT_LOG(VANT_LOG_DEBUG, "%s value %d\n", name, rows[i].value);
      return new_int(rows[i].value);
    }
  return nullptr;
}

// Modes 0 to 7 index the caller's table; with the +GTRAT table, mode 3 gives 14. Any other mode is
// logged and passed through unchanged.
int32_t translate_rat(int32_t mode, const int32_t (&table)[8])
{
  if (mode >= 0 && mode < 8)
    return table[mode];
  VANT_LOG(VANT_LOG_ERR, "param invalid  faild!\n");
  return mode;
}

// All three items must read, or nothing is printed. The second and third numbers follow the mode
// only while nonzero, and the third needs the second. Example with the +GTRAT table: mode 1, p1 2,
// p2 0 prints "2,2", while p1 0 with p2 5 prints only the mode.
char *rat_text(vant_data_object *line, const int32_t (&table)[8], int32_t *mode_out)
{
  int32_t mode = 0, p1 = 0, p2 = 0;
  if (!get_int(line, vant_network_id(0x2f), mode) || !get_int(line, vant_network_id(0x69), p1) ||
      !get_int(line, vant_network_id(0x6a), p2))
    return nullptr;
  VANT_LOG(VANT_LOG_DEBUG, "build rat mode is %d!\n", mode);
  int32_t m = translate_rat(mode, table);
  if (mode_out)
    *mode_out = m;
  if (p1 == 0)
    return out_fmt("%d", m);
  if (p2 == 0)
    return out_fmt("%d,%d", m, p1);
  return out_fmt("%d,%d,%d", m, p1, p2);
}

}  // namespace

// The URC mode must be at least 2 and the state must read, or the answer is 1. A nonzero cause
// counts only when the mode is above 2, and then an unregistered state gives 2 instead of 1.
// Examples: mode 2 with state 3 gives 1; mode 3, state 3, cause 11 gives 2; mode 2 or 3 with state
// 5 gives 0.
int32_t vant_network_at_is_registered(vant_data_object *line, uint32_t state_id, uint32_t cause_id)
{
  int32_t n = 0, state = 0, cause = 0;
  if (!get_int(line, E_NW_URC_MODE, n) || n < 2)
    return 1;
  if (!get_int(line, state_id, state))
    return 1;
  if (n > 2 && get_int(line, cause_id, cause) && cause != 0)
    return is_registered_state(state) ? 0 : 2;
  return is_registered_state(state) ? 0 : 1;
}

// The position, key and status arguments are ignored here and in the other position builders
// below. A registered line without a CS LAC prints "0000" in quotes, where the PS LAC and TAC
// print an empty quoted pair.
char *param_cs_lac_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return location_field(line, E_NW_CS_STATE, E_NW_CS_CAUSE, E_NW_CS_LAC, HEX4, "\"0000\"");
}

char *param_lac_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return location_field(line, E_NW_PS_STATE, E_NW_PS_CAUSE, E_NW_PS_LAC, HEX4, "\"\"");
}

char *param_tac_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return location_field(line, E_NW_PS_STATE, E_NW_PS_CAUSE, E_NW_TAC, HEX4, "\"\"");
}

namespace {

// A cell id field; a registered line without its cell id prints all ones.
char *cell_id_field(vant_data_object *line, uint32_t state_id, uint32_t cause_id, uint32_t id,
                    const char *ok_log, const char *missing_log)
{
  // Only logs. When registered, the value is read once for the log; location_field then checks
  // registration again and reads the value again to build the text.
  int32_t v = 0;
  if (vant_network_at_is_registered(line, state_id, cause_id) == 0) {
    if (get_int(line, id, v))
      VANT_LOG(VANT_LOG_DEBUG, ok_log, unsigned(v));
    else
      VANT_LOG(VANT_LOG_ERR, missing_log, 0xFFFFFFFFu);
  }
  return location_field(line, state_id, cause_id, id, HEX8, "\"FFFFFFFF\"");
}

}  // namespace

char *param_cs_cell_id_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return cell_id_field(line, E_NW_CS_STATE, E_NW_CS_CAUSE, E_NW_CS_CELL_ID,
                       "get cs cell id success: %08X", "get cs cell id faild: %08X");
}

char *param_cell_id_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return cell_id_field(line, E_NW_PS_STATE, E_NW_PS_CAUSE, E_NW_CELL_ID,
                       "get cell id success: %08X\n", "get cell id faild: %08X\n");
}

// Same null and empty cases as location_field. Past them, the RAC prints only when the PS act
// reads as 2 and the RAC is not 255; any other case logs a warning and prints nothing. Example:
// act 2 with rac 31 gives "1F" in quotes.
char *param_rac_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t r = vant_network_at_is_registered(line, E_NW_PS_STATE, E_NW_PS_CAUSE);
  if (r == 1)
    return nullptr;
  if (r == 2)
    return out_fmt("%s", "");
  int32_t rac = 0, act = 14;
  if (!get_int(line, E_NW_RAC, rac))
    return nullptr;
  bool has_act = get_int(line, E_NW_PS_ACT, act);
  if (!has_act || act != 2 || rac == 255) {
    VANT_LOG(VANT_LOG_WARN, "param_rac_build act %d rac %d!\n", has_act ? act : 14, rac);
    return nullptr;
  }
  return out_fmt("\"%02X\"", unsigned(rac));
}

// Follows vant_network_at_is_registered, but the state comes from the CS item, or from the PS item
// only when the CS one is absent, and the cause is taken the same way. A registered state prints
// the PS act, or "0" when that is absent. An unregistered one prints an empty field only for URC
// mode above 2 with a nonzero cause, and otherwise nothing.
char *param_access_tech_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t n = 0, state = 0, cause = 0;
  if (!get_int(line, E_NW_URC_MODE, n) || n < 2)
    return nullptr;
  if (!get_int(line, E_NW_CS_STATE, state) && !get_int(line, E_NW_PS_STATE, state))
    return nullptr;
  bool has_cause = get_int(line, E_NW_CS_CAUSE, cause) || get_int(line, E_NW_PS_CAUSE, cause);
  if (!is_registered_state(state))
    return n > 2 && has_cause && cause != 0 ? out_fmt("%s", "") : nullptr;
  int32_t act = 0;
  if (!get_int(line, E_NW_PS_ACT, act))
    return out_fmt("0");
  return out_fmt("%d", act);
}

namespace {

// Prints only for URC mode 3 or more with a nonzero cause; a zero or absent cause prints nothing.
char *cause_text(vant_data_object *line, uint32_t cause_id)
{
  int32_t n = 0, cause = 0;
  if (!get_int(line, E_NW_URC_MODE, n) || n < 3)
    return nullptr;
  if (!get_int(line, cause_id, cause) || cause == 0)
    return nullptr;
  return out_fmt("%d", cause);
}

}  // namespace

char *param_cs_reject_cause_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return cause_text(line, E_NW_CS_CAUSE);
}

char *param_ps_reject_cause_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  return cause_text(line, E_NW_PS_CAUSE);
}

// The PS cause is read only when the CS cause is absent, so a CS cause of 0 prints nothing even if
// the PS cause is nonzero. With a nonzero cause and no type item, the type prints as "0".
char *param_cause_type_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t n = 0, cause = 0, type = 0;
  if (!get_int(line, E_NW_URC_MODE, n) || n < 3)
    return nullptr;
  if (!get_int(line, E_NW_CS_CAUSE, cause) && !get_int(line, E_NW_PS_CAUSE, cause))
    return nullptr;
  if (cause == 0)
    return nullptr;
  if (!get_int(line, E_NW_CAUSE_TYPE, type))
    return out_fmt("0");
  return out_fmt("%d", type);
}

char *param_gtping_result_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t v = 0;
  return get_int(line, E_NW_PING_RESULT, v) ? out_fmt("%d", v) : nullptr;
}

// Format and selection mode must read, and the format must be 0, 1 or 2, which picks the long
// name, the short name or the PLMN item. An absent act prints nothing and logs nothing. Act 0
// prints only the mode; otherwise the text is mode,format,name,act with the name inserted as
// stored and no quotes added. Example: mode 0, format 2, act 7 gives 0,2,<plmn text>,7.
char *param_cops_param_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t format = 0, mode = 0, act = 0;
  if (!get_int(line, E_NW_FORMAT, format)) {
    VANT_LOG(VANT_LOG_ERR, "get cops_state faild!\n");
    return nullptr;
  }
  if (!get_int(line, E_NW_SEL_MODE, mode)) {
    VANT_LOG(VANT_LOG_ERR, "get selecion_mode faild!\n");
    return nullptr;
  }
  static const uint32_t names[] = {E_NW_OPER_LONG, E_NW_OPER_SHORT, E_NW_PLMN};
  if (format < 0 || format > 2) {
    VANT_LOG(VANT_LOG_ERR, "param invalid  faild!\n");
    VANT_LOG(VANT_LOG_ERR, "cops_status error!!!\n");
    return nullptr;
  }
  const char *name = get_str(line, names[format]);
  if (!name) {
    VANT_LOG(VANT_LOG_ERR, "cops_status error!!!\n");
    return nullptr;
  }
  if (!get_int(line, E_NW_PS_ACT, act))
    return nullptr;
  if (act == 0)
    return out_fmt("%d", mode);
  return out_fmt("%d,%d,%s,%d", mode, format, name, act);
}

// The scan text, or nothing when it is absent, is followed by the fixed mode and format lists, so
// a buffer is returned in both cases.
char *param_cops_format_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  const char *list = get_str(line, E_NW_SCAN_TEXT);
  char *out = out_fmt("%s(0,1,2,3,4),(0,1,2)", list ? list : "");
  VANT_LOG(VANT_LOG_DEBUG, " cop_output_str=======%s!!!\n", out);
  return out;
}

char *param_gtrat_act_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  static const int32_t table[8] = {10, 2, 3, 14, 4, 17, 16, 20};
  return rat_text(line, table, nullptr);
}

// Differs from the +GTRAT table only at modes 1 and 2, which give 1 and 2 instead of 2 and 3. The
// band array must exist, or nothing is printed even when the rat items read.
char *param_gtact_param_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  static const int32_t table[8] = {10, 1, 2, 14, 4, 17, 16, 20};
  vant_data_int32_array *bands =
      line ? vant_data_object_get_item_int32_array_byid(line, vant_network_id(0x6e)) : nullptr;
  if (!bands)
    return nullptr;
  char *out = rat_text(line, table, nullptr);
  // Bands are appended only when there are at least two and the first is not 999, so a single band
  // is never printed.
  if (!out || bands->count <= 1 || bands->values[0] == 999)
    return out;
  size_t used = strlen(out);
  // snprintf returns the length it wanted, so used is clamped to 1023 once the buffer fills, which
  // also ends the loop. Example: "14" with bands 1, 3, 7 gives "14,1,3,7".
  for (int32_t i = 0; i < bands->count && used < kOutSize - 1; i++) {
    int n = snprintf(out + used, kOutSize - used, ",%d", bands->values[i]);
    used = n < 0 ? used : std::min(kOutSize - 1, used + size_t(n));
  }
  return out;
}

char *param_gtccinfo_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  const char *text = get_str(line, E_NW_CELL_TEXT);
  return text ? out_fmt("%s", text) : nullptr;
}

char *param_gtcainfo_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  const char *text = get_str(line, E_NW_CA_TEXT);
  return text ? out_fmt("%s", text) : nullptr;
}

char *param_gtcelllock_param_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t mode = 0;
  get_int(line, vant_network_id(0x6f), mode);
  char *out;
  // Only mode 1 prints its four values; any other mode prints "0". Read results are not checked,
  // and every variable starts at 0.
  if (mode == 1) {
    int32_t v[4] = {};
    get_int(line, vant_network_id(0x73), v[0]);
    get_int(line, vant_network_id(0x74), v[1]);
    get_int(line, vant_network_id(0x14), v[2]);
    get_int(line, vant_network_id(0x60), v[3]);
    out = out_fmt("%d,%d,%d,%d,%d", mode, v[0], v[1], v[2], v[3]);
    int32_t scs = 0, band = 0;
    get_int(line, vant_network_id(0x75), scs);
    get_int(line, vant_network_id(0x18), band);
    // The scs and band pair is appended unless scs is -1. Example: mode 1, values 1, 2, 3, 4, scs
    // 1, band 78 gives "1,1,2,3,4,1,78".
    if (scs != -1) {
      size_t used = strlen(out);
      snprintf(out + used, kOutSize - used, ",%d,%d", scs, band);
    }
  } else {
    out = out_fmt("0");
  }
  VANT_LOG(VANT_LOG_DEBUG, "output_str = %s\n", out);
  return out;
}

void *param_rxlev_build(vant_data_object *obj, int32_t id, const char *, int32_t *)
{
  // element_id names the item to read. Here -110 gives 1, -49 gives 62, -48 to 0 give 63, and a
  // missing or positive value gives "99".
  return index_text(obj, uint32_t(id), {0, "99", -110, -48, 63, 1, 111});
}

void *param_rsrp_build(vant_data_object *obj, int32_t id, const char *, int32_t *)
{
  // -140 gives 1, -45 gives 96, -44 to 0 give 97, and a missing or positive value gives "255".
  return index_text(obj, uint32_t(id), {0, "255", -140, -44, 97, 1, 141});
}

void *param_rsrq_build(vant_data_object *obj, int32_t id, const char *, int32_t *)
{
  // Steps of 2: -20 gives 0, -4 gives 32, and -3 to 0 give 34.
  return index_text(obj, uint32_t(id), {0, "255", -20, -3, 34, 2, 40});
}

void *param_ss_rsrp_build(vant_data_object *obj, int32_t id, const char *, int32_t *)
{
  // -156 gives 1, -32 gives 125, and -31 to 0 give 126.
  return index_text(obj, uint32_t(id), {0, "255", -156, -31, 126, 1, 157});
}

void *param_ss_rsrq_build(vant_data_object *obj, int32_t id, const char *, int32_t *)
{
  // The threshold never applies because top is 20: -43 gives 1, 20 gives 127, and 21 or more gives
  // "255".
  return index_text(obj, uint32_t(id), {20, "255", -43, INT32_MAX, 0, 2, 87});
}

void *param_ss_sinr_build(vant_data_object *obj, int32_t id, const char *, int32_t *)
{
  // -23 gives 1, 39 gives 125, 40 to 200 give 127, and above 200 gives "255".
  return index_text(obj, uint32_t(id), {200, "255", -23, 40, 127, 2, 47});
}

void *param_creg_mode_build(vant_data_object *obj, int32_t, const char *key, int32_t *)
{
  static const key_value rows[] = {{"+CREG=", 0},  {"+CREG?", 0},  {"+CGREG=", 1},  {"+CGREG?", 1},
                                   {"+CEREG=", 2}, {"+CEREG?", 2}, {"+C5GREG=", 3}, {"+C5GREG?", 3}};
  // Maps only when no object is given. The set and read forms of each registration command share
  // one value: CREG 0, CGREG 1, CEREG 2, C5GREG 3.
  if (obj || !key)
    return nullptr;
  return by_key("param_creg_mode_build", key, rows, sizeof rows / sizeof rows[0]);
}

void *param_cops_mode_build(vant_data_object *, int32_t, const char *key, int32_t *)
{
  VANT_LOG(VANT_LOG_DEBUG, "param_cops_mode_build:%s.\n", key ? key : "");
  // Always returns a value: 1 for the test form "+COPS=?", and 0 for any other key or a null key.
  return new_int(key && strcasecmp(key, "+COPS=?") == 0 ? 1 : 0);
}

// "+COPS=" format: as typed, and 0 when absent or no number, which the format always counted as;
// so that a selection without a format still stores format 0.
void *param_cops_format_in_build(vant_data_object *obj, int32_t, const char *, int32_t *)
{
  // Looks only at the first item of the object, and uses it only when it is an element of INT32
  // type that has a value.
  const auto *typed = obj && obj->capacity > 0 && obj->kinds[0] == VANT_DATA_KIND_ELE
                          ? static_cast<const vant_data_ele *>(obj->items[0])
                          : nullptr;
  if (typed && typed->type == VANT_DATA_INT32 && typed->value)
    return new_int(*static_cast<const int32_t *>(typed->value));
  return new_int(0);
}

void *param_prefer_rat_adapt_build(vant_data_object *, int32_t, const char *key, int32_t *)
{
  static const key_value rows[] = {{"+GTRAT=", 1}, {"+GTACT=", 2}};
  // Keys match ignoring case; any other key, or a null key, gives no value. The object is not
  // checked here.
  return by_key("param_prefer_rat_adapt_build", key, rows, 2);
}

void *param_cainfo_en_build(vant_data_object *, int32_t, const char *key, int32_t *)
{
  static const key_value rows[] = {{"+GTCAINFO?", 1}};
  // Only the read form gives 1.
  return by_key("param_cainfo_en_build", key, rows, 1);
}

void *param_gtplmnlock_state_build(vant_data_object *obj, int32_t, const char *key, int32_t *)
{
  static const key_value rows[] = {{"+GTPLMNLOCK=", 1}, {"+GTPLMNLOCK?", 1}};
  // Like the +CREG mapping, this maps only without an object; the set and read forms both give 1.
  if (obj || !key)
    return nullptr;
  return by_key("param_gtplmnlock_state_build", key, rows, 2);
}

void *param_gtcelllock_state_build(vant_data_object *obj, int32_t, const char *key, int32_t *)
{
  static const key_value rows[] = {{"+GTCELLLOCK=", 1}, {"+GTCELLLOCK?", 1}};
  // Same rule as the +GTPLMNLOCK mapping: no object, and 1 for both the set and read forms.
  if (obj || !key)
    return nullptr;
  return by_key("param_gtcelllock_state_build", key, rows, 2);
}
