// 3GPP2 message layer over the parameter record: decoding into the text view and encoding a
// point-to-point submit for the wireless messaging teleservice.
#include "sms_cdma_message.h"

#include <cstdio>
#include <cstring>

#include "sms_address.h"
#include "sms_cdma_internal.h"
#include "sms_clock.h"

namespace {

// Character of each DTMF code; code 0 ('D') is refused by the decoder, so it is never encoded.
const char DTMF_CHARS[] = "D1234567890*#ABC";
const uint16_t WMT_TELESERVICE = 0x1002;
// Values of the Bearer Data MESSAGE_TYPE: DecodeMessageCdma turns 1 into a deliver view and 2 into
// a submit view, and EncodeMessageCdma always writes 2.
const uint32_t CDMA_DELIVER = 1;
const uint32_t CDMA_SUBMIT = 2;
// Bytes copied into timestamp_text, terminator included: the longest two-digit text,
// 99/12/31,23:59:59, has 17 characters. A longer one from nibbles above 9 is cut at 18 and ends on
// the zero that the output's clearing left.
const size_t TIME_TEXT_MAX = 18;

// Gives the 3GPP2 MESSAGE_TYPE, or a negative result when the message has none.
int GetCdmaMessageType(const sms_ts_cdma_msg *m)
{
  if (!(m->param_mask & SMS_CDMA_PARAM_BEARER_DATA)) {
    SMS_CDMA_LOG(VANT_LOG_DEBUG, "No Bearer data in the message");
    return SMS_ERR_ENCODE;
  }
  if (!(m->bearer_mask & SMS_CDMA_BD_MESSAGE_ID)) {
    SMS_CDMA_LOG(VANT_LOG_DEBUG, "No message identifier in the message");
    return SMS_ERR_ENCODE;
  }
  return int(m->bd_message_type);
}

void GetCdmaMessageOA(const sms_ts_cdma_msg *m, vant_sms_deliver *d)
{
  if (!(m->param_mask & SMS_CDMA_PARAM_ORIG_ADDRESS)) {
    SMS_CDMA_LOG(VANT_LOG_DEBUG, "No origination address in the message");
    return;
  }
  // Only a fully decoded address sets the option bit; after a refusal, characters already written
  // stay in address_text, so the bit, not the text, tells whether the address is whole.
  if (DecodeAddressParameter(&m->orig_address, d->address_text) == 0)
    d->option |= SMS_OPTION_ADDRESS_TEXT;
}

void GetCdmaMessageDA(const sms_ts_cdma_msg *m, vant_sms_submit *s)
{
  if (!(m->param_mask & SMS_CDMA_PARAM_DEST_ADDRESS)) {
    SMS_CDMA_LOG(VANT_LOG_DEBUG, "No destination address in the message");
    return;
  }
  if (DecodeAddressParameter(&m->dest_address, s->address_text) == 0)
    s->option |= SMS_OPTION_DEST_ADDRESS_TEXT;
}

void GetCdmaMessageServiceCenterTimeStamp(const sms_ts_cdma_msg *m, vant_sms_deliver *d)
{
  if (!(m->bearer_mask & SMS_CDMA_BD_MC_TIME_STAMP)) {
    SMS_CDMA_LOG(VANT_LOG_DEBUG, "No service center time stamp in the message");
    return;
  }
  int v[SMS_CDMA_TIME_SIZE];
  // Each byte holds two BCD digits, high nibble first: 0x31 gives 3*10+1 = 31. Digits are not
  // checked, so 0xFF gives 165.
  for (int i = 0; i < SMS_CDMA_TIME_SIZE; i++)
    v[i] = 10 * (m->mc_time_stamp[i] >> 4) + (m->mc_time_stamp[i] & 0x0F);
  char buf[32] = {};
  snprintf(buf, sizeof buf, "%d/%d/%d,%d:%d:%d", v[0], v[1], v[2], v[3], v[4], v[5]);
  static_assert(TIME_TEXT_MAX < sizeof d->timestamp_text, "time-stamp text keeps its terminator");
  memcpy(d->timestamp_text, buf, TIME_TEXT_MAX);
  d->option |= SMS_OPTION_TIMESTAMP_TEXT;
}

// Logs from get_message_data go out under the public wrapper's name, which __func__ would not
// give.
#define SMS_LOG_AS_DATA(level, ...) SMS_LOG_AS(level, "GetCdmaMessageData", __VA_ARGS__)

// text_zeroed: the caller zeroed the text already, as DecodeMessageCdma does with the record.
int get_message_data(const sms_ts_cdma_msg *msg, uint8_t *text, uint32_t *length, uint32_t *format,
                     bool text_zeroed)
{
  if (!(msg->param_mask & SMS_CDMA_PARAM_BEARER_DATA)) {
    SMS_LOG_AS_DATA(VANT_LOG_DEBUG, "No Bearer data in the message");
    return SMS_ERR_ENCODE;
  }
  if (!(msg->bearer_mask & SMS_CDMA_BD_USER_DATA)) {
    SMS_LOG_AS_DATA(VANT_LOG_DEBUG, "No data in the message");
    return SMS_ERR_ENCODE;
  }
  // ud_num_fields counts characters; the switch turns it into a byte count and checks it against
  // 161 bytes for 7-bit, 160 for octets and 160 bytes (80 characters) for UCS2.
  uint32_t count = msg->ud_num_fields;
  uint32_t width = 8;  // 7 for ASCII; Unicode moves as bytes
  switch (msg->ud_encoding) {
  case SMS_CDMA_ENC_ASCII7:
    // A refused 7-bit record still zeroes the first 161 text bytes; the octet and UCS2 refusals
    // write nothing.
    if (count > 161) {
      memset(text, 0, 161);
      SMS_LOG_AS_DATA(VANT_LOG_WARN, "Overflow occur when decoding user data");
      return SMS_ERR_NO_ROOM;
    }
    width = 7;
    *format = SMS_FORMAT_7BIT;
    break;
  case SMS_CDMA_ENC_OCTET:
    if (count > 160) {
      SMS_LOG_AS_DATA(VANT_LOG_WARN, "Overflow occur when decoding user data");
      return SMS_ERR_NO_ROOM;
    }
    *format = SMS_FORMAT_8BIT;
    break;
  case SMS_CDMA_ENC_UNICODE:
    SMS_LOG_AS_DATA(VANT_LOG_INFO, "fieldsNumber %d/%d", int(count), 161);
    if (2 * count > 160) {
      SMS_LOG_AS_DATA(VANT_LOG_WARN, "Overflow occurs when decoding user data");
      return SMS_ERR_NO_ROOM;
    }
    count *= 2;  // bytes, high byte first
    *format = SMS_FORMAT_UCS2;
    break;
  default:
    SMS_LOG_AS_DATA(VANT_LOG_WARN, "Do not support %d encoding", int(msg->ud_encoding));
    return SMS_ERR_ENCODE;
  }
  // Bits past the record's 140 bytes read as 0: a record filled by hand cannot lead outside it.
  const uint8_t *ud = msg->ud_chars;
  const uint32_t size = sizeof msg->ud_chars;
  // Character i starts at bit 7i, so it lies in byte 7i/8 and the next; shifting that 16-bit pair
  // right by 9 - 7i%8 brings it to the low 7 bits. With 91 A4: i = 0 gives 0x91A4 >> 9 = 0x48 'H',
  // i = 1 gives (0x91A4 >> 2) & 0x7F = 0x69 'i'.
  if (width == 7) {
    // DecodeMessageCdma passes true after zeroing its output; the public wrapper passes false, so
    // bytes from count up to 160 are cleared here.
    if (!text_zeroed)
      memset(text + count, 0, 161 - count);  // the 161 bytes end zeroed
    for (uint32_t i = 0; i < count; i++) {
      uint32_t bit = 7 * i, at = bit / 8;
      uint32_t pair = (at < size ? ud[at] << 8 : 0) | (at + 1 < size ? ud[at + 1] : 0);
      text[i] = uint8_t(pair >> (9 - bit % 8) & 0x7F);
    }
  } else {
    // Octet and UCS2 counts may reach 160 bytes while the record holds 140: the first 140 are
    // copied and the rest zero-filled, so 160 octets end in 20 zero bytes.
    uint32_t n = count < size ? count : size;
    memcpy(text, ud, n);
    memset(text + n, 0, count - n);
  }
  *length = count;
  return 0;
}

// Fills the text block of a deliver or submit; gives the result of GetCdmaMessageData.
template <typename Variant>
int get_text(const sms_ts_cdma_msg *m, Variant *v)
{
  int res = get_message_data(m, v->text, &v->datalen, &v->format, true);
  if (res != 0)
    SMS_LOG_AS(VANT_LOG_ERR, "DecodeMessageCdma", "Could not retrieve data");
  return res;
}

int EncodeAddressParameter(const char *dest, sms_ts_cdma_address *addr)
{
  // The '+' is dropped before counting, so "+123" encodes like "123" and the 25-character limit
  // applies to the digits alone.
  if (*dest == '+')
    dest++;
  size_t count = strlen(dest);
  if (count > SMS_CDMA_DEST_MAX) {
    SMS_CDMA_LOG(VANT_LOG_INFO, "Buffer overflow");
    return SMS_ERR_ENCODE;
  }
  memset(addr, 0, sizeof *addr);
  addr->num_fields = uint8_t(count);
  for (size_t i = 0; i < count; i++) {
    // The search starts past 'D', so 'D' and every character outside 1234567890*#ABC find no code.
    // The code is the index in DTMF_CHARS: 1 to 9 for '1' to '9', 10 for '0', 11 '*', 12 '#', 13
    // to 15 for A to C.
    const char *at = dest[i] != '\0' ? strchr(DTMF_CHARS + 1, dest[i]) : nullptr;
    if (at == nullptr) {
      // No DTMF code: sending to a number other than the one asked for is worse than not sending.
      SMS_CDMA_LOG(VANT_LOG_INFO, "Invalid digit 0x%02X", unsigned(uint8_t(dest[i])));
      return SMS_ERR_ENCODE;
    }
    uint8_t code = uint8_t(at - DTMF_CHARS);
    // Two codes per byte, high nibble first, ORed onto the zeroed fields: "123" gives 0x12 0x30
    // with num_fields 3.
    addr->fields[i / 2] |= i % 2 == 0 ? uint8_t(code << 4) : code;
  }
  return 0;
}

int SetCdmaMessageDA(const char *dest, sms_ts_cdma_msg *m)
{
  if (EncodeAddressParameter(dest, &m->dest_address) != 0) {
    SMS_CDMA_LOG(VANT_LOG_INFO, "No destination address set in the message");
    return SMS_ERR_ENCODE;
  }
  m->param_mask |= SMS_CDMA_PARAM_DEST_ADDRESS | SMS_CDMA_PARAM_BEARER_DATA;
  m->bearer_mask |= SMS_CDMA_BD_MESSAGE_ID;
  return 0;
}

int SetCdmaMessageData(const uint8_t *text, size_t len, int alphabet, sms_ts_cdma_msg *m)
{
  switch (alphabet) {
  case SMS_ALPHABET_GSM7: {
    if (len > SMS_CDMA_TEXT_7BIT_MAX) {
      SMS_CDMA_LOG(VANT_LOG_WARN, "Overflow occur when encoding user data");
      return SMS_ERR_NO_ROOM;
    }
    // Most significant bit first, character i at bit 7i; 160 characters fill the 140 bytes.
    uint32_t acc = 0, bits = 0, pos = 0;
    for (size_t i = 0; i < len; i++) {
      acc = acc << 7 | (text[i] & 0x7Fu);
      bits += 7;
      if (bits >= 8) {
        bits -= 8;
        m->ud_chars[pos++] = uint8_t(acc >> bits);
      }
    }
    if (bits > 0)
      m->ud_chars[pos] = uint8_t(acc << (8 - bits));
    m->ud_encoding = SMS_CDMA_ENC_ASCII7;
    m->ud_num_fields = uint8_t(len);
    break;
  }
  case SMS_ALPHABET_8BIT:
  case SMS_ALPHABET_UCS2:
    // For UCS2 len counts bytes; an odd last byte is copied but falls outside num_fields = len /
    // 2, so 5 bytes give 2 characters.
    if (len > SMS_CDMA_TEXT_OCTETS_MAX) {
      if (alphabet == SMS_ALPHABET_8BIT)
        SMS_CDMA_LOG(VANT_LOG_WARN, "Overflow occur when encoding user data %zd>%zd", len, size_t(SMS_CDMA_TEXT_OCTETS_MAX));
      else
        SMS_CDMA_LOG(VANT_LOG_WARN, "Overflow occurs when encoding user data %zd>%zd", len, size_t(SMS_CDMA_TEXT_OCTETS_MAX));
      return SMS_ERR_NO_ROOM;
    }
    if (len > 0)
      memcpy(m->ud_chars, text, len);
    m->ud_encoding = alphabet == SMS_ALPHABET_8BIT ? SMS_CDMA_ENC_OCTET : SMS_CDMA_ENC_UNICODE;
    m->ud_num_fields = uint8_t(alphabet == SMS_ALPHABET_8BIT ? len : len / 2);
    break;
  default:
    SMS_CDMA_LOG(VANT_LOG_WARN, "Do not support %d encoding", alphabet);
    return SMS_ERR_ENCODE;
  }
  m->bearer_mask |= SMS_CDMA_BD_USER_DATA;
  return 0;
}

}  // namespace

