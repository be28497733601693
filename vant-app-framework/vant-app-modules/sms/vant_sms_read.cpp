// Reading, listing and deleting stored messages (+CMGR, +CMGL, +CMGD), and the text form of a
// message that routed-message URCs share.
#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vant_log.h"
#include "vant_sms_codec.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"

namespace {

// The status written back after a REC UNREAD message (status 0) has been read or listed.
constexpr int32_t kReadStatus = 1;  // REC READ

// The position is the text-mode stat value, with 4 meaning ALL; each name includes its quotes,
// which the client must send as well.
const char *const k_stat_names[] = {"\"REC UNREAD\"", "\"REC READ\"", "\"STO UNSENT\"",
                                    "\"STO SENT\"", "\"ALL\""};
// Listing filter (adapter tag) for stat 0..4.
const int32_t k_stat_filter[] = {1, 0, 3, 2, 4};

// The format attribute lets the compiler check the arguments against fmt.
std::string printf_text(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Output is cut to 1023 characters: a result of n = 1500 keeps 1023, and a negative vsnprintf
// result gives an empty string.
std::string printf_text(const char *fmt, ...)
{
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return std::string(buf, size_t(n < 0 ? 0 : std::min<int>(n, sizeof buf - 1)));
}

// An address as text in the TE character set, and its type of address.
std::string addr_text(const vant_sms_address &addr, uint16_t capacity, int &toa)
{
  // Zero-filled so that a failed conversion yields empty text; toa is still set from t, which
  // stays 0 unless the decoder set it.
  char out[SMS_SC_ADDRESS_TEXT_SIZE] = {0};
  uint8_t t = 0;
  if (!DecodeAddrToStr(addr, out, &t, 0, capacity, 1, uint32_t(g_sms_character_set)))
    out[0] = '\0';
  toa = t;
  return out;
}

// User data in the TE character set; false when the conversion fails.
bool data_text(const uint8_t *data, int32_t len, bool septets, std::string &out)
{
  // A writable copy with one extra zero byte, because DecodeData takes a char buffer; len 0 passes
  // a buffer holding only that zero.
  std::vector<char> work(size_t(len) + 1, 0);
  memcpy(work.data(), data, size_t(len));
  char shown[SMS_TEXT_OUT_MAX] = {0};
  // DecodeData returns the end of what it wrote, so the text length is end minus shown.
  char *end = DecodeData(work.data(), len, septets ? 1 : 0, shown, g_sms_character_set);
  if (!end) {
    VANT_LOG(VANT_LOG_ERR, "DecodeData err.\r\n");
    return false;
  }
  out.assign(shown, size_t(end - shown));
  return true;
}

int32_t ud_length(const sms_ts_user_data &ud, const sms_ts_dcs &dcs)
{
  // For UCS2 the length counts characters of two octets each: 140 octets give 70.
  return dcs.alphabet == SMS_ALPHABET_UCS2 ? ud.data_len / 2 : ud.data_len;
}

enum class cmd { read, list };

// The text element of one message; 0, 1300 or 1301 (and for a list, 1301 means "no text").
int32_t message_text(const vant_sms_decoded_msg &m, const vant_sms_pal_msg &raw, cmd c,
                     std::string &out)
{
  // PDU mode gives ",<tpdu_len>\r\n" followed by two uppercase hex digits per stored byte, e.g.
  // ",20\r\n0791…"; with an empty raw record only the length line is produced.
  if (g_sms_msg_format == 0) {
    out = printf_text(",%d\r\n", m.tpdu_len);
    for (int32_t i = 0; i < raw.length; i++)
      out += printf_text("%02X", raw.data[i]);
    return 0;
  }
  bool full = g_sms_text_show_mode == 1;
  int toa = 0, tosca = 0;
  std::string sca;
  // Only these three types carry a service-centre address that the full read header shows.
  if (m.msg_type == SMS_MSG_DELIVER || m.msg_type == SMS_MSG_SUBMIT || m.msg_type == SMS_MSG_COMMAND)
    sca = addr_text(m.sc_address, SMS_SC_ADDRESS_TEXT_SIZE, tosca);
  switch (m.msg_type) {
  case SMS_MSG_DELIVER: {
    const vant_sms_deliver &d = m.deliver;
    std::string oa = addr_text(d.orig_address, SMS_ADDRESS_TEXT_SIZE, toa);
    int32_t len = ud_length(d.user_data, d.dcs);
    out = printf_text("\"%s\",,\"%s\"", oa.c_str(), d.timestamp_text);
    // Short form ends the header after the time stamp. A full read adds toa, first octet, pid,
    // dcs, SCA, its toa and length; a full list adds only toa and length.
    if (!full)
      out += "\r\n";
    else if (c == cmd::read)
      out += printf_text(",%d,%d,%d,%d,\"%s\",%d,%d\r\n", toa, m.first_octet, int(d.pid),
                         d.dcs_octet, sca.c_str(), tosca, len);
    else
      out += printf_text(",%d,%d\r\n", toa, len);
    std::string data;
    // GSM 7-bit data is decoded as septets and everything else as octets; on failure the act
    // returns the unusable code and the partly built out is not used.
    if (!data_text(d.user_data.data, d.user_data.data_len, d.dcs.alphabet == SMS_ALPHABET_GSM7, data))
      return VANT_SMS_ERR_UNUSABLE;
    out += data;
    return 0;
  }
  case SMS_MSG_SUBMIT: {
    const vant_sms_submit &s = m.submit;
    std::string da = addr_text(s.dest_address, SMS_ADDRESS_TEXT_SIZE, toa);
    int32_t len = ud_length(s.user_data, s.dcs);
    // The list header has one more empty field than the read header.
    out = printf_text(c == cmd::read ? "\"%s\"," : "\"%s\",,", da.c_str());
    if (!full) {
      out += "\r\n";
    } else if (c == cmd::read) {
      out += printf_text(",%d,%d,%d,%d", toa, m.first_octet, int(s.pid), s.dcs_octet);
      // A relative period is shown as its octet, an absolute one as quoted text, and any other
      // format as an empty field.
      if (s.validity.format == SMS_VPF_RELATIVE)
        out += printf_text(",%d", s.vp_octet);
      else if (s.validity.format == SMS_VPF_ABSOLUTE)
        out += printf_text(",\"%s\"", s.vp_text);
      else
        out += ",";
      out += printf_text(",\"%s\",%d,%d\r\n", sca.c_str(), tosca, len);
    } else {
      out += printf_text(",%d,%d\r\n", toa, len);
    }
    std::string data;
    if (!data_text(s.user_data.data, s.user_data.data_len, s.dcs.alphabet == SMS_ALPHABET_GSM7, data))
      return VANT_SMS_ERR_UNUSABLE;
    out += data;
    return 0;
  }
  // Status reports are a single line with no text body, whatever the show mode or command.
  case SMS_MSG_STATUS_REPORT: {
    const vant_sms_status_report &r = m.status_report;
    std::string ra = addr_text(r.recipient_address, SMS_ADDRESS_TEXT_SIZE, toa);
    out = printf_text("%d,%d,\"%s\",%d,\"%s\",\"%s\",%d", m.first_octet, int(r.msg_ref), ra.c_str(),
                      toa, r.scts_text, r.discharge_text, int(r.tp_status));
    return 0;
  }
  case SMS_MSG_COMMAND: {
    const vant_sms_command &k = m.command;
    out = printf_text("%d,%d", m.first_octet, int(k.command_type));
    // The command data follows only in a full read, decoded as octets; otherwise only the first
    // octet and command type are shown.
    if (c == cmd::read && full) {
      std::string da = addr_text(k.dest_address, SMS_ADDRESS_TEXT_SIZE, toa);
      out += printf_text(",%d,%d,\"%s\",%d,%d\r\n", int(k.pid), int(k.msg_number), da.c_str(), toa,
                         k.cd_len);
      std::string data;
      if (!data_text(k.cd, k.cd_len, false, data))
        return VANT_SMS_ERR_UNUSABLE;
      out += data;
    }
    return 0;
  }
  default:
    return VANT_SMS_ERR_NO_TEXT_FORM;
  }
}

// mem1's adapter storage after the gate; 0, 1307 or 3.
int32_t mem1_storage(int32_t &pal)
{
  // A non-zero gate result is passed back unchanged.
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  pal = vant_sms_storage_to_pal(g_sms_pref_storage[0]);
  // A preferred storage with no adapter mapping gives 3.
  if (pal == -1) {
    VANT_LOG(VANT_LOG_ERR, "invalid sms_storage_type:%d\r\n", g_sms_pref_storage[0]);
    return 3;
  }
  return 0;
}

void mark_read(int32_t pal, int32_t index)
{
  // A failure is only logged, and the read or list still succeeds.
  int rc = vant_sms_pal_modify_msg(pal, index, kReadStatus);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_sms_pal_modify_sms_msg error:%d\r\n", rc);
}

int32_t decode(const vant_sms_pal_msg &raw, vant_sms_decoded_msg &m)
{
  // Cleared first, because listing reuses one decoded record for every message.
  m = {};
  int rc = vant_sms_decode(vant_sms_status_to_direction(raw.status),
                           vant_sms_format_to_protocol(raw.format), raw.data, uint32_t(raw.length), &m);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "smsPdu_Decode error:%d\r\n", rc);
  return rc;
}

std::vector<vant_sms_pal_index_entry> list_pairs(int32_t pal, int32_t filter)
{
  // A first call with no buffer learns the count, and a second fills the buffer. The vector
  // shrinks to what the second call returns, and a negative result leaves it empty.
  int32_t n = vant_sms_pal_get_valid_index(pal, filter, nullptr, 0);
  std::vector<vant_sms_pal_index_entry> pairs(size_t(n > 0 ? n : 0));
  if (n > 0)
    pairs.resize(size_t(std::max(0, vant_sms_pal_get_valid_index(pal, filter, pairs.data(), n))));
  return pairs;
}

struct row {
  int32_t index, status;
  std::string text;
};

}  // namespace

