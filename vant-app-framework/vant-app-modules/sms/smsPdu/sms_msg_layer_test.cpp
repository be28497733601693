/*
 * Tests the 3GPP (GSM) layer of the SMS codec through thin helpers. gsm() runs EncodeMessageGsm
 * and returns either the PDU as spaced hex or the result code as a decimal string. gsm_decode()
 * gives DecodeMessageGsm an exact-size copy of the input. Further tests cover the protocol
 * switches smsPdu_Decode and smsPdu_Encode, the summary decoder SMS_Decode, the user-data length
 * helpers and the logged messages. Any test whose PDU holds a validity period first builds an
 * sms_fixed_clock, because the encoder derives that period from the local clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sms_cdma_test_util.h"
#include "sms_clock_test_util.h"
#include "vant_sms_codec.h"

namespace {

// All zero, so is_concat is 0 and the message goes out without a concatenation header; decoding
// such a PDU gives num_headers 0.
const sms_ts_concat_info SINGLE = {0, 0, 0, 0};

// The record is zeroed first, so the fields that a failed or partial decode leaves alone compare
// as 0 or as an empty string in the expectations.
struct decoded {
  vant_sms_decoded_msg m;
  decoded() { memset(&m, 0, sizeof m); }
};

const uint8_t *bytes(const std::string &s)
{
  return reinterpret_cast<const uint8_t *>(s.data());
}

// The decoded text is not NUL-terminated and may hold zero bytes, as UCS2 does, so the length
// comes from datalen and not from strlen.
std::string text_of(const uint8_t *text, uint32_t len)
{
  return std::string(reinterpret_cast<const char *>(text), len);
}

// Encodes and gives the PDU as hex, or the result code when it fails; raw is checked for writes
// past the PDU.
std::string gsm(const std::string &text, const char *dest, int alphabet, int kind,
                const char *sc = "", sms_ts_concat_info concat = SINGLE)
{
  sms_ts_raw_msg raw;
  // With the 0xEE fill, any byte inside raw.len that the encoder fails to write shows up as EE in
  // the returned hex.
  memset(&raw, 0xEE, sizeof raw);
  int res = EncodeMessageGsm(bytes(text), uint32_t(text.size()), dest, alphabet, kind, sc, &raw, concat);
  // A failure gives the code as text, for example "-9"; EncoderLimits compares this form exactly
  // whenever its expected result starts with '-'.
  if (res != 0)
    return std::to_string(res);
  // raw.len must stay within the data array, because cdma_to_hex reads raw.len bytes from it.
  EXPECT_LE(raw.len, sizeof raw.data);
  return cdma_to_hex(raw.data, raw.len);
}

int gsm_decode(const std::vector<uint8_t> &pdu, vant_sms_decoded_msg *out)
{
  std::vector<uint8_t> copy(pdu);  // exact size: the sanitizer build sees any read past it
  // An empty input reaches the decoder as a null pointer with length 0; the cut loop expects -23
  // for that case as well.
  return DecodeMessageGsm(copy.empty() ? nullptr : copy.data(), uint32_t(copy.size()), out);
}

// GSM 7-bit packing of septet values, for building inputs.
std::vector<uint8_t> pack7(const std::string &septets)
{
  // Allocates ceil(7n/8) octets: 2 septets need 2, 7 septets need 7, and 8 septets fill exactly 7.
  std::vector<uint8_t> out((septets.size() * 7 + 7) / 8, 0);
  for (size_t i = 0; i < septets.size(); i++) {
    size_t bit = 7 * i;
    // Septet i starts at bit 7i. Its low bits land in octet bit/8, and the uint8_t cast drops
    // whatever spills past that octet. For "Hi", 0x48 goes to bit 0 and 0x69 to bit 7, so octet 0
    // becomes 0x48|0x80 = C8.
    out[bit / 8] |= uint8_t(septets[i] << (bit % 8));
    // At bit offset 0 or 1 the seven bits fit in one octet. At offset 2 or more the high bits
    // continue in the next octet, so 0x69 at offset 7 adds 0x69>>1 = 0x34, which gives C8 34.
    if (bit % 8 > 1)
      out[bit / 8 + 1] |= uint8_t(septets[i] >> (8 - bit % 8));
  }
  return out;
}

// TP-UDL 05 followed by the five septets of "hello" packed into five octets (35 bits).
const char HELLO_UD[] = "05 E8 32 9B FD 06";

}  // namespace

TEST(GsmLayer, EncodesSubmitAndDeliver)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  // Kind 1 builds a SUBMIT (first octet 19) that carries the seven-octet validity period from the
  // clock. Kind 0 builds a DELIVER (first octet 00) whose time stamp is all zero. An empty service
  // centre still yields the two octets 01 91.
  EXPECT_EQ(gsm("hello", "13800138000", 0, 1),
            std::string("01 91 19 00 0B 81 31 08 10 83 00 F0 00 00 52 30 50 01 02 03 00 ") + HELLO_UD);
  EXPECT_EQ(gsm("hello", "13800138000", 0, 0),
            std::string("01 91 00 0B 81 31 08 10 83 00 F0 00 00 00 00 00 00 00 00 00 ") + HELLO_UD);
  // Alphabet 1 is 8-bit: DCS 04 and the octets 48 69 unchanged. The service centre "+4912345"
  // becomes 05 91 94 21 43 F5, with swapped digits and an F filling the odd last digit.
  EXPECT_EQ(gsm("Hi", "+1234567", 1, 0, "+4912345"),
            "05 91 94 21 43 F5 00 07 91 21 43 65 F7 00 04 00 00 00 00 00 00 00 02 48 69");
  // Alphabet 2 takes the bytes as UCS2 exactly as given (DCS 08, UDL 02).
  EXPECT_EQ(gsm(std::string("\0H", 2), "1", 2, 0), "01 91 00 01 81 F1 00 08 00 00 00 00 00 00 00 02 00 48");
  // The table maps Latin-1 and the extension characters: '[' takes an escape septet.
  EXPECT_EQ(gsm("[\xE9", "1", 0, 0), "01 91 00 01 81 F1 00 00 00 00 00 00 00 00 00 03 1B 5E 01");
}

// The validity period is local time one year ahead, with the zone's real quarter-hour offset.
TEST(GsmLayer, ValidityPeriodFollowsTheLocalClock)
{
  struct Case {
    const char *tz;
    int year, month, day;
    const char *vp;
  } cases[] = {
      {"UTC0", 2024, 3, 5, "52 30 50 01 02 03 00"},
      {"IST-5:30", 2024, 3, 5, "52 30 50 01 02 03 22"},
      {"XYZ+3", 2024, 3, 5, "52 30 50 01 02 03 29"},
      {"UTC0", 2024, 2, 29, "52 20 82 01 02 03 00"},  // no 29 February in 2025
      {"UTC0", 2098, 12, 31, "99 21 13 01 02 03 00"},
      {"UTC0", 2099, 1, 1, "00 10 10 01 02 03 00"},
  };
  // Year two-digit values wrap, as the 2099 row shows: one year ahead gives 00 10 10. Each row
  // keeps the clock time 10:20:30 and changes only the date and zone, so only the last octet and
  // the date octets differ.
  for (const Case &c : cases) {
    sms_fixed_clock clock(c.tz, c.year, c.month, c.day, 10, 20, 30);
    std::string pdu = gsm("hello", "13800138000", 0, 1);
    // Octet 14 is the first validity-period octet: the SC address takes 2 octets, then come the
    // first octet, MR, the dest length, the type and 6 digit octets, then PID and DCS. Each octet
    // takes 3 hex characters, and the 7 octets span 20 characters without the final space.
    EXPECT_EQ(pdu.substr(14 * 3, 20), c.vp) << c.tz << " " << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(GsmLayer, EncoderLimits)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  const std::string plain160(160, 'a');
  struct Case {
    const char *name;
    std::string text;
    std::string dest;
    int alphabet, kind;
    std::string sc;
    sms_ts_concat_info concat;
    std::string result;  // a result code, or a part of the PDU that must be there
  } cases[] = {
      {"140 UCS2 bytes", std::string(140, 'u'), "1", 2, 1, "", SINGLE, "00 08 52 30 50 01 02 03 00 8C"},
      {"141 UCS2 bytes", std::string(141, 'u'), "1", 2, 1, "", SINGLE, "-9"},
      {"141 octets", std::string(141, 'u'), "1", 1, 1, "", SINGLE, "-9"},
      {"161 bytes in 7-bit", std::string(161, 'a'), "1", 0, 1, "", SINGLE, "-6"},
      {"161 bytes in 8-bit", std::string(161, 'a'), "1", 1, 1, "", SINGLE, "-6"},
      {"161 bytes in UCS2", std::string(161, 'a'), "1", 2, 1, "", SINGLE, "-6"},
      {"160 plain characters", plain160, "1", 0, 1, "", SINGLE, "00 00 52 30 50 01 02 03 00 A0 E1"},
      {"159 characters and an escape", std::string(159, 'a') + "[", "1", 0, 1, "", SINGLE, "-9"},
      {"international destination", "x", "+1234567", 0, 1, "", SINGLE, "01 91 19 00 07 91 21 43 65 F7"},
      {"18 destination characters", "x", "+12345678901234567", 0, 1, "", SINGLE, "00 11 91"},
      {"19 destination characters", "x", std::string(19, '1'), 0, 1, "", SINGLE, "-6"},
      {"destination with a letter", "x", "12A4", 0, 1, "", SINGLE, "-6"},
      {"destination with a plus inside", "x", "12+4", 0, 1, "", SINGLE, "-6"},
      {"alphabet 3", "x", "1", 3, 1, "", SINGLE, "-6"},
      {"message kind 2", "x", "1", 0, 2, "", SINGLE, "-18"},
      {"20 service-centre digits", "x", "1", 0, 1, "+" + std::string(20, '1'), SINGLE, "0B 91 11 11"},
      {"21 service-centre digits", "x", "1", 0, 1, std::string(21, '1'), SINGLE, "-6"},
      {"service centre with a star", "x", "1", 0, 1, "12*", SINGLE, "-6"},
      {"7-bit part 2 of 3", "abc", "1", 0, 1, "", {3, 2, 0x41, 1}, "59 00 01 81 F1 00 00 52 30 50 01 02 03 00 0B 06 08 04 10 04 03 02 61 F1 18"},
      {"UCS2 part 1 of 2", std::string("\0a", 2), "1", 2, 1, "", {2, 1, 7, 1}, "00 08 52 30 50 01 02 03 00 08 05 00 03 07 02 01 00 61"},
      // The largest of everything does not fit 176 octets.
      {"too long for the PDU", plain160, "+" + std::string(17, '9'), 0, 1, std::string(20, '1'), {2, 1, 7, 1}, "-9"},
      {"largest UCS2 part", std::string(140, 'u'), "+" + std::string(17, '9'), 2, 1, std::string(20, '1'), {2, 1, 7, 1}, "-9"},
      {"largest single UCS2", std::string(140, 'u'), "+" + std::string(17, '9'), 2, 1, std::string(20, '1'), SINGLE, "8C 75 75"},
  };
  // Every row runs with the same fixed clock, so the 7-octet validity period inside the expected
  // fragments is stable.
  for (const Case &c : cases) {
    std::string got = gsm(c.text, c.dest.c_str(), c.alphabet, c.kind, c.sc.c_str(), c.concat);
    // Failures compare exactly. A success only has to contain the expected fragment, because the
    // rest of the PDU is not fixed by the row.
    if (c.result[0] == '-') {
      EXPECT_EQ(got, c.result) << c.name;
    } else {
      EXPECT_NE(got.find(c.result), std::string::npos) << c.name << ": " << got;
    }
  }
}

// A part with its concatenation header fits the 140 octets of TP-UD or is refused; every part
// that goes out decodes again with its header and text.
TEST(GsmLayer, PartsFitTheUserDataWithTheirHeader)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  const sms_ts_concat_info part = {2, 1, 0x41, 1};
  struct Case {
    const char *name;
    std::string text;
    int alphabet;
    sms_ts_concat_info concat;
    int result;
    uint32_t data_len;  // septets or octets of the decoded text
  } cases[] = {
      {"7-bit, 152 characters", std::string(152, 'a'), 0, part, 0, 152},
      {"7-bit, 153 characters", std::string(153, 'a'), 0, part, -9, 0},
      {"7-bit, 76 extension characters", std::string(76, '['), 0, part, 0, 152},
      {"7-bit, 75 extension characters and 3 more", std::string(75, '~') + "ab|", 0, part, -9, 0},
      {"7-bit, 151 characters and an escape pair", std::string(151, 'a') + "^", 0, part, -9, 0},
      {"7-bit single, 80 extension characters", std::string(80, '{'), 0, SINGLE, 0, 160},
      {"8-bit, 134 octets", std::string(134, 'b'), 1, part, 0, 134},
      {"8-bit, 135 octets", std::string(135, 'b'), 1, part, -9, 0},
      {"UCS2, 134 octets", std::string(134, 'u'), 2, part, 0, 134},
      {"UCS2, 136 octets", std::string(136, 'u'), 2, part, -9, 0},
      {"UCS2 single, 140 octets", std::string(140, 'u'), 2, SINGLE, 0, 140},
  };
  // The 7-bit limit of 152 follows from the header taking 7 octets, which is 8 septets of the 160.
  // 8-bit and UCS2 parts lose the 6 octets of the 8-bit element, which leaves 134. Extension
  // characters count two septets, so 76 of them reach 152.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string got = gsm(c.text, "1", c.alphabet, 1, "", c.concat);
    if (c.result != 0) {
      EXPECT_EQ(got, std::to_string(c.result));
      continue;
    }
    std::vector<uint8_t> pdu = sms_hex(got);
    decoded d;
    // The encoder output is fed back through the public entry as an MO 3GPP message, so the check
    // covers the header as well as the text.
    ASSERT_EQ(vant_sms_decode(SMS_DIRECTION_MO, SMS_PROTOCOL_3GPP, pdu.data(), uint32_t(pdu.size()), &d.m), 0);
    const sms_ts_user_data &ud = d.m.submit.user_data;
    EXPECT_EQ(ud.data_len, c.data_len);
    if (c.concat.is_concat) {
      ASSERT_EQ(ud.num_headers, 1);
      const sms_ts_udh_ie &h = ud.headers[0];
      // 7-bit parts carry the 16-bit concatenation element, while 8-bit and UCS2 parts carry the
      // 8-bit one.
      EXPECT_EQ(h.type, c.alphabet == 0 ? SMS_UDH_CONCAT_16 : SMS_UDH_CONCAT_8);
      EXPECT_EQ(c.alphabet == 0 ? h.u.concat_16.seq : h.u.concat_8.seq, 1);
      EXPECT_EQ(c.alphabet == 0 ? h.u.concat_16.total : h.u.concat_8.total, 2);
    } else {
      EXPECT_EQ(ud.num_headers, 0);
    }
    // The text comes back: septet values for 7-bit (an escape pair for each extension character).
    std::string text(reinterpret_cast<const char *>(ud.data), ud.data_len);
    // In 7-bit the decoded data holds septet values. '[' comes back as 1B 3C and '{' as 1B 28,
    // while 'a' has the same value as in ASCII, so plain texts compare directly.
    if (c.alphabet == 0 && c.text[0] == '[') {
      EXPECT_EQ(text.substr(0, 4), "\x1B\x3C\x1B\x3C");
    } else if (c.alphabet == 0 && c.text[0] == '{') {
      EXPECT_EQ(text.substr(0, 2), "\x1B\x28");
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(GsmLayer, DecodesTextViews)
{
  struct Case {
    const char *name;
    std::string pdu;
    int result;
    int32_t msg_type;
    uint32_t option;
    std::string address, timestamp;
    uint32_t format;
    std::string text;
  };
  const std::string hi = cdma_to_hex(pack7("Hi"));
  const std::string alpha = cdma_to_hex(pack7("Example"));
  // Option 0x3 is expected for every DELIVER row and 0x4 for every SUBMIT row. Format is 1, 2 or 3
  // for 7-bit, 8-bit and UCS2. The zone octet 8A reads as -28 quarter hours.
  const Case cases[] = {
      {"deliver", "07 91 44 77 58 10 06 50 04 0B 91 31 08 10 83 00 F0 00 00 42 30 50 01 02 03 8A 02 " + hi,
       0, 0, 0x3, "+13800138000", "24/03/05,10:20:30-28", 1, "Hi"},
      {"deliver in UCS2", "00 00 04 81 21 43 00 08 42 30 50 01 02 03 00 04 00 48 00 69", 0, 0, 0x3, "1234",
       "24/03/05,10:20:30+00", 3, std::string("\0H\0i", 4)},
      {"deliver in 8-bit", "00 00 04 81 21 43 00 F4 42 30 50 01 02 03 00 01 AB", 0, 0, 0x3, "1234",
       "24/03/05,10:20:30+00", 2, "\xAB"},
      {"alphanumeric originator", "00 00 0D D0 " + alpha + " 00 00 00 00 00 00 00 00 00 02 " + hi, 0, 0, 0x3,
       "Example", "00/00/00,00:00:00+00", 1, "Hi"},
      {"20-digit originator", "00 00 14 81 21 43 65 87 09 21 43 65 87 09 00 00 00 00 00 00 00 00 00 02 " + hi,
       0, 0, 0x3, "12345678901234567890", "00/00/00,00:00:00+00", 1, "Hi"},
      {"21-digit originator", "00 00 15 81 21 43 65 87 09 21 43 65 87 09 F1 00 00 00 00 00 00 00 00 00 02 " + hi,
       -6, 0, 0, "", "", 0, ""},
      {"submit without validity period", "00 01 05 04 81 21 43 00 00 02 " + hi, 0, 1, 0x4, "1234", "", 1, "Hi"},
      {"submit with enhanced validity", "00 09 05 04 81 21 43 00 00 01 02 03 04 05 06 07 02 " + hi, 0, 1, 0x4,
       "1234", "", 1, "Hi"},
      {"submit with relative validity", "00 11 05 04 81 21 43 00 00 A7 02 " + hi, 0, 1, 0x4, "1234", "", 1, "Hi"},
      {"submit with absolute validity", "00 19 05 04 81 21 43 00 00 42 30 50 01 02 03 00 02 " + hi, 0, 1, 0x4,
       "1234", "", 1, "Hi"},
      {"header elements", "00 40 04 81 21 43 00 04 00 00 00 00 00 00 00 04 02 00 00 AB", -18, 0, 0, "", "", 0, ""},
      {"status report", "00 02 05 04 81 21 43", -18, 0, 0, "", "", 0, ""},
      {"empty 7-bit text", "00 00 04 81 21 43 00 00 00 00 00 00 00 00 00 00", -6, 0, 0x3, "1234",
       "00/00/00,00:00:00+00", 0, ""},
      {"8-bit text of 161 octets", "00 00 04 81 21 43 00 04 00 00 00 00 00 00 00 A1 " + cdma_to_hex(std::vector<uint8_t>(161, 1)),
       -9, 0, 0x3, "1234", "00/00/00,00:00:00+00", 2, ""},
      {"user data shorter than its length", "00 00 04 81 21 43 00 04 00 00 00 00 00 00 00 05 01 02", -23, 0, 0x3,
       "1234", "00/00/00,00:00:00+00", 2, ""},
  };
  for (const Case &c : cases) {
    decoded d;
    // Some refusals still fill the early fields. An empty 7-bit text gives -6 but keeps its
    // address and time stamp, while a 21-digit originator leaves them empty.
    EXPECT_EQ(gsm_decode(sms_hex(c.pdu), &d.m), c.result) << c.name;
    EXPECT_EQ(d.m.msg_type, c.msg_type) << c.name;
    const bool deliver = c.msg_type == 0;
    EXPECT_EQ(deliver ? d.m.deliver.option : d.m.submit.option, c.option) << c.name;
    EXPECT_EQ(std::string(deliver ? d.m.deliver.address_text : d.m.submit.address_text), c.address) << c.name;
    if (deliver) {
      EXPECT_EQ(std::string(d.m.deliver.timestamp_text), c.timestamp) << c.name;
    }
    // Format and text are only meaningful after a successful decode, so failed rows check the
    // earlier fields only.
    if (c.result == 0) {
      uint32_t format = deliver ? d.m.deliver.format : d.m.submit.format;
      EXPECT_EQ(format, c.format) << c.name;
      EXPECT_EQ(deliver ? text_of(d.m.deliver.text, d.m.deliver.datalen) : text_of(d.m.submit.text, d.m.submit.datalen),
                c.text) << c.name;
    }
  }
}

TEST(GsmLayer, EncodedMessagesDecodeAgainAndCutOnesAreRefused)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  for (int kind : {0, 1}) {
    for (int alphabet : {0, 1, 2}) {
      // The 7-bit text uses characters of the default alphabet, and the decoder returns it in the
      // same form. The 8-bit and UCS2 rows use the same four bytes.
      std::string text = alphabet == 0 ? "hello @$_" : std::string("\0h\0i", 4);
      std::vector<uint8_t> pdu = sms_hex(gsm(text, "+4912345678", alphabet, kind, "+4917"));
      decoded d;
      ASSERT_EQ(gsm_decode(pdu, &d.m), 0) << kind << "/" << alphabet;
      const uint8_t *t = kind == 0 ? d.m.deliver.text : d.m.submit.text;
      uint32_t len = kind == 0 ? d.m.deliver.datalen : d.m.submit.datalen;
      EXPECT_EQ(text_of(t, len), text) << kind << "/" << alphabet;
      EXPECT_STREQ(kind == 0 ? d.m.deliver.address_text : d.m.submit.address_text, "+4912345678");
      // Every shorter PDU ends before some field: refused, and nothing past it is read.
      for (size_t cut = 0; cut < pdu.size(); cut++) {
        decoded e;
        int res = gsm_decode(std::vector<uint8_t>(pdu.begin(), pdu.begin() + long(cut)), &e.m);
        EXPECT_EQ(res, -23) << kind << "/" << alphabet << " cut at " << cut;
      }
    }
  }
}

TEST(GsmLayer, TextPduWrapperKeepsItsRoomRule)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  uint8_t out[256];
  memset(out, 0x77, sizeof out);
  // The full PDU is 27 octets: 21 before the user data plus the 6 of HELLO_UD.
  uint32_t len = 26;  // one octet short of the PDU
  // The wrapper returns 1 on any refusal and 0 on success. With too little room it leaves both len
  // and out untouched, so out[0] keeps the 0x77 fill.
  EXPECT_EQ(vant_sms_encode_text_pdu("13800138000", bytes("hello"), 5, 1, "", out, &len, SINGLE), 1);
  EXPECT_EQ(len, 26u);
  EXPECT_EQ(out[0], 0x77);
  len = 27;
  ASSERT_EQ(vant_sms_encode_text_pdu("13800138000", bytes("hello"), 5, 1, "", out, &len, SINGLE), 0);
  EXPECT_EQ(cdma_to_hex(out, len), gsm("hello", "13800138000", 0, 1));
  len = sizeof out;
  ASSERT_EQ(vant_sms_encode_text_pdu("1", bytes(std::string("\0h", 2)), 2, 0, "", out, &len, SINGLE), 0);
  // The UDL octet, three from the end, is 2: both bytes go out as two octets.
  EXPECT_EQ(out[len - 3], 2);  // UCS2 text as given
  EXPECT_EQ(vant_sms_encode_text_pdu("1x", bytes("h"), 1, 1, "", out, &len, SINGLE), 1);
  // A part too long for its header fails the same way.
  memset(out, 0x77, sizeof out);
  len = sizeof out;
  const std::string full(153, 'a');
  // 153 characters exceed the 152 that fit beside the 16-bit header, so the wrapper refuses with
  // len and out left unchanged.
  EXPECT_EQ(vant_sms_encode_text_pdu("1", bytes(full), uint32_t(full.size()), 1, "", out, &len, {2, 1, 7, 1}), 1);
  EXPECT_EQ(len, sizeof out);
  EXPECT_EQ(out[0], 0x77);
}

TEST(GsmLayer, ProtocolSwitches)
{
  sms_fixed_clock clock("UTC0", 2024, 3, 5, 10, 20, 30);
  const std::vector<uint8_t> cdma = sms_hex(
      "00 00 02 10 02 04 03 00 C4 8C 08 16 00 03 20 00 10 01 04 10 14 8D 20 03 06 24 03 05 10 20 30 08 01 00");
  const std::vector<uint8_t> gsm_pdu = sms_hex(gsm("hello", "13800138000", 0, 1));
  struct Case {
    int32_t protocol;
    const std::vector<uint8_t> *pdu;
    int result;
    int32_t msg_type;
  } cases[] = {
      {1, &gsm_pdu, 0, 1}, {2, &cdma, 0, 1}, {1, &cdma, -23, 7}, {2, &gsm_pdu, -6, 7}, {4, &cdma, -18, 7}, {0, &cdma, -18, 7},
  };
  for (const Case &c : cases) {
    decoded d;
    EXPECT_EQ(smsPdu_Decode(c.protocol, c.pdu->data(), uint32_t(c.pdu->size()), &d.m), c.result) << c.protocol;
    EXPECT_EQ(d.m.msg_type, c.msg_type) << c.protocol;
    if (c.protocol == 2) {
      // The entry point agrees for the 3GPP2 protocol.
      decoded e;
      EXPECT_EQ(vant_sms_decode(2, 2, c.pdu->data(), uint32_t(c.pdu->size()), &e.m), c.result);
      // Both records start zeroed, so a byte-wise compare shows the switch produces the same
      // record as vant_sms_decode for 3GPP2.
      EXPECT_EQ(memcmp(&d.m, &e.m, sizeof d.m), 0);
    }
  }
  // A cell-broadcast page goes to the page decoder.
  std::vector<uint8_t> page(88, 0);
  // The page content is not checked; the test only shows that both routes return the same code and
  // message type.
  page[4] = 0x0F;
  decoded a, b;
  EXPECT_EQ(smsPdu_Decode(3, page.data(), uint32_t(page.size()), &a.m),
            vant_sms_decode(2, 3, page.data(), uint32_t(page.size()), &b.m));
  EXPECT_EQ(a.m.msg_type, b.m.msg_type);

  sms_ts_raw_msg raw;
  // Encoding "Hi" to "123" through protocol 2 yields exactly the CDMA octets decoded above, so the
  // 3GPP2 path round-trips. Protocol 3 can decode but is refused for encoding with -18.
  EXPECT_EQ(smsPdu_Encode(2, bytes("Hi"), 2, "123", 0, 1, "", &raw, SINGLE), 0);
  EXPECT_EQ(std::vector<uint8_t>(raw.data, raw.data + raw.len), cdma);
  EXPECT_EQ(smsPdu_Encode(1, bytes("hello"), 5, "13800138000", 0, 1, "", &raw, SINGLE), 0);
  EXPECT_EQ(std::vector<uint8_t>(raw.data, raw.data + raw.len), gsm_pdu);
  EXPECT_EQ(smsPdu_Encode(3, bytes("Hi"), 2, "123", 0, 1, "", &raw, SINGLE), -18);
}

// The summary of a 3GPP PDU, over a record that holds fill bytes before.
static int summarise(const std::vector<uint8_t> &pdu, sms_ts_summary *s, int fill)
{
  // Filling the record first shows which fields SMS_Decode writes itself. With fill 0x55 the
  // SUBMIT case still expects an empty address and non_7bit 0.
  memset(s, fill, sizeof *s);
  s->pdu = pdu.data();
  s->pdu_len = uint32_t(pdu.size());
  return SMS_Decode(s);
}

TEST(GsmLayer, SummaryAndSelfTest)
{
  sms_ts_summary s;
  ASSERT_EQ(summarise(sms_hex("07 91 44 77 58 10 06 50 04 0B 91 31 08 10 83 00 F0 00 08 42 30 50 01 02 03 8A 04 00 48 00 69"), &s, 0), 0);
  EXPECT_EQ(s.deliver, 1u);
  // DCS 08 is UCS2, so non_7bit is 1, and the international type 91 puts a '+' before the address.
  EXPECT_EQ(s.non_7bit, 1u);
  EXPECT_STREQ(s.address, "+13800138000");
  EXPECT_STREQ(s.timestamp, "24/03/05,10:20:30-28");
  EXPECT_EQ(text_of(s.user_data, s.ud_len), std::string("\0H\0i", 4));

  // A 3GPP SUBMIT has no address text.
  ASSERT_EQ(summarise(sms_hex("00 01 05 04 81 21 43 00 00 02 " + cdma_to_hex(pack7("Hi"))), &s, 0x55), 0);
  EXPECT_EQ(s.deliver, 0u);
  EXPECT_EQ(s.non_7bit, 0u);
  EXPECT_STREQ(s.address, "");
  EXPECT_EQ(s.ud_len, 2u);

  // The SC length 0C claims more octets than the two given, so SMS_Decode returns 1.
  EXPECT_EQ(summarise(sms_hex("0C 91"), &s, 0), 1);

  vant_sms_encode_selftest();  // shows only in the log; must simply run through
}

TEST(GsmLayer, UserDataLengths)
{
  sms_ts_udh_ie concat = {};
  concat.type = SMS_UDH_CONCAT_8;
  // One 8-bit concatenation element takes 6 octets: the UDHL octet, IEI, length and 3 data octets.
  // A count of 0 or a null list gives 0.
  EXPECT_EQ(sms_ts_udh_length(1, &concat), 6);
  EXPECT_EQ(sms_ts_udh_length(0, &concat), 0);
  EXPECT_EQ(sms_ts_udh_length(1, nullptr), 0);

  sms_ts_dcs dcs = {};
  sms_ts_user_data ud = {};
  ud.data_len = 10;
  // A zeroed DCS means the 7-bit alphabet, and 10 septets are 70 bits, which round up to 9 octets.
  EXPECT_EQ(sms_ts_user_data_length(&dcs, &ud), 9);  // ten septets
  dcs.alphabet = SMS_ALPHABET_8BIT;
  ud.num_headers = 1;
  ud.headers[0] = concat;
  // In 8-bit the length is the 6 header octets plus the 10 data octets; a null DCS gives 0.
  EXPECT_EQ(sms_ts_user_data_length(&dcs, &ud), 16);
  EXPECT_EQ(sms_ts_user_data_length(nullptr, &ud), 0);
}

TEST(GsmLayer, LogsUnderTheOperationsNames)
{
  vant_test_log log;
  gsm("x", "1", 3, 1);
  gsm("x", "1", 0, 2);
  decoded d;
  gsm_decode(sms_hex("00 02 05 04 81 21 43"), &d.m);
  smsPdu_Decode(4, nullptr, 0, &d.m);
  sms_ts_raw_msg raw;
  smsPdu_Encode(5, bytes("x"), 1, "1", 0, 1, "", &raw, SINGLE);
  // Each expected line carries the name of the function that logged it and a level. An invalid
  // encoding logs at error, while an unsupported message type, TP-MTI or protocol logs at warning
  // or info.
  expect_logged(log, {
      {"EncodeGsmPdu(): Invalid encoding 3.", VANT_LOG_ERR},
      {"EncodeGsmPdu(): Message Type not supported", VANT_LOG_WARN},
      {"EncodeMessageGsm(): Could not encode GSM PDU message", VANT_LOG_ERR},
      {"DecodeGsmPdu(): Decoding this message is not supported TP-MTI 2.", VANT_LOG_INFO},
      {"DecodeMessageGsm(): Could not decode GSM PDU message", VANT_LOG_ERR},
      {"smsPdu_Decode(): Protocol 4 not supported", VANT_LOG_WARN},
      {"smsPdu_Encode(): Protocol 5 not supported", VANT_LOG_WARN},
  });
}
