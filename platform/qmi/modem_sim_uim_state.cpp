// State keys and files of the simulated SIM card.
#include <cstring>

#include "modem_sim_core.h"
#include "modem_sim_uim.h"
#include "qmi_uim_v01.h"

namespace {

using clock_type = std::chrono::steady_clock;

// GSM 7-bit packing of plain letters and digits (their default-alphabet codes equal ASCII).
std::vector<uint8_t> pack_gsm7(const std::string &text)
{
  // Each character takes seven bits, packed from the low bit of each byte. "Testnet" has 7
  // characters, or 49 bits, so it needs (49 + 7) / 8 = 7 bytes.
  std::vector<uint8_t> out((text.size() * 7 + 7) / 8, 0);
  for (size_t i = 0; i < text.size(); i++) {
    unsigned bit = unsigned(i) * 7, septet = uint8_t(text[i]) & 0x7F;
    out[bit / 8] |= uint8_t(septet << (bit % 8));
    // A septet that starts at bit offset 0 or 1 fits in its byte. From offset 2 on, its top bits
    // spill into the next byte: character 1 starts at bit 7 and puts its upper six bits in byte 1.
    if (bit % 8 > 1)
      out[bit / 8 + 1] |= uint8_t(septet >> (8 - bit % 8));
  }
  return out;
}

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b)
{
  return std::vector<uint8_t>(b);
}

int nibble(char ch)
{
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  // Only digits and F in either case count as ICCID characters; anything else gives -1.
  return ch == 'F' || ch == 'f' ? 0xF : -1;
}

struct name_table {
  const char *const *names;
  size_t count;
};

const char *const k_card_names[] = {"absent", "present", "error"};
const char *const k_type_names[] = {"unknown", "sim", "usim", "ruim", "csim", "isim"};
const char *const k_app_names[] = {"unknown", "detected", "pin",     "puk",
                                   "perso",   "blocked",  "illegal", "ready"};
const char *const k_pin_names[] = {"unknown",  "enabled", "verified",
                                   "disabled", "blocked", "perm_blocked"};
// Builds a table view from a fixed array, taking the count from the array size.
#define TABLE(t) name_table{t, sizeof t / sizeof t[0]}

json_object *named(const name_table &t, uint32_t v)
{
  // Values beyond the table come out as plain numbers rather than failing.
  return v < t.count ? json_object_new_string(t.names[v]) : json_object_new_int64(v);
}

// A name of the table or its number.
bool set_named(const name_table &t, json_object *v, uint32_t &out, std::string &err)
{
  // A matching name gives its index. A string that names nothing falls through to the number
  // check.
  if (json_object_is_type(v, json_type_string)) {
    for (size_t i = 0; i < t.count; i++)
      if (strcmp(json_object_get_string(v), t.names[i]) == 0) {
        out = uint32_t(i);
        return true;
      }
  }
  unsigned long long n;
  // Numbers run from 0 to the last index, so for the eight application states "8" is refused. The
  // error then lists every name, e.g. "value must be one of absent, present, error or 0 to 2".
  if (vant_sim_json_uint(v, t.count - 1, n)) {
    out = uint32_t(n);
    return true;
  }
  err = "value must be one of";
  for (size_t i = 0; i < t.count; i++)
    err += std::string(i ? ", " : " ") + t.names[i];
  err += " or 0 to " + std::to_string(t.count - 1);
  return false;
}

