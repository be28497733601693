// 3GPP2 SMS transport-layer messages: the bit reader and writer, the message record with its
// bearer data, and the parameter parser and writer over it.
//
// A PDU is SMS_MSG_TYPE (one byte) followed by parameters of id, length and body; the Bearer Data
// parameter's body is a list of subparameters of the same form. Multi-bit fields are carried
// most significant bit first.
#pragma once

#include <cstdint>

enum {
  SMS_CDMA_ADDRESS_FIELDS_SIZE = 50,  // 400 bits: 100 DTMF codes or 50 characters
  SMS_CDMA_USER_DATA_SIZE = 140,      // 1120 bits: 160 7-bit, 140 8-bit or 70 UCS-2 characters
  SMS_CDMA_TIME_SIZE = 6,
};

// Presence bits of the transport-layer parameters in param_mask.
enum {
  SMS_CDMA_PARAM_TELESERVICE = 0x1,
  SMS_CDMA_PARAM_ORIG_ADDRESS = 0x2,
  SMS_CDMA_PARAM_DEST_ADDRESS = 0x4,
  SMS_CDMA_PARAM_SERVICE_CATEGORY = 0x8,
  SMS_CDMA_PARAM_ORIG_SUBADDRESS = 0x10,
  SMS_CDMA_PARAM_DEST_SUBADDRESS = 0x20,
  SMS_CDMA_PARAM_BEARER_REPLY = 0x40,
  SMS_CDMA_PARAM_BEARER_DATA = 0x80,
  SMS_CDMA_PARAM_CAUSE_CODES = 0x100,
};

// Presence bits of the bearer-data subparameters in bearer_mask: 1 << id up to id 17, then the
// two bits after it for ids 20 and 21.
enum {
  SMS_CDMA_BD_MESSAGE_ID = 0x1,
  SMS_CDMA_BD_USER_DATA = 0x2,
  SMS_CDMA_BD_USER_RESPONSE = 0x4,
  SMS_CDMA_BD_MC_TIME_STAMP = 0x8,
  SMS_CDMA_BD_VALIDITY_ABSOLUTE = 0x10,
  SMS_CDMA_BD_VALIDITY_RELATIVE = 0x20,
  SMS_CDMA_BD_DEFERRED_ABSOLUTE = 0x40,
  SMS_CDMA_BD_DEFERRED_RELATIVE = 0x80,
  SMS_CDMA_BD_PRIORITY = 0x100,
  SMS_CDMA_BD_PRIVACY = 0x200,
  SMS_CDMA_BD_REPLY_OPTION = 0x400,
  SMS_CDMA_BD_NUM_MESSAGES = 0x800,
  SMS_CDMA_BD_ALERT = 0x1000,
  SMS_CDMA_BD_LANGUAGE = 0x2000,
  SMS_CDMA_BD_CALLBACK = 0x4000,
  SMS_CDMA_BD_DISPLAY_MODE = 0x8000,
  SMS_CDMA_BD_DEPOSIT_INDEX = 0x20000,
  SMS_CDMA_BD_MSG_STATUS = 0x40000,
  SMS_CDMA_BD_TP_FAILURE = 0x80000,
};

// User-data encodings (MSG_ENCODING) the codec carries.
enum {
  SMS_CDMA_ENC_OCTET = 0,
  SMS_CDMA_ENC_IS91 = 1,  // carries MESSAGE_TYPE; not supported
  SMS_CDMA_ENC_ASCII7 = 2,
  SMS_CDMA_ENC_UNICODE = 4,
  SMS_CDMA_ENC_GSM_DCS = 10,  // carries MESSAGE_TYPE; not supported
};

// Writes fields into out[0, capacity); no byte is ever stored at or past capacity. A refused
// write sets overflow and changes nothing else.
struct sms_ts_cdma_writer {
  uint8_t *out;
  uint32_t capacity;
  uint32_t bytes;    // whole bytes written, the index of the next one
  uint32_t acc;      // pending bits in the low bits, oldest highest
  uint8_t pending;   // 0 to 7
  uint8_t overflow;  // a write was refused
};

