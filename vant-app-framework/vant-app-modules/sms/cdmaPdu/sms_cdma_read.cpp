// Parser of 3GPP2 transport-layer PDUs into sms_ts_cdma_msg.
//
// Every body gets a reader that starts at its first byte with an empty cache and ends where the
// enclosing PDU or Bearer Data ends, so no field is taken from past either. The next parameter
// starts where the length byte puts it, whatever the body consumed.
#include <cstring>

#include "sms_cdma_internal.h"

namespace {

// Builds a reader over base that starts at byte start and stops at end, with nothing cached and
// overrun clear. end is the PDU or Bearer Data end, not the parameter's own length.
sms_ts_cdma_reader reader_at(const uint8_t *base, uint32_t end, uint32_t start)
{
  sms_ts_cdma_reader r = {};
  r.pdu = base;
  r.len = end;
  r.next = start;
  return r;
}

// Bytes of buf that fields of an earlier occurrence may occupy; all of it when their width is
// unknown.
uint32_t used_bytes(uint32_t count, uint32_t width, uint32_t size)
{
  // Example: 3 DTMF digits of 4 bits give 2 bytes. A width of 0, or a count whose bytes exceed
  // size, gives size.
  uint32_t bytes = width == 0 ? size : (count * width + 7) / 8;
  return bytes < size ? bytes : size;
}

// Copies count fields of width bits from r into buf (size bytes), padded. Bytes behind them that
// an earlier occurrence (old bytes) wrote are cleared: the record starts zeroed, so the first
// occurrence clears nothing.
void copy_fields(sms_ts_cdma_reader *r, uint32_t count, uint32_t width, uint8_t *buf, uint32_t size,
                 uint32_t old)
{
  sms_ts_cdma_writer w = {buf, size, 0, 0, 0, 0};
  sms_cdma_copy_bits(r, &w, count * width);
  WritePadding(&w);
  // Clearing the tail matters when a parameter repeats with fewer fields. If the earlier
  // occurrence used 5 bytes and the new one has 3 DTMF digits (w.bytes 2), bytes 2 to 4 are
  // cleared, so the record matches what the single occurrence would give.
  if (old > w.bytes)
    memset(buf + w.bytes, 0, old - w.bytes);
}

// Gives the body length in bytes that each fixed subparameter must declare, for example 4 + 16 + 1
// bits for id 0, padded to 3 bytes. A 0 marks ids with no fixed reader; ReadSubParameters skips
// those, apart from 1 and 14, which it handles itself.
uint32_t subparameter_length(uint32_t id)
{
  switch (id) {
  case 0:
    return 3;
  case 3:
  case 4:
  case 6:
    return 6;
  case 17:
    return 2;
  case 2:
  case 5:
  case 7:
  case 8:
  case 9:
  case 10:
  case 11:
  case 12:
  case 13:
  case 15:
  case 20:
  case 21:
    return 1;
  default:
    return 0;
  }
}

// Reads one fixed-size subparameter body; gives its presence bit.
uint32_t read_fixed_subparameter(uint32_t id, sms_ts_cdma_reader *r, sms_ts_cdma_msg *m)
{
  switch (id) {
  case 0:
    m->bd_message_type = ReadBits(r, 4);
    m->message_id = uint16_t(ReadBits(r, 16));
    m->header_ind = uint8_t(ReadBits(r, 1));
    break;
  case 2:
    m->user_response_code = uint8_t(ReadBits(r, 8));
    break;
  case 3:
    ReadSubParameterTime(r, m->mc_time_stamp);
    break;
  case 4:
    ReadSubParameterTime(r, m->validity_absolute);
    break;
  case 5:
    m->validity_relative = uint8_t(ReadBits(r, 8));
    break;
  case 6:
    ReadSubParameterTime(r, m->deferred_absolute);
    break;
  case 7:
    m->deferred_relative = uint8_t(ReadBits(r, 8));
    break;
  case 8:
    m->priority = ReadBits(r, 2);
    break;
  case 9:
    m->privacy = ReadBits(r, 2);
    break;
  case 10:
    m->user_ack_req = uint8_t(ReadBits(r, 1));
    m->dak_req = uint8_t(ReadBits(r, 1));
    m->read_ack_req = uint8_t(ReadBits(r, 1));
    m->report_req = uint8_t(ReadBits(r, 1));
    break;
  case 11:
    m->num_messages = uint8_t(ReadBits(r, 8));
    break;
  case 12:
    m->alert_priority = ReadBits(r, 2);
    break;
  case 13:
    m->language = uint8_t(ReadBits(r, 8));
    break;
  case 15:
    m->display_mode = ReadBits(r, 2);
    break;
  case 17:
    m->deposit_index = uint16_t(ReadBits(r, 16));
    break;
  case 20:
    m->status_error_class = ReadBits(r, 2);
    m->status_code = ReadBits(r, 6);
    break;
  case 21:
    m->tp_failure_cause = uint8_t(ReadBits(r, 8));
    break;
  }
  // On overrun no presence bit is given, although the fields already read keep the values assigned
  // above.
  if (r->overrun)
    return 0;
  // Ids 20 and 21 take the bits after 17's; 16, 18 and 19 have none.
  return id <= 17 ? 1u << id : 1u << (id - 2);
}

// Handles one parameter body of plen bytes at r; gives false when the parse must end.
bool read_parameter(uint32_t id, uint32_t plen, sms_ts_cdma_reader *r, sms_ts_cdma_msg *m)
{
  switch (id) {
  case 0:
  case 1:
    // A wrong length is logged and the body skipped. For example, a teleservice of length 3 sets
    // nothing.
    if (plen != 2) {
      SMS_LOG_AS(VANT_LOG_ERR, "ReadParameters", "%d: SMS message parameter length should be 2", int(id));
      return true;
    }
    if (id == 0) {
      m->teleservice_id = uint16_t(ReadBits(r, 16));
      m->param_mask |= SMS_CDMA_PARAM_TELESERVICE;
    } else {
      m->service_category = ReadBits(r, 16);
      m->param_mask |= SMS_CDMA_PARAM_SERVICE_CATEGORY;
    }
    return true;
  case 2:
  case 4:
    // The reader ends at the PDU end, not after plen bytes, so an address longer than its length
    // byte is read on into the following bytes. An oversize count returns 0 without overrun, and
    // the parse goes on.
    if (ReadParameterAddress(r, id == 2 ? &m->orig_address : &m->dest_address))
      m->param_mask |= id == 2 ? SMS_CDMA_PARAM_ORIG_ADDRESS : SMS_CDMA_PARAM_DEST_ADDRESS;
    return !r->overrun;
  case 3:
  case 5:
    if (ReadParameterSubAddress(r, id == 3 ? &m->orig_subaddress : &m->dest_subaddress))
      m->param_mask |= id == 3 ? SMS_CDMA_PARAM_ORIG_SUBADDRESS : SMS_CDMA_PARAM_DEST_SUBADDRESS;
    return !r->overrun;
  case 6:
    if (plen != 1) {
      SMS_LOG_AS(VANT_LOG_ERR, "ReadParameters", "%d: SMS message parameter length should be 1", int(id));
      return true;
    }
    m->reply_seq = uint8_t(ReadBits(r, 6));
    m->param_mask |= SMS_CDMA_PARAM_BEARER_REPLY;
    return true;
  case 7:
    // Any length: CAUSE_CODE follows only for an error class other than 0.
    m->cause_reply_seq = uint8_t(ReadBits(r, 6));
    m->cause_error_class = ReadBits(r, 2);
    if (m->cause_error_class != 0)
      m->cause_code = uint8_t(ReadBits(r, 8));
    if (r->overrun)
      return false;
    m->param_mask |= SMS_CDMA_PARAM_CAUSE_CODES;
    return true;
  case 8:
    if (plen != 0) {
      // The Bearer Data reader stops at its own end. ReadParameters has already checked that plen
      // bytes exist.
      sms_ts_cdma_reader bearer = reader_at(r->pdu, r->next + plen, r->next);
      ReadSubParameters(&bearer, plen, m);
    }
    // Set even for an empty body or when no subparameter could be read.
    m->param_mask |= SMS_CDMA_PARAM_BEARER_DATA;
    return true;
  default:
    SMS_LOG_AS(VANT_LOG_WARN, "ReadParameters", "Do not support this Parameter Id: %d", int(id));
    return true;
  }
}

}  // namespace