int DecodeAddressParameter(const sms_ts_cdma_address *addr, char *text)
{
  // At most 72 characters, the limit being on text, not on fields: 80 DTMF codes are refused even
  // though they fit in 40 bytes.
  if (addr->num_fields > SMS_CDMA_ADDRESS_TEXT_MAX) {
    SMS_CDMA_LOG(VANT_LOG_WARN, "Buffer overflow will occur (%d>%zd)", int(addr->num_fields),
                 size_t(SMS_CDMA_ADDRESS_TEXT_MAX));
    return SMS_ERR_NO_ROOM;
  }
  sms_ts_cdma_reader r = {addr->fields, sizeof addr->fields, 0, 0, 0, 0};
  for (uint32_t i = 0; i < addr->num_fields; i++) {
    if (addr->digit_mode == 0) {
      uint32_t code = ReadBits(&r, 4);
      if (code == 0) {
        SMS_CDMA_LOG(VANT_LOG_WARN, "%d digit code is not possible", int(code));
        return SMS_ERR_ENCODE;
      }
      text[i] = DTMF_CHARS[code];
    } else {
      // Checked per character, so an address of zero fields is never refused; number_mode 0 takes
      // any number type.
      if (addr->number_mode == 1 && addr->number_type != 1 && addr->number_type != 2) {
        SMS_CDMA_LOG(VANT_LOG_WARN, "Do not support this number type %d", int(addr->number_type));
        return SMS_ERR_ENCODE;
      }
      text[i] = char(ReadBits(&r, 8));
    }
  }
  return 0;
}