bool set_number(json_object *v, unsigned long long min, unsigned long long max, uint32_t &out,
                std::string &err)
{
  unsigned long long n;
  // vant_sim_json_uint applies the upper bound and this check the lower one. On failure, out keeps
  // its old value.
  if (!vant_sim_json_uint(v, max, n) || n < min) {
    err = "value must be a number from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  out = uint32_t(n);
  return true;
}

bool text_of(json_object *v, std::string &out, std::string &err)
{
  if (!json_object_is_type(v, json_type_string)) {
    err = "value must be a string";
    return false;
  }
  out = json_object_get_string(v);
  return true;
}

bool digits_only(const std::string &s)
{
  return s.find_first_not_of("0123456789") == std::string::npos;
}

bool set_code(json_object *v, std::string &out, std::string &err)
{
  std::string s;
  if (!text_of(v, s, err))
    return false;
  // PIN and PUK codes alike must be 4 to 8 decimal digits. "123" and "12a45678" are refused and
  // leave the stored code as it was.
  if (s.size() < 4 || s.size() > 8 || !digits_only(s)) {
    err = "value must be 4 to 8 digits";
    return false;
  }
  out = s;
  return true;
}

// The application state a card takes when it powers up, from its PIN1.
void power_up(vant_sim_card &c)
{
  vant_sim_pin &p = c.pin[0];
  // A verification doesn't survive power-up: a verified PIN1 goes back to enabled, and the switch
  // below then asks for it.
  if (p.state == UIM_PIN_STATE_ENABLED_VERIFIED_V01)
    p.state = UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01;
  switch (p.state) {
  case UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01:
    c.app_state = UIM_APP_STATE_PIN1_OR_UPIN_REQ_V01;
    break;
  case UIM_PIN_STATE_BLOCKED_V01:
    c.app_state = UIM_APP_STATE_PUK1_OR_PUK_REQ_V01;
    break;
  case UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01:
    c.app_state = UIM_APP_STATE_PIN1_PERM_BLOCKED_V01;
    break;
  // Disabled, unknown or any other PIN1 state lets the application come up ready.
  default:
    c.app_state = UIM_APP_STATE_READY_V01;
  }
}

bool set_card(vant_sim_card &c, json_object *v, std::string &err)
{
  uint32_t card;
  if (!set_named(TABLE(k_card_names), v, card, err))
    return false;
  // Only a move from a non-present state to present counts as an insertion. Setting present on a
  // card that is already present doesn't power it up.
  bool inserted = card == UIM_CARD_STATE_PRESENT_V01 && c.card != UIM_CARD_STATE_PRESENT_V01;
  c.card = card;
  // Every card set ends an earlier settling period, so a removal cancels a pending detected phase.
  c.detected_until = {};
  if (inserted) {
    power_up(c);
    // With detect_ms 500, reads show detected for half a second after insertion and the powered-up
    // state after that. With 0 the deadline equals the insertion moment, so detected never shows.
    c.detected_until = clock_type::now() + std::chrono::milliseconds(c.detect_ms);
  }
  return true;
}

bool set_app_state(vant_sim_card &c, json_object *v, std::string &err)
{
  if (!set_named(TABLE(k_app_names), v, c.app_state, err))
    return false;
  c.detected_until = {};  // an explicit state ends the settling
  return true;
}

bool set_iccid(vant_sim_card &c, json_object *v, std::string &err)
{
  std::string s;
  if (!text_of(v, s, err))
    return false;
  // Characters are checked and upper-cased in one pass, so "8901f" is stored as "8901F". An empty
  // text, more than 20 characters or any letter other than F is refused.
  bool ok = !s.empty() && s.size() <= 20;
  for (char &ch : s) {
    ok = ok && nibble(ch) >= 0;
    ch = char(toupper(uint8_t(ch)));
  }
  if (!ok) {
    err = "value must be 1 to 20 of 0-9 and F";
    return false;
  }
  c.iccid = s;
  // EF ICCID is rebuilt along with the text, so file reads match the key: "8901F" packs to 98 10
  // FF.
  c.ef[VANT_SIM_EF_ICCID] = vant_sim_encode_iccid(s);
  return true;
}

bool set_imsi(vant_sim_card &c, json_object *v, std::string &err)
{
  std::string s;
  if (!text_of(v, s, err))
    return false;
  if (s.size() < 6 || s.size() > 15 || !digits_only(s)) {
    err = "value must be 6 to 15 digits";
    return false;
  }
  c.imsi = s;
  // EF IMSI follows the key the same way: 15 digits give a length byte and 8 more bytes.
  c.ef[VANT_SIM_EF_IMSI] = vant_sim_encode_imsi(s);
  return true;
}

bool set_slots(vant_sim_card &c, json_object *v, std::string &err)
{
  uint32_t n;
  if (!set_number(v, 1, 3, n, err))
    return false;
  // Shrinking is refused while the active slot would fall outside the count. With active_slot 1, a
  // value of 1 is refused until the active slot goes back to 0.
  if (c.active_slot >= n) {
    err = "the active slot must stay below the slot count";
    return false;
  }
  c.slots = n;
  return true;
}

bool set_active_slot(vant_sim_card &c, json_object *v, std::string &err)
{
  // The range follows the current slot count, so with one slot only 0 is accepted.
  return set_number(v, 0, c.slots - 1, c.active_slot, err);
}

using getter = json_object *(*)(const vant_sim_card &);
using setter = bool (*)(vant_sim_card &, json_object *, std::string &);
// Each state key has one row. The table order is both the order of get_all and the order of
// find_key's search.
struct key_row {
  const char *name;
  getter get;
  setter set;
};

// The template picks PIN1 or PIN2 by index and the field by member pointer. This way one getter
// and one setter serve each of the four codes and the four counters.
template <int P, std::string vant_sim_pin::*M>
json_object *get_code(const vant_sim_card &c)
{
  return json_object_new_string((c.pin[P].*M).c_str());
}
template <int P, std::string vant_sim_pin::*M>
bool put_code(vant_sim_card &c, json_object *v, std::string &err)
{
  return set_code(v, c.pin[P].*M, err);
}
template <int P, uint32_t vant_sim_pin::*M>
json_object *get_count(const vant_sim_card &c)
{
  return json_object_new_int64(c.pin[P].*M);
}
template <int P, uint32_t vant_sim_pin::*M>
bool put_count(vant_sim_card &c, json_object *v, std::string &err)
{
  // Counters take any value from 0 to 255, not only values up to the full retry counts.
  return set_number(v, 0, 255, c.pin[P].*M, err);
}

json_object *get_aids(const vant_sim_card &c)
{
  json_object *arr = json_object_new_array();
  for (const std::string &a : c.aids)
    json_object_array_add(arr, json_object_new_string(a.c_str()));
  return arr;
}

// An array of 1 to 32-byte application identifiers as hex texts.
bool set_aids(vant_sim_card &c, json_object *v, std::string &err)
{
  // Entries are gathered in a local list, so a bad element leaves the card's AIDs unchanged. Each
  // entry is re-encoded, which turns lower-case hex into the stored upper-case form.
  std::vector<std::string> aids;
  for (size_t i = 0; json_object_is_type(v, json_type_array) && i < json_object_array_length(v); i++) {
    json_object *e = json_object_array_get_idx(v, i);
    std::vector<uint8_t> aid;
    if (!json_object_is_type(e, json_type_string) ||
        !vant_modem_hex_decode(json_object_get_string(e), size_t(json_object_get_string_len(e)), aid) ||
        aid.empty() || aid.size() > QMI_UIM_AID_MAX_V01) {
      err = "value must be an array of hex texts of 1 to 32 bytes";
      return false;
    }
    aids.push_back(vant_modem_hex_encode(aid.data(), aid.size()));
  }
  // A non-array skips the loop and is refused here. An empty array passes and clears the list,
  // after which open_channel finds no known AID.
  if (!json_object_is_type(v, json_type_array)) {
    err = "value must be an array of hex texts of 1 to 32 bytes";
    return false;
  }
  c.aids = aids;
  return true;
}

const key_row keys[] = {
    {"sim_card", [](const vant_sim_card &c) { return named(TABLE(k_card_names), c.card); }, set_card},
    {"sim_app_type", [](const vant_sim_card &c) { return named(TABLE(k_type_names), c.app_type); },
     [](vant_sim_card &c, json_object *v, std::string &err) {
       return set_named(TABLE(k_type_names), v, c.app_type, err);
     }},
    {"sim_app_state",
     [](const vant_sim_card &c) {
       // Reads go through the settling check. During detect_ms after an insertion, this key shows
       // detected while app_state already holds the powered-up state.
       return named(TABLE(k_app_names), vant_sim_card_app_state(c, clock_type::now()));
     },
     set_app_state},
    {"sim_perso_state", [](const vant_sim_card &c) { return json_object_new_int64(c.perso_state); },
     [](vant_sim_card &c, json_object *v, std::string &err) {
       return set_number(v, 0, 255, c.perso_state, err);
     }},
    {"sim_pin1_state", [](const vant_sim_card &c) { return named(TABLE(k_pin_names), c.pin[0].state); },
     [](vant_sim_card &c, json_object *v, std::string &err) {
       return set_named(TABLE(k_pin_names), v, c.pin[0].state, err);
     }},
    {"sim_pin1", get_code<0, &vant_sim_pin::value>, put_code<0, &vant_sim_pin::value>},
    {"sim_puk1", get_code<0, &vant_sim_pin::puk>, put_code<0, &vant_sim_pin::puk>},
    {"sim_pin2", get_code<1, &vant_sim_pin::value>, put_code<1, &vant_sim_pin::value>},
    {"sim_puk2", get_code<1, &vant_sim_pin::puk>, put_code<1, &vant_sim_pin::puk>},
    {"sim_pin1_retries", get_count<0, &vant_sim_pin::retries>, put_count<0, &vant_sim_pin::retries>},
    {"sim_puk1_retries", get_count<0, &vant_sim_pin::puk_retries>,
     put_count<0, &vant_sim_pin::puk_retries>},
    {"sim_pin2_retries", get_count<1, &vant_sim_pin::retries>, put_count<1, &vant_sim_pin::retries>},
    {"sim_puk2_retries", get_count<1, &vant_sim_pin::puk_retries>,
     put_count<1, &vant_sim_pin::puk_retries>},
    {"sim_iccid", [](const vant_sim_card &c) { return json_object_new_string(c.iccid.c_str()); },
     set_iccid},
    {"sim_imsi", [](const vant_sim_card &c) { return json_object_new_string(c.imsi.c_str()); },
     set_imsi},
    {"sim_slots", [](const vant_sim_card &c) { return json_object_new_int64(c.slots); }, set_slots},
    {"sim_active_slot", [](const vant_sim_card &c) { return json_object_new_int64(c.active_slot); },
     set_active_slot},
    {"sim_aids", get_aids, set_aids},
    {"sim_detect_ms", [](const vant_sim_card &c) { return json_object_new_int64(c.detect_ms); },
     [](vant_sim_card &c, json_object *v, std::string &err) {
       return set_number(v, 0, 600000, c.detect_ms, err);
     }},
};

const key_row *find_key(const std::string &name)
{
  // Linear search over the table by exact name.
  for (const key_row &k : keys)
    if (name == k.name)
      return &k;
  return nullptr;
}

}  // namespace