// Copies SMS_CDMA_TIME_SIZE bytes directly when no bits are cached and they all lie before len.
// Otherwise it reads them 8 bits at a time, so a misaligned or truncated time goes through
// ReadBits and its overrun flag. The r->next <= r->len test keeps the unsigned subtraction from
// wrapping.
void ReadSubParameterTime(sms_ts_cdma_reader *r, uint8_t time[SMS_CDMA_TIME_SIZE])
{
  if (r->cached == 0 && r->next <= r->len && r->len - r->next >= SMS_CDMA_TIME_SIZE) {
    memcpy(time, r->pdu + r->next, SMS_CDMA_TIME_SIZE);  // the usual case: on a byte boundary
    r->next += SMS_CDMA_TIME_SIZE;
    return;
  }
  for (int i = 0; i < SMS_CDMA_TIME_SIZE; i++)
    time[i] = uint8_t(ReadBits(r, 8));
}

int ReadParameterAddress(sms_ts_cdma_reader *r, sms_ts_cdma_address *addr)
{
  // old is worked out before the header is overwritten, from the previous occurrence's mode and
  // count, so copy_fields can clear what that occurrence left.
  uint32_t old = used_bytes(addr->num_fields, addr->digit_mode == 1 ? 8 : 4, sizeof addr->fields);
  addr->digit_mode = uint8_t(ReadBits(r, 1));
  addr->number_mode = uint8_t(ReadBits(r, 1));
  if (addr->digit_mode == 1) {
    addr->number_type = ReadBits(r, 3);
    if (addr->number_mode == 0)
      addr->number_plan = ReadBits(r, 4);
  }
  addr->num_fields = uint8_t(ReadBits(r, 8));
  uint32_t width = addr->digit_mode == 1 ? 8 : 4;
  uint32_t bits = addr->num_fields * width;
  // Per the tests, 100 DTMF digits or 50 octets fit and one more is refused. On refusal num_fields
  // keeps the refused count and fields stay as they were. The return of 0 means no presence bit,
  // with overrun left clear.
  if (bits > SMS_CDMA_ADDRESS_BITS) {
    SMS_CDMA_LOG(VANT_LOG_WARN, "Internal buffer of originating address is too small %d", int(bits));
    return 0;
  }
  copy_fields(r, addr->num_fields, width, addr->fields, sizeof addr->fields, old);
  return r->overrun ? 0 : 1;
}