int GetCdmaMessageData(const sms_ts_cdma_msg *msg, uint8_t *text, uint32_t *length, uint32_t *format)
{
  return get_message_data(msg, text, length, format, false);
}

int DecodeMessageCdma(const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out)
{
  // The parser's result is not checked: the record's masks decide, and a type is taken only when
  // Bearer Data and Message Identifier are both marked.
  sms_ts_cdma_msg m;
  ReadParameters(pdu, len, &m);
  int type = GetCdmaMessageType(&m);
  // Both refusals return before out is written, so a message without a type leaves the caller's
  // structure byte for byte as it was.
  if (type < 0 || out == nullptr)
    return type < 0 ? type : SMS_ERR_ENCODE;
  // Zeroing supplies the terminators DecodeAddressParameter never writes and lets get_text skip
  // the 7-bit tail clear; other message types also return with out zeroed.
  memset(out, 0, sizeof *out);
  int res;
  // A deliver keeps its address and time stamp even when its text is then refused; msg_type is
  // left as the zeroing set it.
  if (uint32_t(type) == CDMA_DELIVER) {
    GetCdmaMessageOA(&m, &out->deliver);
    GetCdmaMessageServiceCenterTimeStamp(&m, &out->deliver);
    res = get_text(&m, &out->deliver);
    if (res == 0)
      out->msg_type = SMS_MSG_DELIVER;
    return res;
  }
  if (uint32_t(type) == CDMA_SUBMIT) {
    GetCdmaMessageDA(&m, &out->submit);
    res = get_text(&m, &out->submit);
    if (res == 0)
      out->msg_type = SMS_MSG_SUBMIT;
    return res;
  }
  SMS_CDMA_LOG(VANT_LOG_WARN, "Do not support this message type %d", type);
  return SMS_ERR_UNSUPPORTED;
}