int vant_sms_act_read_sms_msg(vant_act_ctx *ctx)
{
  int32_t pal = -1;
  int32_t rc = mem1_storage(pal);
  if (rc)
    return rc;
  // The AT index is 1-based and must be at least 1; the storage index is one less, so +CMGR=3
  // reads storage index 2.
  int32_t index = 0;
  if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_SMS_INDEX, &index) != 0 ||
      index < 1) {
    VANT_LOG(VANT_LOG_ERR, "NULL E_SMS_PARAM_SMS_INDEX:%d,%d\r\n", index, 0);
    return 3;
  }
  // Both records go on the heap rather than the stack.
  auto raw = std::make_unique<vant_sms_pal_msg>();
  if (vant_sms_pal_read_msg(pal, index - 1, raw.get(), 1) != 1)
    return VANT_SMS_ERR_READ;
  auto m = std::make_unique<vant_sms_decoded_msg>();
  if (decode(*raw, *m) != 0)
    return VANT_SMS_ERR_UNUSABLE;
  std::string text;
  rc = message_text(*m, *raw, cmd::read, text);
  if (rc)
    return rc;
  // A response that cannot be built returns 1, and the message stays unread.
  if (!vant_sms_rsp(ctx, 4))
    return 1;
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_MSG_FORMAT, g_sms_msg_format);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_MSG_STATUS, raw->status);
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_TEXT, text.c_str());
  // The set the text is in: only GSM text carries '@' as 0xE6.
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_CHARACTER_SET, g_sms_character_set);
  // Only an unread message is marked, after the response already holds status 0, so the client
  // sees the status from before the read.
  if (raw->status == 0)
    mark_read(pal, index - 1);
  return 0;
}

