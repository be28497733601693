// Sending, saving and forwarding for the front end: a UTF-8 text split into concatenated parts
// (GSM 7-bit or UCS2) to up to 20 numbers, with a copy of each part in the receive storage, and
// a stored message sent again to new numbers. Module thread only.
#include <sys/random.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sms_gsm7_table.h"
#include "vant_log.h"
#include "vant_sms_codec.h"
#include "vant_sms_front.h"
#include "vant_sms_internal.h"

namespace {

constexpr int32_t kMaxNumbers = 20;
constexpr int32_t kErrNoneSent = 1308;
// Septets (7-bit) and UTF-16 units (UCS2) of one message, and of one part beside the header.
constexpr size_t kSevenBitSingle = 160, kSevenBitPart = 150;
constexpr size_t kUcs2Single = 70, kUcs2Part = 66;
constexpr int32_t kPduCapacity = 256;
constexpr size_t kMaxParts = 255;

// Concatenation references run on from a random start, so two texts rarely share one; the start
// comes from the system's random source once.
uint8_t next_reference()
{
  static uint8_t ref = [] {
    uint8_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed) {
      int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (fd < 0 || read(fd, &seed, sizeof seed) != sizeof seed)
        VANT_LOG(VANT_LOG_ERR, "no random source for sms references\n");
      if (fd >= 0)
        close(fd);
    }
    return seed;
  }();
  return ref++;
}

// A text goes as 7-bit only when the default alphabet holds each of its characters; one without a
// 7-bit form (a tab, the grave accent) sends the whole text as UCS2 rather than a stand-in.
bool is_plain(const std::string &text)
{
  for (unsigned char c : text)
    if ((c & 0x80) || !sms_gsm7_table_exact(c))
      return false;
  return true;
}

// Septets of a plain text byte: an extension character ("[" "]" "{" "}" "\\" "^" "~" "|", form
// feed) takes an escape septet as well.
size_t septets_of(unsigned char c)
{
  return (ira_to_gsm7_pack_table[c] & 0x80) ? 2 : 1;
}