// Reads fields from pdu[0, len); no byte at or past len is loaded. A read that would need one
// gives 0 and sets overrun.
struct sms_ts_cdma_reader {
  const uint8_t *pdu;
  uint32_t len;
  uint32_t next;    // next byte not yet loaded
  uint32_t cache;   // loaded bytes shifted in from the right
  uint8_t cached;   // unconsumed bits, the low bits of cache
  uint8_t overrun;  // a read needed a byte past len
};

struct sms_ts_cdma_address {
  uint8_t digit_mode;   // 0 4-bit DTMF codes, 1 8-bit characters
  uint8_t number_mode;  // 0 telephone number, 1 data network address
  uint32_t number_type;
  uint32_t number_plan;
  uint8_t num_fields;
  uint8_t fields[SMS_CDMA_ADDRESS_FIELDS_SIZE];  // bit string, first field highest
};

struct sms_ts_cdma_subaddress {
  uint32_t subaddr_type;
  uint8_t odd;
  uint8_t num_fields;
  uint8_t fields[SMS_CDMA_ADDRESS_FIELDS_SIZE];
};

// One transport-layer message; a field counts only when its presence bit is set.
struct sms_ts_cdma_msg {
  uint32_t sms_msg_type;  // 0 point-to-point, 1 broadcast, 2 acknowledge
  uint32_t param_mask;
  uint16_t teleservice_id;
  sms_ts_cdma_address orig_address;
  sms_ts_cdma_address dest_address;
  uint32_t service_category;
  sms_ts_cdma_subaddress orig_subaddress;
  sms_ts_cdma_subaddress dest_subaddress;
  uint8_t reply_seq;
  uint32_t bearer_mask;
  uint32_t bd_message_type;  // 1 deliver, 2 submit
  uint16_t message_id;
  uint8_t header_ind;
  uint32_t ud_encoding;
  uint8_t ud_message_type;
  uint8_t ud_num_fields;
  uint8_t ud_chars[SMS_CDMA_USER_DATA_SIZE];  // bit string, first character highest
  uint8_t user_response_code;
  uint8_t mc_time_stamp[SMS_CDMA_TIME_SIZE];  // YY MM DD hh mm ss, BCD
  uint8_t validity_absolute[SMS_CDMA_TIME_SIZE];
  uint8_t validity_relative;
  uint8_t deferred_absolute[SMS_CDMA_TIME_SIZE];
  uint8_t deferred_relative;
  uint32_t priority;
  uint32_t privacy;
  uint8_t user_ack_req;
  uint8_t dak_req;
  uint8_t read_ack_req;
  uint8_t report_req;
  uint8_t num_messages;  // BCD as received
  uint32_t alert_priority;
  sms_ts_cdma_address callback_number;
  uint32_t display_mode;
  uint16_t deposit_index;
  uint32_t status_error_class;
  uint32_t status_code;
  uint8_t tp_failure_cause;
  uint8_t cause_reply_seq;
  uint32_t cause_error_class;
  uint8_t cause_code;  // only when cause_error_class is not 0
  uint8_t language;    // Language Indicator
};

// Bit stream. n is 1 to 32 for writes and at most 32 for reads. Defined below: they run once
// per field, so the parser and writer inline them.
inline void WriteBits(sms_ts_cdma_writer *w, uint32_t value, uint32_t n);
inline void WritePadding(sms_ts_cdma_writer *w);
inline uint32_t ReadBits(sms_ts_cdma_reader *r, uint32_t n);

void WriteSubParameterTime(const uint8_t time[SMS_CDMA_TIME_SIZE], sms_ts_cdma_writer *w);
void ReadSubParameterTime(sms_ts_cdma_reader *r, uint8_t time[SMS_CDMA_TIME_SIZE]);