int vant_sms_act_list_msg(vant_act_ctx *ctx)
{
  int32_t pal = -1;
  int32_t rc = mem1_storage(pal);
  if (rc)
    return rc;
  // With no stat given, text mode lists REC UNREAD and PDU mode lists "0".
  const char *stat = ctx->req ? vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_SMS_MSG_STATUS) : nullptr;
  if (!stat)
    stat = g_sms_msg_format ? k_stat_names[0] : "0";
  int32_t s = -1;
  if (g_sms_msg_format) {
    for (int32_t i = 0; i < 5; i++)
      if (strcasecmp(stat, k_stat_names[i]) == 0)
        s = i;
    if (s < 0) {
      VANT_LOG(VANT_LOG_ERR, "not valid msg status=%d\r\n", s);
      return 3;
    }
  } else {
    // PDU mode takes a single digit 0..4: "" fails the empty check, "12" the length check, and "5"
    // the range check.
    if (!*stat || strspn(stat, "0123456789") != strlen(stat)) {
      VANT_LOG(VANT_LOG_ERR, "Not all digits\r\n");
      return 3;
    }
    if (strlen(stat) > 1 || stat[0] > '4')
      return 3;
    s = stat[0] - '0';
  }
  std::vector<row> rows;
  auto raw = std::make_unique<vant_sms_pal_msg>();
  auto m = std::make_unique<vant_sms_decoded_msg>();
  // The stat picks an adapter filter through k_stat_filter, e.g. stat 0 (REC UNREAD) lists tag 1
  // and stat 4 (ALL) lists tag 4.
  for (const vant_sms_pal_index_entry &p : list_pairs(pal, k_stat_filter[s])) {
    // One unreadable message does not hide the rest of the list.
    if (vant_sms_pal_read_msg(pal, p.index, raw.get(), 1) != 1) {
      VANT_LOG(VANT_LOG_ERR, "vant_sms_pal_read_msg return 0, index %d skipped\r\n", p.index);
      continue;
    }
    // A decode failure ends the whole list, unlike a failed read, and messages marked read so far
    // stay marked.
    if (decode(*raw, *m) != 0)
      return VANT_SMS_ERR_UNUSABLE;
    row r{p.index + 1, raw->status, ""};
    rc = message_text(*m, *raw, cmd::list, r.text);
    // Only an unusable text ends the list; a message with no text form is kept as a row.
    if (rc == VANT_SMS_ERR_UNUSABLE)
      return rc;
    rows.push_back(r);
    // The unread check uses the status from the index listing, and marking happens while the list
    // is still being built.
    if (p.status == 0)
      mark_read(pal, p.index);
  }
  // An empty list succeeds with no response rows.
  if (rows.empty())
    return 0;
  // One row per listed message, with five elements each.
  ctx->rsp = vant_build_act_rsp_msg(int32_t(rows.size()), 5);
  if (!ctx->rsp)
    return 1;
  for (size_t i = 0; i < rows.size(); i++) {
    int32_t k = int32_t(i);
    vant_add_act_data_ele_int32(ctx->rsp, k, E_SMS_PARAM_SMS_INDEX, rows[i].index);
    vant_add_act_data_ele_int32(ctx->rsp, k, E_SMS_PARAM_SMS_MSG_FORMAT, g_sms_msg_format);
    vant_add_act_data_ele_int32(ctx->rsp, k, E_SMS_PARAM_SMS_MSG_STATUS, rows[i].status);
    // A message without a text form keeps its line aligned with an empty text.
    vant_add_act_data_ele_str(ctx->rsp, k, E_SMS_PARAM_SMS_TEXT, rows[i].text.c_str());
    vant_add_act_data_ele_int32(ctx->rsp, k, E_SMS_PARAM_CHARACTER_SET, g_sms_character_set);
  }
  return 0;
}