int ReadParameterSubAddress(sms_ts_cdma_reader *r, sms_ts_cdma_subaddress *sub)
{
  uint32_t old = used_bytes(sub->num_fields, 8, sizeof sub->fields);
  sub->subaddr_type = ReadBits(r, 3);
  sub->odd = uint8_t(ReadBits(r, 1));
  sub->num_fields = uint8_t(ReadBits(r, 8));
  uint32_t bits = sub->num_fields * 8u;
  if (bits > SMS_CDMA_ADDRESS_BITS) {
    SMS_CDMA_LOG(VANT_LOG_WARN, "Internal buffer of originating subaddress is too small %d", int(bits));
    return 0;
  }
  copy_fields(r, sub->num_fields, 8, sub->fields, sizeof sub->fields, old);
  return r->overrun ? 0 : 1;
}

void ReadSubParameterUserData(sms_ts_cdma_reader *r, sms_ts_cdma_msg *msg)
{
  // old uses the previous encoding's width. That width is 0 for an unsupported encoding, so all of
  // ud_chars is cleared after such an occurrence.
  uint32_t old = used_bytes(msg->ud_num_fields, sms_cdma_user_data_width(msg->ud_encoding), sizeof msg->ud_chars);
  msg->ud_encoding = ReadBits(r, 5);
  // Only these two encodings put an 8-bit message type before NUM_FIELDS. For example, 01 03 57 F8
  // 08 gives encoding 10 with type 0xFF.
  if (msg->ud_encoding == SMS_CDMA_ENC_IS91 || msg->ud_encoding == SMS_CDMA_ENC_GSM_DCS)
    msg->ud_message_type = uint8_t(ReadBits(r, 8));
  msg->ud_num_fields = uint8_t(ReadBits(r, 8));
  if (r->overrun)
    return;
  uint32_t width = sms_cdma_user_data_width(msg->ud_encoding);
  // An unsupported encoding, or a count over the buffer (160 seven-bit, 70 sixteen-bit or 140
  // octet characters fit), leaves the encoding and count set. It sets no user data bit and no
  // overrun, so later subparameters are still read.
  if (width == 0) {
    SMS_CDMA_LOG(VANT_LOG_WARN, "encoding %d not supported", int(msg->ud_encoding));
    return;
  }
  if (msg->ud_num_fields * width > SMS_CDMA_USER_DATA_BITS) {
    SMS_CDMA_LOG(VANT_LOG_WARN, "Internal buffer of userData is too small %d", int(msg->ud_num_fields));
    return;
  }
  copy_fields(r, msg->ud_num_fields, width, msg->ud_chars, sizeof msg->ud_chars, old);
  if (!r->overrun)
    msg->bearer_mask |= SMS_CDMA_BD_USER_DATA;
}

