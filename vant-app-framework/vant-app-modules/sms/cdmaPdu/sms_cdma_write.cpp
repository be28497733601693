// Writer of 3GPP2 transport-layer PDUs from sms_ts_cdma_msg.
//
// Length bytes are written as 0 and set once their body is complete; every body ends on a byte
// boundary, so the byte count after the length byte is the body's length.
#include <cstring>

#include "sms_cdma_internal.h"
#include "sms_msg.h"

namespace {

// Writes the length placeholder; gives its position.
uint32_t open_length(sms_ts_cdma_writer *w)
{
  // The placeholder only falls whole into out[at] when no bits are pending on entry; each caller
  // reaches here straight after a whole id byte. If the write is refused, close_length sees
  // overflow and never stores at this index.
  uint32_t at = w->bytes;
  WriteBits(w, 0, 8);
  return at;
}

// Pads first, so a body ending mid-byte is counted in whole bytes. For example, with at = 10 and a
// body that ends at bytes = 14, the length is 14 - 10 - 1 = 3, because the length byte itself is
// not part of the body.
void close_length(sms_ts_cdma_writer *w, uint32_t at)
{
  WritePadding(w);
  if (w->overflow)
    return;
  uint32_t body = w->bytes - at - 1;
  if (body > 0xFF) {  // a length byte cannot say it
    SMS_LOG_AS(VANT_LOG_ERR, "WriteBits", "Internal buffer overflow [%d]", int(w->capacity));
    w->overflow = 1;
    return;
  }
  w->out[at] = uint8_t(body);
}

// Copies count fields of width bits from the record's bit string buf (size bytes) to w.
void write_fields(sms_ts_cdma_writer *w, const uint8_t *buf, uint32_t size, uint32_t count, uint32_t width)
{
  // The reader starts at the buffer's first byte with nothing cached, so the copy begins at the
  // first field's highest bit. Ten 4-bit fields move 40 bits, the first five bytes of buf.
  sms_ts_cdma_reader r = {buf, size, 0, 0, 0, 0};
  sms_cdma_copy_bits(&r, w, count * width);
}

// A record claiming more fields than its buffer holds cannot be written.
bool refuse_fields(const char *who, sms_ts_cdma_writer *w, uint32_t bits, uint32_t limit)
{
  // Callers call this before writing any body bit. With overflow set, WriteBits and WritePadding
  // drop every later write, and WriteParameters ends with SMS_ERR_NO_ROOM. The log gives the limit
  // in bytes.
  if (bits <= limit)
    return false;
  SMS_LOG_AS(VANT_LOG_ERR, who, "Internal buffer overflow [%d]", int(limit / 8));
  w->overflow = 1;
  return true;
}

// For parameters of fixed size, len must equal the bytes the caller's fields fill after padding;
// nothing here checks that.
void write_fixed(sms_ts_cdma_writer *w, uint32_t id, uint32_t len)
{
  WriteBits(w, id, 8);
  WriteBits(w, len, 8);
}

// A two-bit value followed by six reserved bits.
void write_two_bits(sms_ts_cdma_writer *w, uint32_t id, uint32_t value)
{
  // The padding after the two value bits supplies the six zero bits that complete the one-byte
  // body.
  write_fixed(w, id, 1);
  WriteBits(w, value, 2);
  WritePadding(w);
}

void write_subparameters(const sms_ts_cdma_msg *m, sms_ts_cdma_writer *w)
{
  // Subparameters go out in ascending id order, each only when its bearer_mask bit is set; id 16
  // is never written.
  uint32_t mask = m->bearer_mask;
  if (mask & SMS_CDMA_BD_MESSAGE_ID) {
    // 4 + 16 + 1 = 21 bits, padded to 24, which matches the length of 3.
    write_fixed(w, 0, 3);
    WriteBits(w, m->bd_message_type, 4);
    WriteBits(w, m->message_id, 16);
    WriteBits(w, m->header_ind, 1);
    WritePadding(w);
  }
  // Writes its own id and length, or nothing at all when the encoding or field count is refused.
  if (mask & SMS_CDMA_BD_USER_DATA)
    WriteSubParameterUserData(m, w);
  if (mask & SMS_CDMA_BD_USER_RESPONSE) {
    write_fixed(w, 2, 1);
    WriteBits(w, m->user_response_code, 8);
  }
  if (mask & SMS_CDMA_BD_MC_TIME_STAMP) {
    write_fixed(w, 3, 6);
    WriteSubParameterTime(m->mc_time_stamp, w);
  }
  if (mask & SMS_CDMA_BD_VALIDITY_ABSOLUTE) {
    write_fixed(w, 4, 6);
    WriteSubParameterTime(m->validity_absolute, w);
  }
  if (mask & SMS_CDMA_BD_VALIDITY_RELATIVE) {
    write_fixed(w, 5, 1);
    WriteBits(w, m->validity_relative, 8);
  }
  if (mask & SMS_CDMA_BD_DEFERRED_ABSOLUTE) {
    write_fixed(w, 6, 6);
    WriteSubParameterTime(m->deferred_absolute, w);
  }
  if (mask & SMS_CDMA_BD_DEFERRED_RELATIVE) {
    write_fixed(w, 7, 1);
    WriteBits(w, m->deferred_relative, 8);
  }
  if (mask & SMS_CDMA_BD_PRIORITY)
    write_two_bits(w, 8, m->priority);
  if (mask & SMS_CDMA_BD_PRIVACY)
    write_two_bits(w, 9, m->privacy);
  if (mask & SMS_CDMA_BD_REPLY_OPTION) {
    write_fixed(w, 10, 1);
    // Four one-bit flags, then padding adds four zero bits to fill the single body byte.
    WriteBits(w, m->user_ack_req, 1);
    WriteBits(w, m->dak_req, 1);
    WriteBits(w, m->read_ack_req, 1);
    WriteBits(w, m->report_req, 1);
    WritePadding(w);
  }
  if (mask & SMS_CDMA_BD_NUM_MESSAGES) {
    write_fixed(w, 11, 1);
    WriteBits(w, m->num_messages, 8);
  }
  if (mask & SMS_CDMA_BD_ALERT)
    write_two_bits(w, 12, m->alert_priority);
  if (mask & SMS_CDMA_BD_LANGUAGE) {
    write_fixed(w, 13, 1);
    WriteBits(w, m->language, 8);
  }
  if (mask & SMS_CDMA_BD_CALLBACK) {
    // Only the id is written here, because WriteParameterAddress writes the length byte itself.
    WriteBits(w, 14, 8);
    WriteParameterAddress(&m->callback_number, w);
  }
  if (mask & SMS_CDMA_BD_DISPLAY_MODE)
    write_two_bits(w, 15, m->display_mode);
  if (mask & SMS_CDMA_BD_DEPOSIT_INDEX) {
    write_fixed(w, 17, 2);
    WriteBits(w, m->deposit_index, 16);
  }
  if (mask & SMS_CDMA_BD_MSG_STATUS) {
    write_fixed(w, 20, 1);
    // 2 + 6 bits fill the one body byte exactly, so no padding is needed.
    WriteBits(w, m->status_error_class, 2);
    WriteBits(w, m->status_code, 6);
  }
  if (mask & SMS_CDMA_BD_TP_FAILURE) {
    write_fixed(w, 21, 1);
    WriteBits(w, m->tp_failure_cause, 8);
  }
}

}  // namespace

