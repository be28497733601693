/*
 * Unit tests of the 3GPP2 message layer, driving DecodeMessageCdma, EncodeMessageCdma and
 * GetCdmaMessageData through small helpers. decode copies a PDU to an exact-size buffer, build
 * writes a parameter record through WriteParameters starting from a deliver of "Hi" that each case
 * edits, and encode runs the encoder over a buffer pre-filled with 0xEE to check what lies behind
 * the PDU. Encoding reads local time, so cases that compare bytes first fix the clock with
 * sms_fixed_clock. The cases cover the worked example both ways, deliver views, refusals,
 * truncation, encoder and text-buffer limits, log lines and concurrent use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "sms_cdma_message.h"
#include "sms_cdma_test_util.h"
#include "sms_clock_test_util.h"
#include "vant_test_log.h"

namespace {

// Text and destination 123 as encoded at 10:20:30 local time on 5 March 2024.
const char EXAMPLE[] =
    "00 00 02 10 02 04 03 00 C4 8C 08 16 00 03 20 00 10 01 04 10 14 8D 20 03 06 24 03 05 10 20 30 08 01 00";

// Starts zeroed, so a refused decode, which leaves its output untouched, still shows empty address
// and time-stamp texts.
struct decoded {
  vant_sms_decoded_msg m;
  decoded() { memset(&m, 0, sizeof m); }
};

int decode(const std::vector<uint8_t> &pdu, vant_sms_decoded_msg *out)
{
  std::vector<uint8_t> copy(pdu);  // exact size: the sanitizer build sees any read past it
  // An empty PDU goes in as a null pointer with length 0.
  return DecodeMessageCdma(copy.empty() ? nullptr : copy.data(), uint32_t(copy.size()), out);
}

std::string text_of(const uint8_t *text, uint32_t len)
{
  return std::string(reinterpret_cast<const char *>(text), len);
}

// A transport-layer message written from a record that the case fills.
std::vector<uint8_t> build(const std::function<void(sms_ts_cdma_msg *)> &fill)
{
  sms_ts_cdma_msg m;
  memset(&m, 0, sizeof m);
  // Defaults each case starts from: bd_message_type 1 decodes as a deliver and ud_encoding 2 as
  // 7-bit text (format 1); there is no originating address unless a case adds one.
  m.param_mask = 0x1 | 0x80;
  m.teleservice_id = 0x1002;
  m.bearer_mask = 0x1 | 0x2;
  m.bd_message_type = 1;
  m.ud_encoding = 2;
  m.ud_num_fields = 2;
  m.ud_chars[0] = 0x91;  // "Hi" in 7-bit
  m.ud_chars[1] = 0xA4;
  fill(&m);
  uint8_t out[255];
  uint32_t len = 0;
  EXPECT_EQ(WriteParameters(&m, out, sizeof out, &len), 0);
  return std::vector<uint8_t>(out, out + len);
}

// Packs codes two per byte, high nibble first, onto the zeroed record, as EncodeAddressParameter
// does; digit_mode stays 0, which is DTMF.
void dtmf_address(sms_ts_cdma_address *a, const std::vector<uint8_t> &codes)
{
  a->num_fields = uint8_t(codes.size());
  for (size_t i = 0; i < codes.size(); i++)
    a->fields[i / 2] |= i % 2 == 0 ? uint8_t(codes[i] << 4) : codes[i];
}

void char_address(sms_ts_cdma_address *a, uint8_t number_mode, uint32_t type, const std::string &text)
{
  // digit_mode 1: each field byte is one character, read 8 bits at a time.
  a->digit_mode = 1;
  a->number_mode = number_mode;
  a->number_type = type;
  a->num_fields = uint8_t(text.size());
  memcpy(a->fields, text.data(), text.size());
}

std::vector<uint8_t> encode(const std::string &text, const char *dest, int alphabet, int expect = 0)
{
  sms_ts_raw_msg raw;
  // The 0xEE fill makes any byte behind the PDU that the encoder does not clear fail the check
  // below.
  memset(&raw, 0xEE, sizeof raw);
  int res = EncodeMessageCdma(reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size()),
                              dest, alphabet, &raw);
  EXPECT_EQ(res, expect) << dest << " / " << text.size();
  if (res != 0)
    return {};
  EXPECT_LE(raw.len, sizeof raw.data);
  for (size_t i = raw.len; i < sizeof raw.data; i++)
    EXPECT_EQ(raw.data[i], 0) << "behind the PDU at " << i;
  return std::vector<uint8_t>(raw.data, raw.data + raw.len);
}

}  // namespace

TEST(CdmaMessage, ExampleBothWays)
{
  decoded d;
  ASSERT_EQ(decode(sms_hex(EXAMPLE), &d.m), 0);
  EXPECT_EQ(d.m.msg_type, SMS_MSG_SUBMIT);
  // 0x4 is the destination-address option; format 1 is 7-bit text.
  EXPECT_EQ(d.m.submit.option, 0x4u);
  EXPECT_STREQ(d.m.submit.address_text, "123");
  EXPECT_EQ(d.m.submit.format, 1u);
  EXPECT_EQ(text_of(d.m.submit.text, d.m.submit.datalen), "Hi");

  // The wall-clock time is what goes on the wire, whatever the zone.
  for (const char *tz : {"UTC0", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0"}) {
    // The three zones give the same local fields, so each must yield the same bytes.
    sms_fixed_clock clock(tz, 2024, 3, 5, 10, 20, 30);
    EXPECT_EQ(cdma_to_hex(encode("Hi", "123", 0)), EXAMPLE) << tz;
    // What the decoder gave encodes back to the same bytes.
    std::string again = text_of(d.m.submit.text, d.m.submit.datalen);
    // The decoded text and address fed back give the same PDU, and a leading '+' changes nothing.
    EXPECT_EQ(cdma_to_hex(encode(again, d.m.submit.address_text, 0)), EXAMPLE) << tz;
    EXPECT_EQ(cdma_to_hex(encode("Hi", "+123", 0)), EXAMPLE) << tz;
  }
}

// Delivered messages from other projects' public test suites and streams derived by hand.
TEST(CdmaMessage, DecodesDeliverTextViews)
{
  struct Case {
    const char *name;
    std::vector<uint8_t> pdu;
    int result;
    uint32_t option;
    std::string address;
    const char *timestamp;
    uint32_t format;
    std::string text;
  };
  // 70 big-endian UCS2 characters from 0x0410 upward, 140 bytes.
  std::string unicode;
  for (int i = 0; i < 70; i++)
    unicode += {char(0x04), char(0x10 + i)};
  const Case cases[] = {
      {"public vector: Hello", sms_hex("00 00 02 10 02 02 05 01 C4 8D 15 9C 08 0D 00 03 1B EE F0 01 06 10 2C 8C BB 36 6F"),
       0, 0x1, "1234567", "", 1, "Hello"},
      {"public vector: time stamp and language",
       sms_hex("00 00 02 10 02 02 07 02 A1 62 51 55 A6 40 08 18 00 03 10 00 40 01 06 10 25 4C BC FA 00 "
                "03 06 03 08 20 13 43 12 0D 01 01"),
       0, 0x3, "8589455699", "3/8/20,13:43:12", 1, "Test"},
      {"no originating address", build([](sms_ts_cdma_msg *) {}), 0, 0x0, "", "", 1, "Hi"},
      {"DTMF code 0 in the third field", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         // Codes 1 and 2 decode before code 0 stops the address: the text keeps "12" but the
         // option bit stays clear.
         dtmf_address(&m->orig_address, {1, 2, 0, 4});
       }),
       0, 0x0, "12", "", 1, "Hi"},
      {"80 DTMF codes", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         // 80 characters exceed the 72 the address text can take, so none is decoded.
         dtmf_address(&m->orig_address, std::vector<uint8_t>(80, 5));
       }),
       0, 0x0, "", "", 1, "Hi"},
      {"72 DTMF codes fill the text", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         // Code 11 is '*'; 72 of them are the longest address accepted.
         dtmf_address(&m->orig_address, std::vector<uint8_t>(72, 11));
       }),
       0, 0x1, std::string(72, '*'), "", 1, "Hi"},
      // 73 would leave no terminator: refused like a longer one.
      {"73 DTMF codes", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         dtmf_address(&m->orig_address, std::vector<uint8_t>(73, 11));
       }),
       0, 0x0, "", "", 1, "Hi"},
      {"every DTMF code and the latest time stamp", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         dtmf_address(&m->orig_address, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
         m->bearer_mask |= 0x8;
         // BCD bytes 99 12 31 23 59 59 give the 17-character text, the longest two-digit stamp.
         memcpy(m->mc_time_stamp, "\x99\x12\x31\x23\x59\x59", 6);
       }),
       0, 0x3, "1234567890*#ABC", "99/12/31,23:59:59", 1, "Hi"},
      {"8-bit telephone number", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         // number_mode 0 accepts any number type, so the '+' arrives as a character.
         char_address(&m->orig_address, 0, 1, "+15551234");
       }),
       0, 0x1, "+15551234", "", 1, "Hi"},
      {"e-mail address", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         char_address(&m->orig_address, 1, 2, "a@b.example");
       }),
       0, 0x1, "a@b.example", "", 1, "Hi"},
      {"data network address of another type", build([](sms_ts_cdma_msg *m) {
         m->param_mask |= 0x2;
         // number_mode 1 with type 3 is refused before the first character, leaving the text
         // empty.
         char_address(&m->orig_address, 1, 3, "x");
       }),
       0, 0x0, "", "", 1, "Hi"},
      {"160 7-bit characters", build([](sms_ts_cdma_msg *m) {
         m->ud_num_fields = 160;
         // 160 characters of 7 bits end exactly at byte 139 of the record.
         memset(m->ud_chars, 0, sizeof m->ud_chars);  // 160 NULs
       }),
       0, 0x0, "", "", 1, std::string(160, '\0')},
      {"70 Unicode characters", build([&](sms_ts_cdma_msg *m) {
         // ud_encoding 4 is UCS2: 70 characters give 140 bytes with format 3; encoding 0 below is
         // octets, format 2.
         m->ud_encoding = 4;
         m->ud_num_fields = 70;
         memcpy(m->ud_chars, unicode.data(), 140);
       }),
       0, 0x0, "", "", 3, unicode},
      {"140 octets", build([](sms_ts_cdma_msg *m) {
         m->ud_encoding = 0;
         m->ud_num_fields = 140;
         memset(m->ud_chars, 0xC3, 140);
       }),
       0, 0x0, "", "", 2, std::string(140, char(0xC3))},
      {"user data encoding 10", sms_hex("00 08 0C 00 03 10 00 10 01 05 57 F8 08 48 00"), -6, 0x0, "", "", 0, ""},
      {"no user data", build([](sms_ts_cdma_msg *m) { m->bearer_mask = 0x1; }), -6, 0x0, "", "", 0, ""},
      {"delivery acknowledgement", build([](sms_ts_cdma_msg *m) { m->bd_message_type = 4; }), -18, 0x0, "", "", 0, ""},
  };
  // Refused cases still check the deliver view, which must stay empty, whether decoded zeroed it
  // or DecodeMessageCdma did before refusing the text.
  for (const Case &c : cases) {
    decoded d;
    EXPECT_EQ(decode(c.pdu, &d.m), c.result) << c.name;
    const vant_sms_deliver &v = d.m.deliver;
    EXPECT_EQ(v.option, c.option) << c.name;
    EXPECT_EQ(std::string(v.address_text), c.address) << c.name;
    EXPECT_STREQ(v.timestamp_text, c.timestamp) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(d.m.msg_type, SMS_MSG_DELIVER) << c.name;
      EXPECT_EQ(v.format, c.format) << c.name;
      EXPECT_EQ(text_of(v.text, v.datalen), c.text) << c.name;
    }
  }
}

TEST(CdmaMessage, RefusedMessagesLeaveTheRecordAlone)
{
  // Each of these fails inside GetCdmaMessageType, the refusal that returns before the output is
  // written.
  const std::vector<uint8_t> pdus[] = {
      {},
      sms_hex("00 00 02 10 02"),                 // no Bearer Data
      sms_hex("00 08 06 01 04 10 14 8D 20"),     // no Message Identifier
      sms_hex("00 08 05 00 04 10 00 10"),        // Message Identifier of the wrong length
  };
  for (const auto &pdu : pdus) {
    decoded d;
    // 0x6B everywhere shows any byte the decoder writes.
    memset(&d.m, 0x6B, sizeof d.m);
    EXPECT_EQ(decode(pdu, &d.m), -6) << cdma_to_hex(pdu);
    for (size_t i = 0; i < sizeof d.m; i++)
      ASSERT_EQ(reinterpret_cast<const uint8_t *>(&d.m)[i], 0x6B) << cdma_to_hex(pdu);
  }
}

// Whatever a cut PDU claims, the decode reads nothing past it and gives no text view.
TEST(CdmaMessage, TruncatedInputIsRefused)
{
  std::vector<uint8_t> full = sms_hex(
      "00 00 02 10 02 02 07 02 A1 62 51 55 A6 40 08 18 00 03 10 00 40 01 06 10 25 4C BC FA 00 "
      "03 06 03 08 20 13 43 12 0D 01 01");
  // Every proper prefix of the time-stamp vector, from 0 bytes on, must fail.
  for (size_t len = 0; len < full.size(); len++) {
    decoded d;
    int res = decode(std::vector<uint8_t>(full.begin(), full.begin() + long(len)), &d.m);
    EXPECT_NE(res, 0) << len;
  }
  // NUM_FIELDS claims more digits than the Originating Address holds: the address is cut off at
  // the PDU's end and never read from the bytes that follow in memory.
  std::vector<uint8_t> cut = sms_hex("00 08 0B 00 03 10 00 10 01 04 10 14 8D 20 02 03 05 00 12");
  decoded d;
  // The decode itself succeeds; only the address is dropped, with its option bit clear.
  EXPECT_EQ(decode(cut, &d.m), 0);
  EXPECT_EQ(d.m.deliver.option, 0u);
  EXPECT_STREQ(d.m.deliver.address_text, "");
}

TEST(CdmaMessage, EncoderLimits)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  struct Case {
    const char *name;
    std::string text;
    std::string dest;
    int alphabet;
    int result;
    size_t len;  // PDU length on success, 0 not checked
  };
  // The largest PDU: 160 7-bit characters with 11 digits fill all 176 bytes of the raw buffer, and
  // a twelfth digit overflows it in WriteParameters, giving -9 rather than the address limit's -6.
  const Case cases[] = {
      {"25 destination characters", "x", std::string(25, '9'), 0, 0, 0},
      {"26 destination characters", "x", std::string(26, '9'), 0, -6, 0},
      {"every DTMF character", "x", "1234567890*#ABC", 0, 0, 0},
      {"D has no code the decoder takes", "x", "12D", 0, -6, 0},
      {"letter outside the DTMF set", "x", "12x4", 0, -6, 0},
      {"empty destination", "x", "", 0, 0, 0},
      {"160 7-bit characters", std::string(160, 'a'), "123", 0, 0, 0},
      {"161 7-bit characters", std::string(161, 'a'), "123", 0, -9, 0},
      {"140 octets", std::string(140, '\xFE'), "123", 1, 0, 0},
      {"141 octets", std::string(141, '\xFE'), "123", 1, -9, 0},
      {"140 UCS2 bytes", std::string(140, '\x20'), "123", 2, 0, 0},
      {"141 UCS2 bytes", std::string(141, '\x20'), "123", 2, -9, 0},
      {"alphabet 3", "x", "123", 3, -6, 0},
      {"the largest PDU", std::string(160, 'a'), "12345678901", 0, 0, 176},
      {"one digit more", std::string(160, 'a'), "123456789012", 0, -9, 0},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> pdu = encode(c.text, c.dest.c_str(), c.alphabet, c.result);
    if (c.result != 0)
      continue;
    if (c.len) {
      EXPECT_EQ(pdu.size(), c.len) << c.name;
    }
    // Everything encoded decodes to the same text view.
    decoded d;
    // Every accepted case must decode back to its own destination and text, with format equal to
    // alphabet + 1.
    ASSERT_EQ(decode(pdu, &d.m), 0) << c.name;
    EXPECT_EQ(d.m.submit.option, 0x4u) << c.name;
    EXPECT_EQ(d.m.submit.address_text, c.dest) << c.name;
    EXPECT_EQ(d.m.submit.format, uint32_t(c.alphabet + 1)) << c.name;
    EXPECT_EQ(text_of(d.m.submit.text, d.m.submit.datalen), c.text) << c.name;
  }

  sms_ts_cdma_msg m;
  // Five UCS2 bytes give two characters: the odd last byte is not counted.
  std::vector<uint8_t> odd = encode("\x01\x02\x03\x04\x05", "1", 2);
  ReadParameters(odd.data(), uint32_t(odd.size()), &m);
  EXPECT_EQ(m.ud_num_fields, 2);  // pairs of bytes, rounded down
}

// Records the parser never produces still stay inside the text buffer.
TEST(CdmaMessage, UserDataLimitsOfTheTextView)
{
  // Records filled by hand go to GetCdmaMessageData directly: encoding 2 is 7-bit, 0 octets, 4
  // UCS2, and 3 and 10 are refused. The maxima accepted are 161 7-bit characters, 160 octets and
  // 80 UCS2 characters (160 bytes).
  struct Case {
    uint32_t encoding, fields;
    int result;
    uint32_t length, format;
  } cases[] = {
      {2, 161, 0, 161, 1}, {2, 162, -9, 0, 0}, {0, 160, 0, 160, 2}, {0, 161, -9, 0, 0},
      {4, 80, 0, 160, 3},  {4, 81, -9, 0, 0},  {3, 1, -6, 0, 0},    {10, 1, -6, 0, 0},
  };
  for (const Case &c : cases) {
    sms_ts_cdma_msg m;
    memset(&m, 0, sizeof m);
    m.param_mask = 0x80;
    m.bearer_mask = 0x2;
    m.ud_encoding = c.encoding;
    m.ud_num_fields = uint8_t(c.fields);
    // 0xFF makes every byte inside the record nonzero, so a zero at the end of a long text can
    // only come from past the record.
    memset(m.ud_chars, 0xFF, sizeof m.ud_chars);
    uint8_t text[SMS_MSG_TEXT_SIZE + 8];
    // Guard bytes past SMS_MSG_TEXT_SIZE must keep 0xAA.
    memset(text, 0xAA, sizeof text);
    uint32_t length = 0, format = 0;
    EXPECT_EQ(GetCdmaMessageData(&m, text, &length, &format), c.result) << c.encoding << "/" << c.fields;
    // Failing cases leave length and format at the 0 they started with.
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(format, c.format);
    for (size_t i = SMS_MSG_TEXT_SIZE; i < sizeof text; i++)
      EXPECT_EQ(text[i], 0xAA) << "written past the text at " << i;
    if (c.result == 0 && c.length > 140) {
      EXPECT_EQ(text[c.length - 1], 0) << "fields past the record read as 0";
    }
  }
}

// Each failure is logged under the operation that meets it, at its level, and followed by a
// line of its own holding "\r\n".
TEST(CdmaMessage, LogsUnderTheOperationsNames)
{
  // vant_test_log captures the lines that expect_logged checks below, in order.
  vant_test_log log;
  decoded d;
  sms_ts_raw_msg raw;
  decode(build([](sms_ts_cdma_msg *m) {
           m->param_mask |= 0x2;
           dtmf_address(&m->orig_address, std::vector<uint8_t>(80, 5));
         }),
         &d.m);
  decode(build([](sms_ts_cdma_msg *m) { m->bd_message_type = 4; }), &d.m);
  // A teleservice parameter of length 3 is refused by the parser, which then finds no message
  // identifier: two lines.
  decode(sms_hex("00 00 03 10 02 FF 08 00"), &d.m);
  std::string text(160, 'a');
  // A twelfth digit overflows the 176-byte PDU, and 'D' is refused in the destination.
  EncodeMessageCdma(reinterpret_cast<const uint8_t *>(text.data()), 160, "123456789012", 0, &raw);
  EncodeMessageCdma(reinterpret_cast<const uint8_t *>(text.data()), 1, "12D", 0, &raw);
  expect_logged(log, {
      {"DecodeAddressParameter(): Buffer overflow will occur (80>72)", VANT_LOG_WARN},
      {"DecodeMessageCdma(): Do not support this message type 4", VANT_LOG_WARN},
      {"ReadParameters(): 0: SMS message parameter length should be 2", VANT_LOG_ERR},
      {"GetCdmaMessageType(): No message identifier in the message", VANT_LOG_DEBUG},
      {"(): Internal buffer overflow [176]", VANT_LOG_ERR},  // WriteBits or WritePadding
      {"EncodeMessageCdma(): Could not Encode CDMA PDU message", VANT_LOG_ERR},
      {"SetCdmaMessageDA(): No destination address set in the message", VANT_LOG_INFO},
      {"EncodeMessageCdma(): Could not set Destination Adress", VANT_LOG_ERR},
  });
}

// Calls on several threads at once keep to their own records.
TEST(CdmaMessage, ThreadsDoNotShareState)
{
  // All threads share the fixed clock; each uses its own text length (20, 50, 80 or 110) and
  // destination, so that crossed results show as mismatches.
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t, &mismatches] {
      std::string text(size_t(20 + 30 * t), char('a' + t));
      std::string dest(size_t(3 + t), char('1' + t));
      for (int i = 0; i < 500; i++) {
        sms_ts_raw_msg raw;
        vant_sms_decoded_msg out;
        // A failed encode, a failed decode or a differing text or address counts once per round.
        if (EncodeMessageCdma(reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size()),
                              dest.c_str(), 0, &raw) != 0 ||
            DecodeMessageCdma(raw.data, raw.len, &out) != 0 ||
            text_of(out.submit.text, out.submit.datalen) != text || dest != out.submit.address_text)
          mismatches++;
      }
    });
  }
  for (auto &th : threads)
    th.join();
  EXPECT_EQ(mismatches.load(), 0);
}