// Walks id/length pairs from r->next up to the Bearer Data end, clamped to r->len. Each body gets
// a reader bounded by that end, so user data and call-back numbers may read past their own length
// but never past the Bearer Data. Unsupported ids, and fixed ones with a wrong length, are skipped
// by their length. A length past the end, or an overrun, stops the walk and keeps what was read.
void ReadSubParameters(sms_ts_cdma_reader *r, uint32_t bearer_len, sms_ts_cdma_msg *msg)
{
  const uint8_t *base = r->pdu;
  uint32_t pos = r->next;
  uint32_t end = pos + bearer_len < r->len ? pos + bearer_len : r->len;
  while (end - pos >= 2) {
    uint32_t id = base[pos];
    uint32_t slen = base[pos + 1];
    uint32_t body = pos + 2;
    if (slen > end - body)
      return;
    sms_ts_cdma_reader sub = reader_at(base, end, body);
    uint32_t need = subparameter_length(id);
    if (id == 1) {
      ReadSubParameterUserData(&sub, msg);
    } else if (id == 14) {
      if (ReadParameterAddress(&sub, &msg->callback_number))
        msg->bearer_mask |= SMS_CDMA_BD_CALLBACK;
    } else if (need == 0) {
      SMS_CDMA_LOG(VANT_LOG_WARN, "Do not support this subparameter Id: %d", int(id));
    } else if (slen != need) {
      SMS_CDMA_LOG(VANT_LOG_ERR, "%d: Subparameter length should be %d", int(id), int(need));
    } else {
      msg->bearer_mask |= read_fixed_subparameter(id, &sub, msg);
    }
    if (sub.overrun)
      return;
    pos = body + slen;
  }
}

// Clears the whole record first, so nothing from its earlier contents survives. It then takes byte
// 0 as the message type and walks id/length pairs from byte 1. It always returns 0; a truncated or
// malformed PDU ends the walk and keeps the parameters before it. Example: 00 00 02 10 02 gives
// type 0 and teleservice 0x1002 from body bytes 3 and 4.
int ReadParameters(const uint8_t *pdu, uint32_t len, sms_ts_cdma_msg *msg)
{
  sms_cdma_clear(msg, sizeof *msg);
  if (len == 0 || pdu == nullptr)
    return 0;
  msg->sms_msg_type = pdu[0];
  uint32_t pos = 1;
  // len - pos cannot wrap: pos only moves to body + plen, and the check below keeps that at or
  // below len.
  while (len - pos >= 2) {
    uint32_t id = pdu[pos];
    uint32_t plen = pdu[pos + 1];
    uint32_t body = pos + 2;
    // A declared length past len stops the walk here, before any of that body is read.
    if (plen > len - body)
      break;
    sms_ts_cdma_reader r = reader_at(pdu, len, body);
    if (!read_parameter(id, plen, &r, msg))
      break;
    pos = body + plen;
  }
  return 0;
}