void WriteSubParameterTime(const uint8_t time[SMS_CDMA_TIME_SIZE], sms_ts_cdma_writer *w)
{
  // Six bytes in stored order, matching the fixed length of 6 its callers write.
  for (int i = 0; i < SMS_CDMA_TIME_SIZE; i++)
    WriteBits(w, time[i], 8);
}

int WriteParameterAddress(const sms_ts_cdma_address *addr, sms_ts_cdma_writer *w)
{
  // Eight bits per field for characters, four for DTMF codes; 11 DTMF digits take 44 bits.
  uint32_t width = addr->digit_mode == 1 ? 8 : 4;
  if (refuse_fields(__func__, w, addr->num_fields * width, SMS_CDMA_ADDRESS_BITS))
    return 0;
  uint32_t at = open_length(w);
  // The header is 10 bits for DTMF, or 17 bits for characters with number_mode 0. With 11 DTMF
  // digits the body is 10 + 44 = 54 bits, padded to 7 bytes, so the length is 7.
  WriteBits(w, addr->digit_mode, 1);
  WriteBits(w, addr->number_mode, 1);
  if (addr->digit_mode == 1) {
    WriteBits(w, addr->number_type, 3);
    if (addr->number_mode == 0)
      WriteBits(w, addr->number_plan, 4);
  }
  WriteBits(w, addr->num_fields, 8);
  write_fields(w, addr->fields, sizeof addr->fields, addr->num_fields, width);
  close_length(w, at);
  // Returns 1 even if a WriteBits in the body was refused; only overflow records that.
  return 1;
}