// Bytes of the UTF-8 character that starts with lead.
size_t utf8_bytes(unsigned char lead)
{
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The parts of a text: plain text counted in septets, UTF-8 in UTF-16 units. One part when the
// whole fits a single message, else parts that each fit one with the concatenation header; a
// character (an escape pair, a surrogate pair) is never cut. Empty when the text is not valid UTF-8.
std::vector<std::string> split_text(const std::string &text, bool plain)
{
  if (!plain && vant_utf8_utf16_units(text.c_str()) < 0)
    return {};
  const size_t single = plain ? kSevenBitSingle : kUcs2Single;
  const size_t per_part = plain ? kSevenBitPart : kUcs2Part;
  std::vector<std::string> parts(1);
  size_t total = 0, in_part = 0;
  for (size_t at = 0; at < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    size_t bytes = plain ? 1 : utf8_bytes(c);
    size_t weight = plain ? septets_of(c) : bytes == 4 ? 2 : 1;
    if (in_part + weight > per_part) {
      parts.emplace_back();
      in_part = 0;
    }
    parts.back().append(text, at, bytes);
    in_part += weight;
    total += weight;
    at += bytes;
  }
  if (total <= single)
    return {text};
  return parts;
}

// The second to last numbers joined by ",", as far as the copy's field holds them.
void other_numbers(const vant_data_str_array &numbers, vant_sms_fe_msg &rec)
{
  std::string joined;
  for (int32_t i = 1; i < numbers.count; i++)
    joined += (i > 1 ? "," : "") + std::string(numbers.strs[i]);
  snprintf(rec.sms_extra_da, sizeof rec.sms_extra_da, "%s", joined.c_str());
}

// 0 with the numbers, or -1 when they are absent, too many, or several without the MT store.
int32_t take_numbers(const vant_act_ctx *ctx, int32_t storage, const vant_data_str_array *&numbers)
{
  numbers = vant_get_act_data_ele_str_array(ctx->req, E_SMS_PARAM_SMS_PHONENUMBER_LIST);
  if (!numbers || numbers->count < 1 || numbers->count > kMaxNumbers ||
      (numbers->count > 1 && storage != E_SMS_PAL_STORAGE_AP)) {
    VANT_LOG(VANT_LOG_ERR, "invalid PhoneNumber\n");
    return -1;
  }
  return 0;
}

void log_pdu(const uint8_t *pdu, uint32_t len)
{
  if (!vant_log_enabled(VANT_LOG_DEBUG))
    return;
  std::string hex;
  char b[4];
  for (uint32_t i = 0; i < len; i++) {
    snprintf(b, sizeof b, "%02x ", pdu[i]);
    hex += b;
  }
  VANT_LOG(VANT_LOG_DEBUG, "sms pdu: %s\n", hex.c_str());
}

// The copy as stored: format, status, the local time, and the raw message when it fits.
void fill_copy(vant_sms_fe_msg &rec, int32_t status, const uint8_t *pdu, uint32_t len)
{
  rec.msg.format = 1;
  rec.msg.status = status;
  if (pdu && len <= sizeof rec.msg.data) {
    memcpy(rec.msg.data, pdu, len);
    rec.msg.length = int32_t(len);
  }
  vant_sms_fe_time_text(rec.sms_extra_time, sizeof rec.sms_extra_time);
}

// A copy of a part that went out: the MT store's 2 (nothing kept there) counts as done.
int32_t store_sent_copy(int32_t rc) { return rc == 2 ? 0 : rc; }

struct text_job {
  int32_t storage;
  const vant_data_str_array *numbers;
  char sca[32];
  bool plain;
  sms_ts_concat_info concat;
};

// Sends one part to every number, last first, and stores its copy; the part's result.
int32_t send_part(const text_job &job, const uint8_t *payload, uint32_t len, vant_sms_fe_msg &rec)
{
  int32_t sent = 0;
  uint8_t pdu[kPduCapacity];
  uint32_t pdu_len = 0;
  bool encoded = false;
  for (int32_t i = job.numbers->count - 1; i >= 0; i--) {
    uint32_t n = sizeof pdu;
    if (vant_sms_encode_text_pdu(job.numbers->strs[i], payload, len, job.plain, job.sca, pdu, &n,
                                 job.concat) != 0) {
      VANT_LOG(VANT_LOG_ERR, "sms to number %d not encodable\n", i + 1);
      continue;
    }
    log_pdu(pdu, n);
    pdu_len = n;
    encoded = true;
    if (vant_sms_pal_send_msg(pdu, int32_t(n), E_SMS_PAL_SEND_ONLY, nullptr) == 0)
      sent++;
  }
  fill_copy(rec, sent ? 3 : 2, encoded ? pdu : nullptr, pdu_len);
  int32_t index = 0;
  int rc = vant_sms_pal_write_msg_ex(job.storage, &rec.msg, &index);
  if (!sent)
    return kErrNoneSent;
  return store_sent_copy(rc);
}

// Encodes one part for the first number and stores it unsent; the part's result and its index.
int32_t save_part(const text_job &job, const uint8_t *payload, uint32_t len, vant_sms_fe_msg &rec,
                  int32_t &index)
{
  uint8_t pdu[kPduCapacity];
  uint32_t n = sizeof pdu;
  int rc = vant_sms_encode_text_pdu(job.numbers->strs[0], payload, len, job.plain, job.sca, pdu, &n,
                                    job.concat);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "==SMS_SendEncode2Pdu fail:%d ===\n", rc);
    return VANT_SMS_ERR_NO_SCA;
  }
  log_pdu(pdu, n);
  fill_copy(rec, 2, pdu, n);
  return vant_sms_pal_write_msg_ex(job.storage, &rec.msg, &index);
}

