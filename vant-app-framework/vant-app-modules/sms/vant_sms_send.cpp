// Sending and writing typed messages: +CMGS and +CMGW open a data entry for the text (text mode)
// or the hexadecimal PDU (PDU mode); Ctrl-Z finishes it, ESC cancels it. Module thread only.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "sms_address.h"
#include "sms_chset.h"
#include "sms_codec.h"
#include "sms_ud.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"

namespace {

constexpr int32_t kInputCapacity = 1536;
constexpr int32_t kMaxPduLength = 510;

enum { PURPOSE_WRITE = VANT_SMS_ENTRY_WRITE, PURPOSE_SEND = VANT_SMS_ENTRY_SEND, PURPOSE_ACK = VANT_SMS_ENTRY_ACK };
enum {
  ERR_PARAM = 3,
  ERR_OVERFLOW = 1303,
  ERR_BAD_PDU = 1304,
  ERR_NO_SCA = 1305,
  ERR_TEXT_PARAM = 1306,
};

// Everything that decides how an entry ends, taken when it opens: a client that changes +CMGF,
// +CSCS, +CSMP, +CPMS or +CSCA meanwhile changes later entries, not the one already open.
struct vant_sms_entry_params {
  int32_t purpose = PURPOSE_SEND;
  int32_t format = 0;  // +CMGF: 1 text, else PDU
  int32_t character_set = ALPHA_IRA;
  vant_sms_text_mode_param text_param{};
  int32_t write_storage = -1;  // mem2, where a write goes
  vant_sms_address da_addr{};  // text mode: destination (send, SUBMIT write) or originator (DELIVER)
  int32_t write_tag = 2;       // status of a write: 0 REC UNREAD .. 3 STO SENT
  int32_t write_msg_type = 1;  // text-mode write: 1 SUBMIT, 0 DELIVER
  int32_t pdu_length = 0;      // PDU mode: TPDU octets announced
  vant_sms_address sc_addr{};  // the modem's service centre, for a message that does not name one
  int32_t sc_rc = -1;          // reading it: 0, else why there is none (-1 not read yet)
};

struct vant_sms_at_data_ctx {
  int32_t state = -1;  // 0 while an entry is open
  vant_sms_entry_params params;
  std::string input;
  std::string echo;
};

vant_sms_at_data_ctx g_sms_at_data;

const char *const k_status_texts[] = {"\"REC UNREAD\"", "\"REC READ\"", "\"STO UNSENT\"",
                                      "\"STO SENT\"", "\"ALL\""};

void send_always(const std::string &text)
{
  vant_module_send_data_to_at(VANT_SMS_MODULE_ID, 1, reinterpret_cast<const uint8_t *>(text.data()),
                              static_cast<uint32_t>(text.size()));
}

void exit_at_data_mode(int32_t code)
{
  vant_module *m = vant_module_get(VANT_SMS_MODULE_ID);
  if (m)
    vant_module_finish_at_data_mode(m, code);
  else
    VANT_LOG(VANT_LOG_ERR, "can not find sms module\r\n");
  g_sms_at_data.state = -1;
  g_sms_at_data.input.clear();
}

// A quoted destination into addr: 3 when absent, unquoted or not convertible; 1306 when refused.
int32_t take_destination(const vant_act_data *req, vant_sms_address *addr)
{
  const char *da = req ? vant_get_act_data_ele_str(req, E_SMS_PARAM_SMS_PHONENUMBER_ONE) : nullptr;
  size_t n = da ? strlen(da) : 0;
  if (n < 2 || da[0] != '"' || da[n - 1] != '"')
    return ERR_PARAM;
  std::string bare(da + 1, n - 2);
  uint8_t ira[32] = {0};
  if (!dsatutil_convert_chset(reinterpret_cast<const uint8_t *>(bare.c_str()),
                              static_cast<uint32_t>(g_sms_character_set), ira, ALPHA_IRA, sizeof ira, 0))
    return ERR_PARAM;
  const char *toa = vant_get_act_data_ele_str(req, E_SMS_PARAM_SMS_TODA);
  *addr = vant_sms_address{};
  if (!vant_sms_str_to_addr(addr, reinterpret_cast<const char *>(ira), toa, 1))
    return ERR_TEXT_PARAM;
  return 0;
}

// Decimal digits only, value in lo..hi; -1 otherwise.
int32_t decimal_in(const char *text, int32_t lo, int32_t hi)
{
  if (!text)
    return -1;
  int32_t v = 0;
  for (const char *p = text; *p; p++) {
    if (!isdigit(static_cast<unsigned char>(*p)) || v > hi)
      return -1;
    v = v * 10 + (*p - '0');
  }
  return v >= lo && v <= hi ? v : -1;
}

int32_t pdu_length(const vant_act_data *req)
{
  return decimal_in(req ? vant_get_act_data_ele_str(req, E_SMS_PARAM_SMS_PHONENUMBER_ONE) : nullptr,
                    1, kMaxPduLength);
}

// The raw message goes out or into the entry's mem2; the answer line comes first.
int32_t deliver_raw(const vant_sms_entry_params &e, const uint8_t *raw, int32_t len)
{
  char line[50];
  if (e.purpose == PURPOSE_SEND) {
    uint16_t mr = 0;
    int rc = vant_sms_pal_send_msg(raw, len, 0, &mr);
    if (rc != 0)
      return rc;
    snprintf(line, sizeof line, "\r\n+CMGS: %d\r\n", mr);
  } else {
    int32_t storage = vant_sms_storage_to_pal(e.write_storage);
    if (storage < 0)
      return ERR_PARAM;
    int32_t index = 0;
    int rc = vant_sms_pal_write_msg(storage, raw, len, e.write_tag, &index);
    if (rc != 0)
      return rc;
    snprintf(line, sizeof line, "\r\n+CMGW: %d\r\n", index + 1);
  }
  send_always(line);
  return 0;
}

// +CSCS "IRA" and "GSM" are 7-bit sets: a byte above 0x7F was typed in another one.
bool outside_7bit(const std::string &text)
{
  for (unsigned char c : text)
    if (c & 0x80)
      return true;
  return false;
}

int32_t send_txt_msg(const vant_sms_entry_params &e, std::string text)
{
  if (e.sc_rc != 0)
    return e.sc_rc;
  if ((e.character_set == ALPHA_IRA || e.character_set == ALPHA_GSM) && outside_7bit(text))
    return ERR_TEXT_PARAM;
  // A typed GSM '@' (code 0x00) goes to the converter as the set's stand-in, which only it holds
  // now that a typed 0xE6 is refused above.
  if (e.character_set == ALPHA_GSM)
    std::replace(text.begin(), text.end(), '\0', '\xE6');
  vant_sms_decoded_msg msg{};
  msg.sc_address = e.sc_addr;
  const vant_sms_text_mode_param &p = e.text_param;
  sms_ts_user_data *ud;
  if (e.purpose == PURPOSE_SEND || e.write_msg_type == 1) {
    msg.msg_type = SMS_MSG_SUBMIT;
    msg.submit.dest_address = e.da_addr;
    ud = &msg.submit.user_data;
  } else {
    msg.msg_type = SMS_MSG_DELIVER;
    msg.deliver.orig_address = e.da_addr;
    // Written DELIVERs carry a fixed time stamp: 80/01/04 00:00:00.
    msg.deliver.scts = sms_ts_timestamp{0x80, 0x01, 0x04, 0, 0, 0, 0};
    ud = &msg.deliver.user_data;
  }
  if (!vant_sms_encode_data(ud, text.data(), static_cast<int>(text.size()), p.fo, p.dcs,
                            static_cast<uint32_t>(e.character_set)))
    return ERR_TEXT_PARAM;
  if (vant_sms_fill_pdu_fields(&msg, p.fo, p.pid, p.dcs, p.vp) != 0)
    return ERR_TEXT_PARAM;
  uint8_t raw[256];
  uint32_t len = 0;
  if (vant_sms_encode(SMS_PROTOCOL_3GPP, raw, sizeof raw, &msg, &len) != 0)
    return ERR_TEXT_PARAM;
  return deliver_raw(e, raw, static_cast<int32_t>(len));
}

int hex_value(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

int vant_sms_hex_octet(const std::string &s, size_t at)
{
  if (at + 1 >= s.size())
    return -1;
  int hi = hex_value(s[at]), lo = hex_value(s[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

namespace {

// Whether the first octet's message type fits the write status; DELIVER reports need none.
bool type_allowed(int32_t write_tag, int mti, bool *needs_sca)
{
  bool rec = write_tag == 0 || write_tag == 1;
  *needs_sca = !(rec && (mti == 0 || mti == 3));
  return rec ? mti != 1 : (mti == 1 || mti == 2);
}

// The d digit characters of an SMSC field from at, in semi-octet order: each pair swapped, and a
// last pair "Fx" (an odd digit count) gives x alone.
std::string sc_digits(const std::string &in, size_t at, int32_t d)
{
  std::string digits;
  for (int32_t i = 0; i < d; i += 2) {
    char first = in[at + i], second = in[at + i + 1];
    digits += second;
    if (!(i + 2 == d && (first == 'F' || first == 'f')))
      digits += first;
  }
  return digits;
}

int32_t send_pdu_data(const vant_sms_entry_params &e)
{
  const std::string &in = g_sms_at_data.input;
  const int32_t L = static_cast<int32_t>(in.size()), P = e.pdu_length;
  if (L > kMaxPduLength || L < 2 * P)
    return ERR_BAD_PDU;
  vant_sms_address sc{};
  bool modem_sc = true;
  size_t start = 0;
  int32_t octets = L / 2;
  if (L != 2 * P) {
    int n = vant_sms_hex_octet(in, 0);
    if (n < 0)
      return ERR_BAD_PDU;
    if (n == 0) {
      // What follows the empty SMSC field must be exactly the announced TPDU.
      if (L - 2 != 2 * P)
        return ERR_BAD_PDU;
      start = 2;
      octets = P;
    } else {
      int32_t d = 2 * (n - 1);
      if (d > 30 || L < d || L - d - 4 != 2 * P)
        return ERR_BAD_PDU;
      std::string toa = in.substr(2, 2), digits = sc_digits(in, 4, d);
      if (vant_sms_hex_octet(in, 2) < 0 || !vant_sms_str_to_addr(&sc, digits.c_str(), toa.c_str(), 0))
        return ERR_BAD_PDU;
      modem_sc = false;
      start = static_cast<size_t>(d + 4);
      octets = P;
    }
  }
  const bool sc_unknown = modem_sc && e.sc_rc != 0;
  if (modem_sc && !sc_unknown)
    sc = e.sc_addr;
  if (octets == 0)
    return ERR_BAD_PDU;
  int fo = vant_sms_hex_octet(in, start);
  bool needs_sca = true;
  if (fo < 0 || !type_allowed(e.write_tag, fo & 3, &needs_sca))
    return ERR_BAD_PDU;
  if (needs_sca && sc_unknown)
    return ERR_NO_SCA;
  uint8_t raw[256];
  int32_t len = 0;
  if (vant_sms_encode_pdu(raw, sizeof raw, &sc, in.c_str() + start, octets, &len) != 0)
    return VANT_SMS_ERR_NO_SCA;
  return deliver_raw(e, raw, len);
}

int32_t finish_entry()
{
  const vant_sms_entry_params &e = g_sms_at_data.params;
  if (e.purpose == PURPOSE_ACK)
    return vant_sms_send_pdu_ack(g_sms_at_data.input.data(), static_cast<int32_t>(g_sms_at_data.input.size()));
  if (e.format == 1)
    return send_txt_msg(e, g_sms_at_data.input);
  return send_pdu_data(e);
}

// One byte of an open entry, kept as typed: a byte with bit 7 set is no control character, and the
// finish refuses it rather than send the 7-bit character it would become. The byte to echo (or -1).
int take_byte(uint8_t c)
{
  std::string &in = g_sms_at_data.input;
  const bool text = g_sms_at_data.params.format == 1;
  if (c == 0x1A || c == 0x1B) {
    send_always("\r\n");
    exit_at_data_mode(c == 0x1A ? finish_entry() : 0);
    return -1;
  }
  if (c == 0x00) {
    // GSM '@'; in the other sets NUL is no character.
    if (g_sms_at_data.params.character_set == ALPHA_GSM && static_cast<int32_t>(in.size()) < kInputCapacity)
      in += '\0';
    return c;
  }
  if (static_cast<int32_t>(in.size()) >= kInputCapacity) {
    if (!(text && c == 0x08))
      exit_at_data_mode(ERR_OVERFLOW);
    return text && c == 0x08 ? c : -1;
  }
  in += static_cast<char>(c);
  if (text && c == '\r') {
    send_always(VANT_DATA_MODE_PROMPT_TEXT);
    return -1;
  }
  if (text && c == '\n')
    return -1;
  return c;
}

int32_t at_data_recv_cb(void *, int32_t code, uint8_t *data, int32_t len)
{
  if (code != 0) {
    // Refused, or the client went away: the entry ends with nothing sent or written.
    g_sms_at_data.state = -1;
    g_sms_at_data.input.clear();
    return 0;
  }
  std::string &echo = g_sms_at_data.echo;
  for (int32_t i = 0; i < len && g_sms_at_data.state == 0; i++) {
    int e = take_byte(data[i]);
    if (e >= 0 && static_cast<int32_t>(echo.size()) < kInputCapacity)
      echo += static_cast<char>(e);
  }
  if (!echo.empty() && g_sms_at_data.state == 0)
    vant_module_send_data_to_at(VANT_SMS_MODULE_ID, 0, reinterpret_cast<const uint8_t *>(echo.data()),
                                static_cast<uint32_t>(echo.size()));
  echo.clear();
  return 0;
}

// Opens the entry with the act's parameters and the settings in force now; nothing of the entry
// record changes unless data mode was entered.
int32_t enter(vant_act_ctx *ctx, vant_sms_entry_params e)
{
  e.format = g_sms_msg_format;
  e.character_set = g_sms_character_set;
  e.text_param = g_sms_text_mode_param;
  e.write_storage = g_sms_pref_storage[1];
  if (e.purpose != PURPOSE_ACK && e.sc_rc != 0)
    e.sc_rc = vant_sms_get_sc_addr(&e.sc_addr);
  int32_t rc = vant_module_enter_at_data_mode(ctx, -1, -1, at_data_recv_cb, nullptr);
  if (rc != 0)
    return rc;
  g_sms_at_data.params = e;
  g_sms_at_data.input.clear();
  g_sms_at_data.echo.clear();
  g_sms_at_data.state = 0;
  return 0;
}

}  // namespace

// An entry may open only while the module is not in data mode; checked before anything changes.
bool vant_sms_data_mode_busy(void)
{
  vant_module *m = vant_module_get(VANT_SMS_MODULE_ID);
  return m && m->dm_state != VANT_DATA_MODE_IDLE;
}

int32_t vant_sms_enter_data_entry(vant_act_ctx *ctx, int32_t purpose)
{
  vant_sms_entry_params e;
  e.purpose = purpose;
  return enter(ctx, e);
}

int vant_sms_act_send_sms_msg(vant_act_ctx *ctx)
{
  if (vant_sms_data_mode_busy())
    return VANT_DATA_MODE_ALREADY;
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  vant_sms_entry_params e;
  e.purpose = PURPOSE_SEND;
  e.write_tag = 2;
  if (g_sms_msg_format == 1) {
    int32_t fo = g_sms_text_mode_param.fo;
    if (fo >= 0 && (fo & 3) != 1) {
      VANT_LOG(VANT_LOG_ERR, "invalid fo:%d\r\n", fo);
      return ERR_TEXT_PARAM;
    }
    if ((rc = take_destination(ctx->req, &e.da_addr)) != 0)
      return rc;
    if ((e.sc_rc = vant_sms_get_sc_addr(&e.sc_addr)) != 0)
      return ERR_NO_SCA;
  } else {
    e.pdu_length = pdu_length(ctx->req);
    if (e.pdu_length < 0)
      return ERR_PARAM;
  }
  return enter(ctx, e);
}

int vant_sms_act_write_sms_msg(vant_act_ctx *ctx)
{
  if (vant_sms_data_mode_busy())
    return VANT_DATA_MODE_ALREADY;
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  vant_sms_entry_params e;
  e.purpose = PURPOSE_WRITE;
  if (g_sms_msg_format != 1) {
    e.pdu_length = pdu_length(ctx->req);
    if (e.pdu_length < 0)
      return ERR_PARAM;
    const char *stat = vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_SMS_TODA);
    e.write_tag = stat ? decimal_in(stat, 0, 3) : 2;
    if (e.write_tag < 0)
      return ERR_PARAM;
    return enter(ctx, e);
  }
  // A bare +CMGW writes a STO UNSENT SUBMIT without destination.
  if (!ctx->req || vant_get_act_data_ele_num(ctx->req) <= 0)
    return enter(ctx, e);
  if ((rc = take_destination(ctx->req, &e.da_addr)) != 0)
    return rc;
  int32_t fo = g_sms_text_mode_param.fo;
  int32_t fo_mti = fo >= 0 ? (fo & 3) : 1;
  int32_t tag, type;
  if (const char *stat = vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_SMS_MSG_STATUS)) {
    int32_t row = -1;
    for (int32_t i = 0; i < 5; i++)
      if (strcasecmp(stat, k_status_texts[i]) == 0)
        row = i;
    if (row < 0 || row == 4)
      return ERR_TEXT_PARAM;
    tag = row;
    type = row >= 2 ? 1 : 0;
    if ((fo_mti == 1) != (type == 1))
      return ERR_TEXT_PARAM;
  } else {
    type = fo_mti == 1 ? 1 : 0;
    tag = fo_mti == 1 ? 2 : 0;
  }
  e.write_tag = tag;
  e.write_msg_type = type;
  return enter(ctx, e);
}

// A stored DELIVER goes out as a new SUBMIT with its user data.
int32_t vant_sms_deliver_as_submit(const vant_sms_decoded_msg &in, const vant_sms_address &da,
                                   vant_sms_decoded_msg *out)
{
  *out = vant_sms_decoded_msg{};
  int32_t rc = vant_sms_get_sc_addr(&out->sc_address);
  if (rc != 0)
    return rc;
  out->msg_type = SMS_MSG_SUBMIT;
  out->submit.dest_address = da;
  out->submit.user_data = in.deliver.user_data;
  // SUBMIT with a relative validity period (0x11): the period of 167 (one day) needs that format;
  // 0x09 would announce the seven-octet enhanced form, and the period would be dropped.
  int32_t fo = 0x11 | (in.deliver.udhi ? 0x40 : 0) | (in.deliver.reply_path ? 0x80 : 0);
  if (vant_sms_fill_pdu_fields(out, fo, static_cast<int32_t>(in.deliver.pid), in.deliver.dcs_octet, 167) != 0)
    return ERR_TEXT_PARAM;
  return 0;
}

int vant_sms_act_send_sms_storage_msg(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  int32_t storage = vant_sms_storage_to_pal(g_sms_pref_storage[1]);
  int32_t index = 0;
  if (storage < 0 || !ctx->req || vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_SMS_INDEX, &index) != 0 ||
      index < 1)
    return ERR_PARAM;
  const bool with_da = vant_get_act_data_ele_num(ctx->req) >= 2;
  vant_sms_address da{};
  if (with_da && (rc = take_destination(ctx->req, &da)) != 0)
    return rc;
  vant_sms_pal_msg stored{};
  if (vant_sms_pal_read_msg(storage, index - 1, &stored, 1) != 1)
    return VANT_SMS_ERR_READ;
  vant_sms_decoded_msg msg{};
  if (vant_sms_decode(vant_sms_status_to_direction(stored.status), vant_sms_format_to_protocol(stored.format),
                      stored.data, static_cast<uint32_t>(stored.length), &msg) != 0)
    return VANT_SMS_ERR_UNUSABLE;
  vant_sms_address *dest = nullptr;
  vant_sms_decoded_msg out{};
  if (msg.msg_type == SMS_MSG_SUBMIT || msg.msg_type == SMS_MSG_COMMAND) {
    dest = msg.msg_type == SMS_MSG_SUBMIT ? &msg.submit.dest_address : &msg.command.dest_address;
    if (with_da)
      *dest = da;
    else if (dest->number_of_digits == 0)
      return VANT_SMS_ERR_UNUSABLE;
    out = msg;
    // A message stored without a centre address takes the modem's.
    if (out.sc_address.number_of_digits == 0 && (rc = vant_sms_get_sc_addr(&out.sc_address)) != 0)
      return rc;
  } else if (msg.msg_type == SMS_MSG_DELIVER || msg.msg_type == SMS_MSG_DELIVER_MTI3) {
    if (!with_da && msg.deliver.orig_address.number_of_digits == 0)
      return VANT_SMS_ERR_UNUSABLE;
    if ((rc = vant_sms_deliver_as_submit(msg, with_da ? da : msg.deliver.orig_address, &out)) != 0)
      return rc;
  } else {
    return VANT_SMS_ERR_UNUSABLE;
  }
  uint8_t raw[256];
  uint32_t len = 0;
  if (vant_sms_encode(SMS_PROTOCOL_3GPP, raw, sizeof raw, &out, &len) != 0)
    return ERR_TEXT_PARAM;
  uint16_t mr = 0;
  if ((rc = vant_sms_pal_send_msg(raw, static_cast<int32_t>(len), 0, &mr)) != 0)
    return rc;
  if (stored.status == 2 && !with_da && vant_sms_pal_modify_msg(storage, index - 1, 3) != 0)
    VANT_LOG(VANT_LOG_ERR, "mark sms %d sent failed\n", index);
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_ID, mr);
  return 0;
}