int WriteParameterSubAddress(const sms_ts_cdma_subaddress *sub, sms_ts_cdma_writer *w)
{
  // The header is 3 + 1 + 8 = 12 bits, then 8 bits per field.
  if (refuse_fields(__func__, w, sub->num_fields * 8u, SMS_CDMA_ADDRESS_BITS))
    return 0;
  uint32_t at = open_length(w);
  WriteBits(w, sub->subaddr_type, 3);
  WriteBits(w, sub->odd, 1);
  WriteBits(w, sub->num_fields, 8);
  write_fields(w, sub->fields, sizeof sub->fields, sub->num_fields, 8);
  close_length(w, at);
  return 1;
}

void WriteSubParameterUserData(const sms_ts_cdma_msg *msg, sms_ts_cdma_writer *w)
{
  uint32_t width = sms_cdma_user_data_width(msg->ud_encoding);
  // A width of 0 means the encoding cannot be written.
  if (width == 0) {
    // Without its fields the subparameter would be malformed: leave it out whole.
    SMS_CDMA_LOG(VANT_LOG_WARN, "encoding %d not supported", int(msg->ud_encoding));
    return;
  }
  if (refuse_fields(__func__, w, msg->ud_num_fields * width, SMS_CDMA_USER_DATA_BITS))
    return;
  // The id byte is written only after both checks pass, so a refused user data leaves no partial
  // subparameter behind.
  WriteBits(w, 1, 8);
  uint32_t at = open_length(w);
  // 13 header bits, then the fields. Ten fields of 8 bits give 93 bits, padded to 12 bytes.
  WriteBits(w, msg->ud_encoding, 5);
  WriteBits(w, msg->ud_num_fields, 8);
  write_fields(w, msg->ud_chars, sizeof msg->ud_chars, msg->ud_num_fields, width);
  close_length(w, at);
}

int WriteParameters(const sms_ts_cdma_msg *msg, uint8_t *out, uint32_t capacity, uint32_t *out_len)
{
  // Zeroes the whole buffer, so bytes past out_len are zero whatever the message holds.
  memset(out, 0, capacity);
  sms_ts_cdma_writer w = {out, capacity, 0, 0, 0, 0};
  WriteBits(&w, msg->sms_msg_type, 8);
  uint32_t mask = msg->param_mask;
  // Parameters go out in ascending id order (0 to 8), which is not the order of the param_mask
  // bits.
  if (mask & SMS_CDMA_PARAM_TELESERVICE) {
    write_fixed(&w, 0, 2);
    WriteBits(&w, msg->teleservice_id, 16);
  }
  if (mask & SMS_CDMA_PARAM_SERVICE_CATEGORY) {
    write_fixed(&w, 1, 2);
    // service_category is 32 bits wide; only its low 16 bits fit the 2-byte body.
    WriteBits(&w, msg->service_category & 0xFFFF, 16);
  }
  if (mask & SMS_CDMA_PARAM_ORIG_ADDRESS) {
    WriteBits(&w, 2, 8);
    WriteParameterAddress(&msg->orig_address, &w);
  }
  if (mask & SMS_CDMA_PARAM_ORIG_SUBADDRESS) {
    WriteBits(&w, 3, 8);
    WriteParameterSubAddress(&msg->orig_subaddress, &w);
  }
  if (mask & SMS_CDMA_PARAM_DEST_ADDRESS) {
    WriteBits(&w, 4, 8);
    WriteParameterAddress(&msg->dest_address, &w);
  }
  if (mask & SMS_CDMA_PARAM_DEST_SUBADDRESS) {
    WriteBits(&w, 5, 8);
    WriteParameterSubAddress(&msg->dest_subaddress, &w);
  }
  if (mask & SMS_CDMA_PARAM_BEARER_REPLY) {
    write_fixed(&w, 6, 1);
    // 6 bits, with two zero padding bits to make one byte.
    WriteBits(&w, msg->reply_seq, 6);
    WritePadding(&w);
  }
  if (mask & SMS_CDMA_PARAM_CAUSE_CODES) {
    WriteBits(&w, 7, 8);
    uint32_t at = open_length(&w);
    WriteBits(&w, msg->cause_reply_seq, 6);
    WriteBits(&w, msg->cause_error_class, 2);
    // The body is 1 byte when the error class is 0 and 2 bytes otherwise; close_length measures
    // whichever was written.
    if (msg->cause_error_class != 0)
      WriteBits(&w, msg->cause_code, 8);
    close_length(&w, at);
  }
  if (mask & SMS_CDMA_PARAM_BEARER_DATA) {
    WriteBits(&w, 8, 8);
    uint32_t at = open_length(&w);
    write_subparameters(msg, &w);
    close_length(&w, at);
  }
  // out_len is set even on overflow; the return value says whether the bytes form a whole PDU.
  WritePadding(&w);
  *out_len = w.bytes;
  return w.overflow ? SMS_ERR_NO_ROOM : SMS_OK;
}