std::vector<uint8_t> vant_sim_encode_iccid(const std::string &text)
{
  // Two digits a byte, the first in the low nibble; an odd count ends with filler F.
  std::vector<uint8_t> out;
  // Example: "8901F" gives 89 -> 0x98, 01 -> 0x10, and the lone F padded with filler -> 0xFF.
  for (size_t i = 0; i < text.size(); i += 2) {
    int lo = nibble(text[i]);
    int hi = i + 1 < text.size() ? nibble(text[i + 1]) : 0xF;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return out;
}

std::vector<uint8_t> vant_sim_encode_imsi(const std::string &digits)
{
  // Length byte, then the first digit above the identity type (odd digit count: 9, even: 1),
  // then two digits a byte, low nibble first, filler F at the end.
  std::vector<uint8_t> out(1, 0);
  // The first digit shares its byte with the type nibble. "00101012345678" has 14 digits, an even
  // count, so this byte is 0x01.
  out.push_back(uint8_t((digits[0] - '0') << 4 | (digits.size() % 2 ? 0x9 : 0x1)));
  for (size_t i = 1; i < digits.size(); i += 2) {
    int lo = digits[i] - '0';
    int hi = i + 1 < digits.size() ? digits[i + 1] - '0' : 0xF;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  // The first byte counts the bytes after it. For "00101012345678" that is 8, giving 08 01 10 10
  // 10 32 54 76 F8.
  out[0] = uint8_t(out.size() - 1);
  return out;
}

// The default card is a present, ready USIM. PIN1 is disabled and PIN2 enabled but not verified,
// both with full counters. It has one slot and one AID.
vant_sim_card::vant_sim_card()
    : card(UIM_CARD_STATE_PRESENT_V01),
      app_type(UIM_APP_TYPE_USIM_V01),
      app_state(UIM_APP_STATE_READY_V01),
      perso_state(0),
      pin{{UIM_PIN_STATE_DISABLED_V01, "1234", "12345678", VANT_SIM_FULL_PIN_RETRIES,
           VANT_SIM_FULL_PUK_RETRIES},
          {UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01, "5678", "87654321", VANT_SIM_FULL_PIN_RETRIES,
           VANT_SIM_FULL_PUK_RETRIES}},
      iccid("89001012345678901234"),
      imsi("001010123456789"),
      slots(1),
      active_slot(0),
      detect_ms(500),
      aids{"A0000000871002FF49FF0589"},
      channel_open{}
{
  // EF ICCID and EF IMSI come from the identity fields, so key and file agree from the start: 10
  // bytes and 9 bytes.
  ef[VANT_SIM_EF_ICCID] = vant_sim_encode_iccid(iccid);
  ef[VANT_SIM_EF_IMSI] = vant_sim_encode_imsi(imsi);
  // MSISDN record: two bytes of empty alpha identifier, then +15551234567.
  ef[0x6F40] = bytes({0xFF, 0xFF, 0x07, 0x91, 0x51, 0x55, 0x21, 0x43, 0x65, 0xF7, 0xFF, 0xFF,
                      0xFF, 0xFF, 0xFF, 0xFF});
  // SPN: display condition, name, 0xFF filler to 17 bytes.
  std::vector<uint8_t> spn{0x01};
  for (char ch : std::string("Testnet"))
    spn.push_back(uint8_t(ch));
  // The display byte and the seven name bytes take 8, so nine bytes of 0xFF follow.
  spn.resize(17, 0xFF);
  ef[0x6F46] = spn;
  ef[0x6F05] = bytes({'e', 'n', 0xFF, 0xFF});
  ef[0x6FAD] = bytes({0x00, 0x00, 0x00, 0x02});  // normal operation, two-digit MNC
  ef[0x6F38] = bytes({0x9E, 0x6B, 0x1D, 0x9C, 0x23, 0x00, 0x00, 0x00});
  ef[0x6F3E] = bytes({0x01, 0xFF, 0xFF, 0xFF});
  ef[0x6F3F] = bytes({0xFF, 0xFF, 0xFF, 0xFF});
  // PNN record: full name "Testnet" in the default alphabet.
  std::vector<uint8_t> name = pack_gsm7("Testnet");
  // The length byte counts the packed name plus the byte that precedes it: 7 + 1 = 8. The record
  // is then padded with 0xFF to 24 bytes.
  std::vector<uint8_t> pnn{0x43, uint8_t(name.size() + 1), 0x80};
  pnn.insert(pnn.end(), name.begin(), name.end());
  pnn.resize(24, 0xFF);
  ef[0x6FC5] = pnn;
}

uint32_t vant_sim_card_app_state(const vant_sim_card &c, clock_type::time_point now)
{
  // A default detected_until lies at the clock's epoch. Without a pending insertion, now is always
  // later and the stored state shows.
  return now < c.detected_until ? uint32_t(UIM_APP_STATE_DETECTED_V01) : c.app_state;
}

json_object *vant_sim_card_get(const vant_sim_card &c, const std::string &key)
{
  const key_row *k = find_key(key);
  // Each call builds a new JSON value. An unknown key gives null and nothing is built.
  return k ? k->get(c) : nullptr;
}

void vant_sim_card_get_all(const vant_sim_card &c, json_object *obj)
{
  // Each getter's new value is added to obj under its key, in table order.
  for (const key_row &k : keys)
    json_object_object_add(obj, k.name, k.get(c));
}

bool vant_sim_card_set(vant_sim_card &c, const std::string &key, json_object *value, std::string &err)
{
  const key_row *k = find_key(key);
  if (!k) {
    err = "unknown key " + key;
    return false;
  }
  // A null value is refused before any setter runs.
  if (!value) {
    err = "missing value";
    return false;
  }
  return k->set(c, value, err);
}

bool vant_sim_card_ef_cmd(vant_sim_card &c, const std::string &cmd, json_object *req,
                          json_object *reply, std::string &err)
{
  json_object *f = nullptr, *hex = nullptr;
  unsigned long long id;
  // The file id goes through the same number parser as the keys, bounded to 0xFFFF. The lookup
  // happens before the command is checked, because get and del both need it.
  if (!json_object_object_get_ex(req, "file", &f) || !vant_sim_json_uint(f, 0xFFFF, id)) {
    err = "file must be a file id from 0 to 0xFFFF";
    return false;
  }
  auto it = c.ef.find(uint16_t(id));
  // ef_set creates or replaces the file whether or not it exists, with up to 4096 bytes of
  // content.
  if (cmd == "ef_set") {
    std::vector<uint8_t> data;
    if (!json_object_object_get_ex(req, "hex", &hex) || !json_object_is_type(hex, json_type_string) ||
        !vant_modem_hex_decode(json_object_get_string(hex), size_t(json_object_get_string_len(hex)),
                               data)) {
      err = "hex must be a string of hex digit pairs";
      return false;
    }
    if (data.size() > VANT_SIM_EF_MAX) {
      err = "content longer than " + std::to_string(int(VANT_SIM_EF_MAX)) + " bytes";
      return false;
    }
    c.ef[uint16_t(id)] = data;
    return true;
  }
  if (it == c.ef.end()) {
    err = "no such file";
    return false;
  }
  if (cmd == "ef_del") {
    c.ef.erase(it);
    return true;
  }
  // Any command other than ef_set and ef_del reads the file into reply.
  vant_sim_json_add_bytes(reply, it->second);
  return true;
}