// Length byte and body; the caller has written the id byte. 1, or 0 when the record holds more
// fields than its buffer (the writer is then marked as overflowed).
int WriteParameterAddress(const sms_ts_cdma_address *addr, sms_ts_cdma_writer *w);
int WriteParameterSubAddress(const sms_ts_cdma_subaddress *sub, sms_ts_cdma_writer *w);

// Body only; the caller has consumed id and length. 1 when filled, 0 when the fields do not fit
// the record or the body runs past the reader's end.
int ReadParameterAddress(sms_ts_cdma_reader *r, sms_ts_cdma_address *addr);
int ReadParameterSubAddress(sms_ts_cdma_reader *r, sms_ts_cdma_subaddress *sub);

void ReadSubParameterUserData(sms_ts_cdma_reader *r, sms_ts_cdma_msg *msg);
// r spans the Bearer Data body; bearer_len is its length in bytes.
void ReadSubParameters(sms_ts_cdma_reader *r, uint32_t bearer_len, sms_ts_cdma_msg *msg);

// Zeroes msg and fills it from the PDU; always 0. Parameters that are malformed are skipped with
// their presence bit clear; input that ends early stops the parse, keeping what came before.
int ReadParameters(const uint8_t *pdu, uint32_t len, sms_ts_cdma_msg *msg);

void WriteSubParameterUserData(const sms_ts_cdma_msg *msg, sms_ts_cdma_writer *w);
// Zeroes capacity bytes of out and writes the PDU; 0, or -9 when it does not fit.
int WriteParameters(const sms_ts_cdma_msg *msg, uint8_t *out, uint32_t capacity, uint32_t *out_len);

// Slow paths of the bit stream: log, and mark the writer as overflowed.
void sms_cdma_refuse_write(sms_ts_cdma_writer *w, const char *who);
void sms_cdma_refuse_read(void);

inline uint64_t sms_cdma_low_bits(uint64_t value, uint32_t n)
{
  return n >= 64 ? value : value & ((uint64_t(1) << n) - 1);
}

inline void WriteBits(sms_ts_cdma_writer *w, uint32_t value, uint32_t n)
{
  if (n == 0 || n > 32)
    return;
  uint32_t total = w->pending + n;
  if (w->overflow)  // already refused and logged: the PDU is lost anyway
    return;
  if (w->bytes + total / 8 > w->capacity) {
    sms_cdma_refuse_write(w, "WriteBits");
    return;
  }
  // At most 7 + 32 bits are in flight, so a 64-bit accumulator holds them all.
  uint64_t acc = (uint64_t(w->acc) << n) | sms_cdma_low_bits(value, n);
  while (total >= 8) {
    total -= 8;
    w->out[w->bytes++] = uint8_t(acc >> total);
  }
  w->acc = uint32_t(sms_cdma_low_bits(acc, total));
  w->pending = uint8_t(total);
}

inline void WritePadding(sms_ts_cdma_writer *w)
{
  if (w->pending == 0 || w->overflow)
    return;
  if (w->bytes >= w->capacity) {
    sms_cdma_refuse_write(w, "WritePadding");
    return;
  }
  w->out[w->bytes++] = uint8_t(w->acc << (8 - w->pending));
  w->acc = 0;
  w->pending = 0;
}

inline uint32_t ReadBits(sms_ts_cdma_reader *r, uint32_t n)
{
  if (n > 32) {
    sms_cdma_refuse_read();
    return 0;
  }
  if (n > 16) {  // keep the cache within 32 bits: up to 7 cached plus 24 loaded
    uint32_t high = ReadBits(r, n - 16);
    return (high << 16) | ReadBits(r, 16);
  }
  if (n == 0 || r->overrun)
    return 0;
  while (r->cached < n) {
    if (r->next >= r->len) {
      r->overrun = 1;
      r->cached = 0;
      return 0;
    }
    r->cache = (r->cache << 8) | r->pdu[r->next++];
    r->cached = uint8_t(r->cached + 8);
  }
  r->cached = uint8_t(r->cached - n);
  return uint32_t(sms_cdma_low_bits(r->cache >> r->cached, n));
}