int vant_sms_act_del_sms_msg(vant_act_ctx *ctx)
{
  int32_t pal = -1;
  int32_t rc = mem1_storage(pal);
  if (rc)
    return rc;
  // Index 0 passes here, and flags 1..4 still hand index - 1 to the adapter, so 0 becomes -1.
  int32_t index = -1, flag = 0;
  if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_SMS_INDEX, &index) != 0 ||
      index < 0) {
    VANT_LOG(VANT_LOG_ERR, "NULL E_SMS_PARAM_SMS_INDEX:%d,%d\r\n", index, 0);
    return 3;
  }
  // The return value is ignored, so a missing flag leaves 0, which deletes the single message.
  vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_SMS_DEL_FLAG, &flag);
  // Row f lists the adapter deletion kinds for flag f, run in order, and counts[f] says how many
  // of them are used; flag 4 runs kinds 1, 3, 4 and 2.
  static const int32_t kinds[5][4] = {{0}, {1}, {1, 3}, {1, 3, 4}, {1, 3, 4, 2}};
  static const int32_t counts[5] = {1, 1, 2, 3, 4};
  // The unsigned cast also rejects negative flags.
  if (uint32_t(flag) > 4) {
    VANT_LOG(VANT_LOG_ERR, "invalid sms_del_flag:%d\r\n", flag);
    return 3;
  }
  // Deleting one message needs a real index: AT index 0 would name storage index -1.
  if (flag == 0 && index < 1)
    return 3;
  int result = 0;
  // Every kind is tried even after a failure; the codes are OR'd together, so any failure gives a
  // non-zero result, which may not equal any single code.
  for (int32_t i = 0; i < counts[flag]; i++)
    result |= vant_sms_pal_delete_msg(pal, index - 1, kinds[flag][i]);
  return result;
}

int vant_sms_act_test_del_sms_msg(vant_act_ctx *ctx)
{
  int32_t pal = -1;
  int32_t rc = mem1_storage(pal);
  // An unmapped storage (3) still answers, with the list "()"; any other gate failure is returned.
  if (rc && rc != 3)
    return rc;
  std::string list = "(";
  if (rc == 0) {
    // Tag 4 lists every stored message, the same filter as stat ALL.
    std::vector<vant_sms_pal_index_entry> pairs = list_pairs(pal, 4);
    for (size_t i = 0; i < pairs.size(); i++)
      list += printf_text(i + 1 < pairs.size() ? "%d," : "%d", pairs[i].index + 1);
  }
  list += ")";
  if (!vant_sms_rsp(ctx, 2))
    return 1;
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_INDEX_LIST, list.c_str());
  // The deletion flag in the test answer is always 0.
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_DEL_FLAG, 0);
  return 0;
}

int32_t vant_sms_text_form(const vant_sms_decoded_msg &m, std::string &out)
{
  // Builds the full-read text from a decoded message alone, passing an empty raw record, so in PDU
  // mode only ",<tpdu_len>\r\n" comes back.
  return message_text(m, vant_sms_pal_msg{}, cmd::read, out);
}