int EncodeMessageCdma(const uint8_t *text, uint32_t text_len, const char *dest, int alphabet,
                      sms_ts_raw_msg *raw)
{
  // An empty text may come with a null pointer; a null destination is encoded as an empty one.
  if ((text == nullptr && text_len > 0) || raw == nullptr)
    return SMS_ERR_ENCODE;
  sms_ts_cdma_msg m;
  sms_cdma_clear(&m, sizeof m);
  m.teleservice_id = WMT_TELESERVICE;
  m.param_mask = SMS_CDMA_PARAM_TELESERVICE;

  if (SetCdmaMessageDA(dest != nullptr ? dest : "", &m) != 0) {
    SMS_CDMA_LOG(VANT_LOG_ERR, "Could not set Destination Adress");
    return SMS_ERR_ENCODE;
  }
  m.bd_message_type = CDMA_SUBMIT;
  m.message_id = 1;
  m.header_ind = 0;

  int res = SetCdmaMessageData(text, text_len, alphabet, &m);
  if (res != 0) {
    SMS_CDMA_LOG(VANT_LOG_ERR, "Could not set data");
    return res;
  }

  // The stamp is the local wall-clock time, year cut to two digits and month made 1-based: 5 March
  // 2024 10:20:30 gives BCD 24 03 05 10 20 30.
  struct tm now = vant_sms_local_now();
  const int stamp[SMS_CDMA_TIME_SIZE] = {now.tm_year % 100, now.tm_mon + 1, now.tm_mday,
                                         now.tm_hour,       now.tm_min,     now.tm_sec};
  for (int i = 0; i < SMS_CDMA_TIME_SIZE; i++)
    m.mc_time_stamp[i] = vant_sms_int_to_bcd(unsigned(stamp[i]));
  m.bearer_mask |= SMS_CDMA_BD_MC_TIME_STAMP | SMS_CDMA_BD_PRIORITY;
  m.priority = 0;

  uint32_t len = 0;
  // WriteParameters is bounded by raw->data: 160 7-bit characters with a 12-digit destination
  // overflow it and come back as an error with raw->len untouched.
  res = WriteParameters(&m, raw->data, sizeof raw->data, &len);
  if (res != 0) {
    SMS_CDMA_LOG(VANT_LOG_ERR, "Could not Encode CDMA PDU message");
    return res;
  }
  raw->len = len;
  return 0;
}