// The common body of send (sending) and save. Every part is tried; the first part that failed
// gives the result.
int32_t vant_sms_data_encode(vant_act_ctx *ctx, bool sending)
{
  uint8_t reference = next_reference();
  text_job job{};
  job.storage = vant_sms_fe_storage();
  if (job.storage == -1)
    return 3;
  int32_t rc = take_numbers(ctx, job.storage, job.numbers);
  if (rc)
    return rc;
  const char *text = vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_SMS_CONTENT);
  if (!text)
    return -1;
  job.plain = is_plain(text);
  std::vector<std::string> parts = split_text(text, job.plain);
  if (parts.empty()) {
    VANT_LOG(VANT_LOG_ERR, "==sms_send_text  vant_utf8_cvt2_ucs2 fail ===\n");
    return 3;
  }
  if (parts.size() > kMaxParts) {  // the part count is one octet of every part's header
    VANT_LOG(VANT_LOG_ERR, "sms text of %zu parts refused\n", parts.size());
    return 3;
  }
  char type[4] = {0};
  rc = vant_sms_pal_get_center_address(job.sca, type);
  if (rc != 0)
    return rc;
  auto rec = std::make_unique<vant_sms_fe_msg>();
  other_numbers(*job.numbers, *rec);
  int32_t result = 0, saved_index = -1;
  for (size_t k = 0; k < parts.size(); k++) {
    job.concat = parts.size() > 1 ? sms_ts_concat_info{uint8_t(parts.size()), uint8_t(k + 1), reference, 1}
                                  : sms_ts_concat_info{};
    uint8_t ucs2[kPduCapacity];
    const uint8_t *payload = reinterpret_cast<const uint8_t *>(parts[k].data());
    int32_t len = int32_t(parts[k].size());
    if (!job.plain) {
      len = sizeof ucs2;
      if (vant_utf8_cvt2_ucs2(parts[k].c_str(), ucs2, &len) != 0) {
        VANT_LOG(VANT_LOG_ERR, "==sms_send_text  vant_utf8_cvt2_ucs2 fail ===\n");
        return 3;
      }
      payload = ucs2;
    }
    rec->msg = vant_sms_pal_msg{};
    int32_t index = -1;
    int32_t part_rc = sending ? send_part(job, payload, uint32_t(len), *rec)
                              : save_part(job, payload, uint32_t(len), *rec, index);
    if (!sending && part_rc == VANT_SMS_ERR_NO_SCA)
      return part_rc;
    if (part_rc == 0 && !sending)
      saved_index = index;
    if (result == 0)
      result = part_rc;
  }
  if (saved_index >= 0) {
    if (!vant_sms_rsp(ctx, 1))
      return 1;
    vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_ID, saved_index);
  }
  return result;
}

// One stored part as the SUBMIT to send: a SUBMIT as it is, a DELIVER turned into a new one.
int32_t forward_message(const vant_sms_decoded_msg &in, vant_sms_decoded_msg &out)
{
  if (in.msg_type == SMS_MSG_SUBMIT) {
    out = in;
    return vant_sms_get_sc_addr(&out.sc_address);
  }
  if (in.msg_type == SMS_MSG_DELIVER)
    return vant_sms_deliver_as_submit(in, in.deliver.orig_address, &out);
  return VANT_SMS_ERR_UNUSABLE;
}

