/*
 * Exercises the CDMA bit reader and writer and the parameter reader and writer. Most checks build
 * an sms_ts_cdma_msg, write it with WriteParameters and parse the bytes back with ReadParameters.
 * The helpers in the anonymous namespace fill address and user data buffers through WriteBits, so
 * the bytes match what the parser rebuilds. parse and write wrap the two entry points with checks
 * on return codes and output lengths. Records are compared whole with memcmp, so the fills take
 * care to leave zero whatever the parser would not set, such as the number plan of a data network
 * address.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sms_cdma_test_util.h"
#include "sms_ts_cdma.h"

namespace {

// Records are compared byte for byte, so they are filled in place on zeroed memory.
struct record {
  sms_ts_cdma_msg m;
  record() { memset(&m, 0, sizeof m); }
};

// Fills m with 0x5C first, so any byte that ReadParameters fails to clear shows up in a later
// memcmp against a zeroed record. ReadParameters must return 0 whatever the input, and an empty
// PDU is passed as a null pointer.
void parse(const std::vector<uint8_t> &pdu, sms_ts_cdma_msg *m)
{
  memset(m, 0x5C, sizeof *m);  // whatever was there before
  // An exact-size heap copy: the sanitizer build catches any read past the end.
  std::vector<uint8_t> copy(pdu);
  EXPECT_EQ(ReadParameters(copy.empty() ? nullptr : copy.data(), uint32_t(copy.size()), m), 0);
}

// Writes m into capacity bytes prefilled with 0xEE and checks the return code against expect: 0,
// or -9 where the record does not fit. len starts at 0xFFFF, so a writer that never sets it fails
// the capacity check.
std::vector<uint8_t> write(const sms_ts_cdma_msg &m, uint32_t capacity = 255, int expect = 0)
{
  std::vector<uint8_t> out(capacity, 0xEE);
  uint32_t len = 0xFFFF;
  EXPECT_EQ(WriteParameters(&m, out.data(), capacity, &len), expect);
  EXPECT_LE(len, capacity);
  out.resize(len);
  return out;
}

// Packs field values of the given width into a record bit string, first field highest.
void pack(uint8_t *buf, uint32_t size, const std::vector<uint32_t> &values, uint32_t width)
{
  sms_ts_cdma_writer w = {buf, size, 0, 0, 0, 0};
  for (uint32_t v : values)
    WriteBits(&w, v, width);
  // WritePadding flushes the last partial byte, so values 1, 2, 3 at width 4 become 0x12 0x30.
  WritePadding(&w);
}

// Leaves digit_mode as it is, zero in a fresh record, so the codes go in as 4-bit DTMF digits.
void dtmf(sms_ts_cdma_address *a, const std::vector<uint32_t> &codes)
{
  a->num_fields = uint8_t(codes.size());
  pack(a->fields, sizeof a->fields, codes, 4);
}

// number_plan is set only for number_mode 0 because the parser reads a plan only then. For a data
// network address a nonzero plan would not survive the round trip and memcmp would fail. The text
// is copied raw, one 8-bit field per character, with no terminator.
void chars(sms_ts_cdma_address *a, uint8_t number_mode, uint32_t type, uint32_t plan, const std::string &text)
{
  a->digit_mode = 1;
  a->number_mode = number_mode;
  a->number_type = type;
  a->number_plan = number_mode == 0 ? plan : 0;
  a->num_fields = uint8_t(text.size());
  memcpy(a->fields, text.data(), text.size());
}

// Sets the user data presence bit 0x2 and packs at the width of the encoding: 7 bits for 2, 16 for
// 4, 8 for anything else. Values are expected to fit that width, which series with a modulo of 128
// or 0x10000 ensures.
void user_data(sms_ts_cdma_msg *m, uint32_t encoding, const std::vector<uint32_t> &values)
{
  m->bearer_mask |= 0x2;
  m->ud_encoding = encoding;
  m->ud_num_fields = uint8_t(values.size());
  pack(m->ud_chars, sizeof m->ud_chars, values, encoding == 2 ? 7 : encoding == 4 ? 16 : 8);
}

// Example: series(5, 14, 16) gives 14, 15, 0, 1, 2, which keeps DTMF codes within 4 bits.
std::vector<uint32_t> series(uint32_t count, uint32_t first, uint32_t modulo)
{
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < count; i++)
    v.push_back((first + i) % modulo);
  return v;
}

}  // namespace

// Writes 32 fields of widths 1 to 32 back to back, each value 0x9E3779B9 times n cut to n bits,
// then reads them back. The widths add up to 528 bits, exactly 66 bytes, so padding adds nothing
// and the final 8-bit read has no byte to take.
TEST(CdmaBits, FieldsOfEveryWidthComeBackInOrder)
{
  uint8_t buf[80] = {};
  sms_ts_cdma_writer w = {buf, sizeof buf, 0, 0, 0, 0};
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  for (uint32_t n = 1; n <= 32; n++)
    fields.push_back({n, uint32_t(0x9E3779B9u * n) & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1)});
  for (auto &f : fields)
    WriteBits(&w, f.second, f.first);
  WritePadding(&w);
  EXPECT_EQ(w.bytes, (528u + 7) / 8);  // 1 + 2 + ... + 32 bits
  EXPECT_EQ(w.overflow, 0);

  sms_ts_cdma_reader r = {buf, w.bytes, 0, 0, 0, 0};
  for (auto &f : fields)
    EXPECT_EQ(ReadBits(&r, f.first), f.second) << f.first << " bits";
  EXPECT_EQ(r.overrun, 0);
  EXPECT_EQ(ReadBits(&r, 33), 0u);  // refused, consumes nothing
  EXPECT_EQ(ReadBits(&r, 8), 0u);   // past the end
  EXPECT_EQ(r.overrun, 1);
}

// The capacity is 2 of the 3 bytes, so the third byte (0xAA) shows whether the writer ever stores
// past its limit. The bits 101 and 13 ones make 0xBF 0xFF. The 17th bit waits in the cache until
// WritePadding finds no byte for it and sets overflow instead.
TEST(CdmaBits, WriterNeverPassesItsCapacity)
{
  uint8_t buf[3] = {0xAA, 0xAA, 0xAA};
  sms_ts_cdma_writer w = {buf, 2, 0, 0, 0, 0};
  WriteBits(&w, 0x5, 3);
  WriteBits(&w, 0x1FFF, 13);  // exactly two bytes
  EXPECT_EQ(w.overflow, 0);
  WriteBits(&w, 1, 1);  // pending bit fits in no byte yet
  WritePadding(&w);     // but there is no byte left for it
  EXPECT_EQ(w.overflow, 1);
  EXPECT_EQ(cdma_to_hex(buf, 3), "BF FF AA");
}

// The bodies of the wire format's worked examples, and the smallest PDU.
TEST(CdmaParameters, WritesKnownBodies)
{
  record a;
  a.m.param_mask = 0x1;
  a.m.teleservice_id = 0x1002;
  // Message type 0, parameter 0, length 2, then the 16-bit id 0x1002. These 5 bytes do not fit in
  // a capacity of 4, hence -9.
  EXPECT_EQ(cdma_to_hex(write(a.m)), "00 00 02 10 02");
  write(a.m, 4, -9);

  record b;
  b.m.param_mask = 0x4;
  dtmf(&b.m.dest_address, {1, 2, 3});
  // Address body: DIGIT_MODE 0 and NUMBER_MODE 0 in 2 bits, NUM_FIELDS 3 in 8, then digits 1, 2, 3
  // in 4 bits each. That is 22 bits, padded to 3 bytes: 00 C4 8C.
  EXPECT_EQ(cdma_to_hex(write(b.m)), "00 04 03 00 C4 8C");

  record c;
  c.m.param_mask = 0x80;
  c.m.bearer_mask = 0x1;
  c.m.bd_message_type = 2;
  c.m.message_id = 1;
  user_data(&c.m, 2, {'H', 'i'});
  // Bearer Data of 11 bytes. Subparameter 0 holds type 2 in 4 bits, message id 1 in 16 and header
  // bit 0, padded to 20 00 10. Subparameter 1 holds encoding 2 in 5 bits, count 2 in 8, and 'H'
  // and 'i' in 7 bits each: 27 bits, padded to 10 14 8D 20.
  EXPECT_EQ(cdma_to_hex(write(c.m)), "00 08 0B 00 03 20 00 10 01 04 10 14 8D 20");
}

// Every supported parameter and subparameter survives a write and a read unchanged.
TEST(CdmaParameters, RoundTrip)
{
  struct Case {
    const char *name;
    std::function<void(sms_ts_cdma_msg *)> fill;
  };
  const Case cases[] = {
      {"teleservice and category", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x1 | 0x8;
         m->teleservice_id = 0xFEDC;
         m->service_category = 0x8001;
       }},
      {"DTMF addresses", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x2 | 0x4;
         // 100 DTMF digits, the most an address holds, cycling through 1 to 15 and then 0.
         dtmf(&m->orig_address, series(100, 1, 16));
         dtmf(&m->dest_address, {10, 11, 12, 15, 1});
       }},
      {"8-bit address with number plan", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x2;
         chars(&m->orig_address, 0, 1, 9, "+4915112345678");
       }},
      {"data network addresses", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x2 | 0x4;
         chars(&m->orig_address, 1, 2, 0, "someone@example.org");
         // 50 octets, the most an 8-bit address holds.
         chars(&m->dest_address, 1, 1, 0, std::string(50, 'x'));
       }},
      {"subaddresses", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x10 | 0x20;
         m->orig_subaddress.subaddr_type = 5;
         m->orig_subaddress.odd = 1;
         m->orig_subaddress.num_fields = 3;
         memcpy(m->orig_subaddress.fields, "\x11\x22\x33", 3);
         m->dest_subaddress.num_fields = 50;
         memset(m->dest_subaddress.fields, 0xA5, 50);
       }},
      {"reply option and cause codes without a code", [](sms_ts_cdma_msg *m) {
         // cause_error_class stays 0, so no CAUSE_CODE byte is written and cause_code must read
         // back as 0.
         m->param_mask = 0x40 | 0x100;
         m->reply_seq = 63;
         m->cause_reply_seq = 17;
       }},
      {"cause codes with a code", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x100;
         m->cause_reply_seq = 1;
         m->cause_error_class = 3;
         m->cause_code = 0x6A;
       }},
      {"octet user data", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x80;
         // 140 octets running 200 to 255 and then 0 to 83, the full user data buffer.
         user_data(m, 0, series(140, 200, 256));
       }},
      {"7-bit user data", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x80;
         // 160 seven-bit characters: 32 to 127, then 0 to 63.
         user_data(m, 2, series(160, 32, 128));
       }},
      {"Unicode user data", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x80;
         // 70 sixteen-bit units: 0xFFF0 to 0xFFFF, then 0 to 0x35.
         user_data(m, 4, series(70, 0xFFF0, 0x10000));
       }},
      {"every fixed subparameter", [](sms_ts_cdma_msg *m) {
         m->sms_msg_type = 2;
         m->param_mask = 0x80;
         // Bits for subparameters 0, 2 to 13, 15, 17, 20 and 21. Ids 20 and 21 sit at bits 18 and
         // 19 (0x40000, 0x80000). 0x2, 0x4000 and 0x10000 are left clear.
         m->bearer_mask = 0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 |
                          0x1000 | 0x2000 | 0x8000 | 0x20000 | 0x40000 | 0x80000;
         m->bd_message_type = 15;
         m->message_id = 0xBEEF;
         m->header_ind = 1;
         m->user_response_code = 0x81;
         memcpy(m->mc_time_stamp, "\x24\x03\x05\x10\x20\x30", 6);
         memcpy(m->validity_absolute, "\x99\x12\x31\x23\x59\x59", 6);
         m->validity_relative = 0xC4;
         memcpy(m->deferred_absolute, "\x00\x01\x01\x00\x00\x01", 6);
         m->deferred_relative = 7;
         m->priority = 3;
         m->privacy = 2;
         // dak_req and report_req stay 0, although subparameter 10 carries all four bits.
         m->user_ack_req = 1;
         m->read_ack_req = 1;
         m->num_messages = 0x42;
         m->alert_priority = 1;
         m->language = 0x07;
         m->display_mode = 2;
         m->deposit_index = 0x1234;
         m->status_error_class = 3;
         m->status_code = 0x2F;
         m->tp_failure_cause = 0xD0;
       }},
      {"call-back number", [](sms_ts_cdma_msg *m) {
         m->param_mask = 0x80;
         m->bearer_mask = 0x4000;
         chars(&m->callback_number, 0, 4, 1, "8005551212");
       }},
  };
  for (const Case &c : cases) {
    record in, out;
    c.fill(&in.m);
    std::vector<uint8_t> pdu = write(in.m);
    parse(pdu, &out.m);
    // The masks are checked first, so a failure names the dropped parameter. The memcmp of the
    // whole record then also catches stale or stray bytes in the field buffers.
    EXPECT_EQ(out.m.param_mask, in.m.param_mask) << c.name;
    EXPECT_EQ(out.m.bearer_mask, in.m.bearer_mask) << c.name;
    EXPECT_EQ(memcmp(&in.m, &out.m, sizeof in.m), 0) << c.name << ": " << cdma_to_hex(pdu);
  }
}

TEST(CdmaParameters, WriterLeavesOutWhatItCannotCarry)
{
  record r;
  sms_ts_cdma_msg &m = r.m;
  m.param_mask = 0x80;
  m.bearer_mask = 0x2 | 0x100;
  m.ud_encoding = 10;  // not carried: the whole subparameter is left out
  m.ud_num_fields = 3;
  m.priority = 1;
  // Only priority remains: Bearer Data of 3 bytes holding subparameter 8 with length 1 and value 1
  // in its top 2 bits (0x40).
  EXPECT_EQ(cdma_to_hex(write(m)), "00 08 03 08 01 40");

  m.ud_encoding = 0;
  m.ud_num_fields = 141;  // more than the record holds
  write(m, 255, -9);

  m.param_mask = 0x4;
  m.dest_address.digit_mode = 1;
  // 51 octets in an 8-bit address is one more than the fields buffer holds, so the write gives -9.
  m.dest_address.num_fields = 51;
  write(m, 255, -9);
}

TEST(CdmaParameters, ReadsOddInputAsDocumented)
{
  record zero, got;
  // An empty PDU clears the whole record, overwriting the 0x5C fill. A single byte then sets only
  // the message type.
  parse({}, &got.m);
  EXPECT_EQ(memcmp(&got.m, &zero.m, sizeof zero.m), 0);
  parse({1}, &got.m);
  EXPECT_EQ(got.m.sms_msg_type, 1u);
  zero.m.sms_msg_type = 1;
  EXPECT_EQ(memcmp(&got.m, &zero.m, sizeof zero.m), 0);

  struct Case {
    const char *name, *pdu;
    uint32_t param_mask, bearer_mask;
    std::function<void(const sms_ts_cdma_msg &)> check;
  };
  const Case cases[] = {
      // A wrong length is skipped; the next parameter starts where the length byte says.
      {"teleservice of 3 bytes", "00 00 03 10 02 FF 01 02 12 34", 0x8, 0,
       [](const sms_ts_cdma_msg &m) {
         // Length 3 is refused for the teleservice, so the parser skips to byte 6 and reads the
         // service category 0x1234 there.
         EXPECT_EQ(m.teleservice_id, 0);
         EXPECT_EQ(m.service_category, 0x1234u);
       }},
      {"bearer reply of 2 bytes", "00 06 02 FC 00 00 02 10 02", 0x1, 0, nullptr},
      {"unknown parameter id", "00 09 01 FF 00 02 10 02", 0x1, 0, nullptr},
      {"empty bearer data", "00 08 00", 0x80, 0, nullptr},
      {"cause class 0 takes one byte", "00 07 01 44 00 02 10 02", 0x101, 0,
       [](const sms_ts_cdma_msg &m) {
         // 0x44 is 010001 00: reply sequence 17 and error class 0. No code byte follows, so the
         // 1-byte length suffices.
         EXPECT_EQ(m.cause_reply_seq, 17);
         EXPECT_EQ(m.cause_code, 0);
       }},
      {"cause class 2 takes two", "00 07 02 46 21", 0x100, 0,
       [](const sms_ts_cdma_msg &m) {
         // 0x46 gives sequence 17 and class 2, so 0x21 is read as the code.
         EXPECT_EQ(m.cause_error_class, 2u);
         EXPECT_EQ(m.cause_code, 0x21);
       }},
      {"8-bit address with plan", "00 02 04 89 00 DA 80", 0x2, 0,
       [](const sms_ts_cdma_msg &m) {
         // 89 00 DA 80 splits as DIGIT_MODE 1, NUMBER_MODE 0, TYPE 001, PLAN 0010, NUM_FIELDS
         // 00000001 and the field 10110101.
         EXPECT_EQ(m.orig_address.number_type, 1u);
         EXPECT_EQ(m.orig_address.number_plan, 2u);
         EXPECT_EQ(m.orig_address.num_fields, 1);
         EXPECT_EQ(m.orig_address.fields[0], 0xB5);
       }},
      {"data network address has no plan", "00 02 03 D0 0A 08", 0x2, 0,
       [](const sms_ts_cdma_msg &m) {
         // 0xD0 gives DIGIT_MODE 1, NUMBER_MODE 1 and TYPE 010. With no plan, NUM_FIELDS starts at
         // bit 5 and is 1, and 0x41 follows it.
         EXPECT_EQ(m.orig_address.number_type, 2u);
         EXPECT_EQ(m.orig_address.number_plan, 0u);
         EXPECT_EQ(m.orig_address.fields[0], 'A');
       }},
      {"wrong subparameter length", "00 08 07 08 02 40 00 0C 01 55", 0x80, 0x1000, nullptr},
      {"subparameter 16 skipped", "00 08 06 10 01 00 0D 01 09", 0x80, 0x2000,
       [](const sms_ts_cdma_msg &m) { EXPECT_EQ(m.language, 9); }},
      {"encoding 10 consumes its message type", "00 08 08 01 03 57 F8 08 0D 01 09", 0x80, 0x2000,
       [](const sms_ts_cdma_msg &m) {
         // 57 F8 08 splits as encoding 01010 (10), message type 0xFF and NUM_FIELDS 1. Encoding 10
         // has no width, so no user data bit is set, yet the language subparameter behind it is
         // still read.
         EXPECT_EQ(m.ud_encoding, 10u);
         EXPECT_EQ(m.ud_message_type, 0xFF);
       }},
  };
  for (const Case &c : cases) {
    // got is reused across cases. parse refills it with 0x5C and ReadParameters clears it, so
    // nothing carries over from the previous case.
    parse(sms_hex(c.pdu), &got.m);
    const sms_ts_cdma_msg &m = got.m;
    EXPECT_EQ(m.param_mask, c.param_mask) << c.name;
    EXPECT_EQ(m.bearer_mask, c.bearer_mask) << c.name;
    if (c.check)
      c.check(m);
  }
}

// Limits of the record's buffers: the largest counts are taken, one more is refused.
TEST(CdmaParameters, BufferLimits)
{
  struct Case {
    uint32_t digit_mode, count;
    bool taken;
  } addresses[] = {{0, 100, true}, {0, 101, false}, {1, 50, true}, {1, 51, false}};
  for (const Case &c : addresses) {
    uint32_t width = c.digit_mode ? 8 : 4;
    // The body is 2 header bytes plus the digits rounded up to whole bytes, filled with 0x11.
    std::vector<uint8_t> body(2 + (c.count * width + 7) / 8, 0x11);
    if (c.digit_mode) {
      // DIGIT_MODE 1, NUMBER_MODE 0, TYPE 0, PLAN 0, then NUM_FIELDS straddling two bytes.
      body[0] = 0x80;
      body[1] = uint8_t(c.count >> 1);
      // The inserted byte carries the last bit of NUM_FIELDS and moves the fields to start at bit
      // 17. For example, 51 gives 0x19 then 0x80.
      body.insert(body.begin() + 2, uint8_t(c.count << 7));
    } else {
      // For DTMF, NUM_FIELDS takes the low 6 bits of byte 0 and the top 2 of byte 1. For 100 that
      // is 0x19 and 0x00.
      body[0] = uint8_t(c.count >> 2);
      body[1] = uint8_t(c.count << 6);
    }
    std::vector<uint8_t> pdu = {0, 4, uint8_t(body.size())};
    pdu.insert(pdu.end(), body.begin(), body.end());
    record r;
    parse(pdu, &r.m);
    const sms_ts_cdma_msg &m = r.m;
    EXPECT_EQ(m.param_mask == 0x4, c.taken) << c.digit_mode << "/" << c.count;
    // NUM_FIELDS is kept even when the count is refused, so only the presence bit tells the two
    // cases apart.
    EXPECT_EQ(m.dest_address.num_fields, c.count);
  }

  struct Ud {
    uint32_t encoding, count;
    bool taken;
  } uds[] = {{2, 160, true}, {2, 161, false}, {4, 70, true}, {4, 71, false}, {0, 140, true}, {0, 141, false}};
  for (const Ud &c : uds) {
    uint32_t width = c.encoding == 2 ? 7 : c.encoding == 4 ? 16 : 8;
    // The encoding takes the top 5 bits of byte 0, and NUM_FIELDS takes its low 3 plus the top 5
    // of byte 1. For encoding 2 and a count of 160 that is 0x15 and 0x00.
    std::vector<uint8_t> body = {uint8_t(c.encoding << 3 | c.count >> 5), uint8_t(c.count << 3)};
    // The body covers the 13 header bits and all fields, plus a spare byte, so a refusal comes
    // from the buffer limit and never from a short body.
    body.resize(2 + (c.count * width + 7) / 8 + 1, 0x5A);
    // Bearer Data of body+2 bytes holding a single subparameter, id 1, whose length is the body
    // size.
    std::vector<uint8_t> pdu = {0, 8, uint8_t(body.size() + 2), 1, uint8_t(body.size())};
    pdu.insert(pdu.end(), body.begin(), body.end());
    record r;
    parse(pdu, &r.m);
    EXPECT_EQ((r.m.bearer_mask & 0x2) != 0, c.taken) << c.encoding << "/" << c.count;
  }
}

// Whatever the lengths claim, nothing past the given length or the Bearer Data is read, and what
// came before stays.
TEST(CdmaParameters, TruncatedInputKeepsWhatCameBefore)
{
  record r;
  sms_ts_cdma_msg &full = r.m;
  full.param_mask = 0x1 | 0x4 | 0x80;
  full.teleservice_id = 0x1002;
  dtmf(&full.dest_address, series(11, 1, 10));
  full.bearer_mask = 0x1 | 0x2 | 0x8;
  full.bd_message_type = 1;
  user_data(&full, 2, series(40, 65, 26));
  std::vector<uint8_t> pdu = write(full);
  record got;
  sms_ts_cdma_msg &m = got.m;
  // Parses every prefix of a valid PDU, from empty to complete. The teleservice needs the first 5
  // bytes. No prefix may add a parameter the full PDU lacks, and Bearer Data must be absent from
  // every shorter prefix.
  for (size_t len = 0; len <= pdu.size(); len++) {
    std::vector<uint8_t> cut(pdu.begin(), pdu.begin() + long(len));
    parse(cut, &m);
    if (len >= 5) {
      EXPECT_EQ(m.teleservice_id, 0x1002) << len;
    }
    EXPECT_EQ(m.param_mask & ~full.param_mask, 0u) << len;
    if (len < pdu.size()) {
      EXPECT_EQ(m.param_mask & 0x80, 0u) << len;  // the Bearer Data length runs past the end
    }
  }

  struct Case {
    const char *name, *pdu;
    uint32_t param_mask, bearer_mask;
  } cases[] = {
      // NUM_FIELDS asks for more digits than the PDU holds.
      {"address past the end", "00 00 02 10 02 04 02 03 00", 0x1, 0},
      // The subparameter's length runs past its Bearer Data, though the PDU goes on.
      {"subparameter past the bearer data", "00 08 08 00 03 20 00 10 0E 03 00 40 80", 0x80, 0x1},
      // User data whose NUM_FIELDS needs bytes past the Bearer Data.
      {"user data past the bearer data", "00 08 04 01 02 10 F0 0D 01 01", 0x80, 0},
      {"cause code past the end", "00 00 02 10 02 07 01 46", 0x1, 0},
  };
  // In these cases the address 03 00 asks for 12 digits past the PDU end. Subparameter 0E claims 3
  // bytes where 1 is left in the Bearer Data. The user data 10 F0 asks for 30 seven-bit
  // characters. Cause class 2 needs a code byte the PDU lacks.
  for (const Case &c : cases) {
    parse(sms_hex(c.pdu), &m);
    EXPECT_EQ(m.param_mask, c.param_mask) << c.name;
    EXPECT_EQ(m.bearer_mask, c.bearer_mask) << c.name;
  }

  // A length shorter than the buffer: the bytes behind it are not looked at.
  std::vector<uint8_t> longer = sms_hex("00 00 02 10 02 01 02 12 34");
  ReadParameters(longer.data(), 5, &m);
  EXPECT_EQ(m.param_mask, 0x1u);
}