// Forwards one stored part to every number, last first; the part's result.
int32_t forward_part(int32_t storage, int32_t index, const vant_data_str_array &numbers)
{
  auto rec = std::make_unique<vant_sms_fe_msg>();
  if (vant_sms_pal_read_msg(storage, index, &rec->msg, 1) != 1)
    return VANT_SMS_ERR_READ;
  auto in = std::make_unique<vant_sms_decoded_msg>();
  if (vant_sms_decode(vant_sms_status_to_direction(rec->msg.status),
                      vant_sms_format_to_protocol(rec->msg.format), rec->msg.data,
                      uint32_t(rec->msg.length), in.get()) != 0)
    return VANT_SMS_ERR_UNUSABLE;
  auto out = std::make_unique<vant_sms_decoded_msg>();
  int32_t rc = forward_message(*in, *out);
  if (rc != 0)
    return rc;
  other_numbers(numbers, *rec);
  int32_t sent = 0;
  uint8_t pdu[kPduCapacity];
  uint32_t pdu_len = 0;
  for (int32_t i = numbers.count - 1; i >= 0; i--) {
    uint8_t ira[33] = {0};
    vant_sms_address da{};
    if (!dsatutil_convert_chset(reinterpret_cast<const uint8_t *>(numbers.strs[i]), ALPHA_IRA, ira,
                                ALPHA_IRA, 32, 0) ||
        !vant_sms_str_to_addr(&da, reinterpret_cast<const char *>(ira), nullptr, 1)) {
      VANT_LOG(VANT_LOG_ERR, "bad da addr\r\n");
      continue;
    }
    out->submit.dest_address = da;
    uint32_t n = 0;
    memset(pdu, 0, sizeof pdu);
    if (vant_sms_encode(SMS_PROTOCOL_3GPP, pdu, sizeof pdu, out.get(), &n) != 0)
      continue;
    log_pdu(pdu, n);
    pdu_len = n;
    if (vant_sms_pal_send_msg(pdu, int32_t(n), E_SMS_PAL_SEND_ONLY, nullptr) == 0)
      sent++;
  }
  if (!sent)
    return kErrNoneSent;
  if (in->msg_type == SMS_MSG_SUBMIT) {
    fill_copy(*rec, 3, nullptr, 0);
    return store_sent_copy(vant_sms_pal_modify_msg_ex(storage, index, &rec->msg));
  }
  fill_copy(*rec, 3, pdu, pdu_len);
  int32_t copy_index = 0;
  return store_sent_copy(vant_sms_pal_write_msg_ex(storage, &rec->msg, &copy_index));
}

}  // namespace

int vant_sms_send(vant_act_ctx *ctx)
{
  g_sms_sending = 1;
  if (vant_get_act_data_ele_num(ctx->req) != 2) {
    g_sms_sending = 0;
    return 0;
  }
  int32_t rc = vant_sms_data_encode(ctx, true);
  g_sms_sending = rc == 0 ? 0 : 1;
  return rc;
}

int vant_sms_save(vant_act_ctx *ctx)
{
  return vant_sms_data_encode(ctx, false);
}

int vant_sms_forward(vant_act_ctx *ctx)
{
  int32_t built = 0;
  if (!g_sms_mapping_table)
    built = vant_sms_get_mapping_table();
  if (!g_sms_mapping_table || g_sms_mapping_table->count == 0) {
    VANT_LOG(VANT_LOG_ERR, "==invalid E_SMS_PARAM_SMS_ID=%d===\n", -1);
    return -1;
  }
  g_sms_sending = 1;
  if (vant_get_act_data_ele_num(ctx->req) != 2) {
    g_sms_sending = built != 0;
    return built;
  }
  int32_t storage = vant_sms_fe_storage();
  if (storage == -1)
    return 3;
  const vant_data_str_array *numbers = nullptr;
  int32_t rc = take_numbers(ctx, storage, numbers);
  int32_t id = -1;
  if (rc == 0 && (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_SMS_ID, &id) != 0 || id < 0 ||
                  id >= g_sms_mapping_table->count)) {
    VANT_LOG(VANT_LOG_ERR, "==invalid E_SMS_PARAM_SMS_ID=%d===\n", id);
    rc = -1;
  }
  if (rc != 0)
    return rc;
  const vant_sms_mapping_entry &e = g_sms_mapping_table->entries[id];
  int32_t result = 0;
  for (int32_t k = 0; k < e.count; k++) {
    if (e.sms_index_arry[k] < 0) {
      VANT_LOG(VANT_LOG_INFO, "forward: part %d of sms %d is missing\n", k + 1, id);
      continue;
    }
    int32_t part_rc = forward_part(storage, e.sms_index_arry[k], *numbers);
    if (part_rc == VANT_SMS_ERR_READ || part_rc == VANT_SMS_ERR_UNUSABLE) {
      result = part_rc;
      break;
    }
    if (result == 0)
      result = part_rc;
  }
  g_sms_sending = result != 0;
  return result;
}
