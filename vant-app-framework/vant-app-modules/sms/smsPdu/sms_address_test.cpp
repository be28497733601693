/*
 * Exercises the address codec end to end. Numeric and alphanumeric TP address fields are encoded
 * and read back, and malformed fields are refused. Dial strings are parsed with and without a
 * type-of-address text. Addresses are printed in several character sets without passing a byte
 * limit. The helpers numeric and alpha build records directly, so each test states its digits,
 * type and plan.
 */
#include <gtest/gtest.h>

#include "sms_msg_test_util.h"
#include "vant_test_log.h"

namespace {

// Builds a 4-bit address, by default type 1 and plan 1. EncodeAddress turns these into the
// type-of-address octet 0x91: bit 7 set, type in bits 6-4, plan in bits 3-0.
vant_sms_address numeric(std::vector<uint8_t> digits, int type = 1, int plan = 1)
{
  vant_sms_address a{};
  a.number_type = type;
  a.number_plan = plan;
  a.number_of_digits = static_cast<uint8_t>(digits.size());
  // memcpy is skipped for an empty vector because its data() may be null, and memcpy with a null
  // pointer is undefined even for zero bytes.
  if (!digits.empty())
    memcpy(a.digits, digits.data(), digits.size());
  return a;
}

vant_sms_address alpha(const std::vector<uint8_t> &septets)
{
  // Type 5 and plan 0 give the octet 0xD0, and the digits are septet values, not semi-octets.
  vant_sms_address a = numeric(septets, SMS_NUMBER_ALPHANUMERIC, 0);
  a.digit_mode = SMS_DIGIT_MODE_GSM7;
  return a;
}

TEST(SmsAddress, TpFieldBothWays)
{
  uint8_t out[SMS_ADDRESS_ALPHA_MAX_OCTETS] = {};
  vant_sms_address a = numeric({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Nine digits take five octets, the last padded with 0x0F, behind the length 0x09 and the type
  // 0x91, so 2 + 5 = 7. Each octet holds two digits with the first in the low nibble, hence 21 43
  // 65 87 F9.
  ASSERT_EQ(7, EncodeAddress(&a, out));
  EXPECT_EQ("09912143658" "7F9", sms_to_hex(out, 7));
  vant_sms_address back{};
  ASSERT_EQ(7, DecodeAddress(out, &back));
  EXPECT_EQ(0, memcmp(a.digits, back.digits, 9));
  EXPECT_EQ(0x0F, back.digits[9]);  // the filler lands behind the last digit

  vant_sms_address none = numeric({});
  // An empty address still writes its length and type octets.
  ASSERT_EQ(2, EncodeAddress(&none, out));
  EXPECT_EQ("0091", sms_to_hex(out, 2));

  // "Vantage" in septets: 13 semi-octets, 7 octets, and back
  vant_sms_address name = alpha({'V', 'a', 'n', 't', 'a', 'g', 'e'});
  // Seven septets are 49 bits, so 7 octets and a length of 13 semi-octets (49 / 4 rounded up).
  // With the two leading octets the field is 9.
  ASSERT_EQ(9, EncodeAddress(&name, out));
  EXPECT_EQ(13, out[0]);
  EXPECT_EQ(0xD0, out[1]);
  back = vant_sms_address{};
  ASSERT_EQ(9, DecodeAddress(out, &back));
  EXPECT_EQ(7, back.number_of_digits);
  EXPECT_EQ(SMS_DIGIT_MODE_GSM7, back.digit_mode);
  EXPECT_EQ("Vantage", sms_addr_text(back));

  // 21 digits exceed the 20 a TP field may carry, so nothing is written and 0 comes back.
  vant_sms_address too_long = numeric(std::vector<uint8_t>(21, 1));
  EXPECT_EQ(0, EncodeAddress(&too_long, out));
}

// An alphanumeric address holds at most eleven characters (20 semi-octets); a longer one is
// refused by the encoder, and a message carrying it by the entry point with -6.
TEST(SmsAddress, AlphanumericLimit)
{
  uint8_t out[SMS_ADDRESS_ALPHA_MAX_OCTETS] = {};
  vant_sms_address eleven = alpha({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'});
  // Eleven septets are 77 bits: 10 octets, 20 semi-octets, field 12. A twelfth septet makes 84
  // bits and 21 semi-octets, one over the limit.
  ASSERT_EQ(12, EncodeAddress(&eleven, out));
  EXPECT_EQ(20, out[0]);
  vant_sms_address back{};
  ASSERT_EQ(12, DecodeAddress(out, &back));
  EXPECT_EQ("ABCDEFGHIJK", sms_addr_text(back));

  vant_sms_address twelve = alpha({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'});
  EXPECT_EQ(0, EncodeAddress(&twelve, out));

  vant_sms_decoded_msg m{};
  m.msg_type = SMS_MSG_DELIVER;
  m.sc_address = numeric({1, 2});
  m.deliver.scts = sms_ts_timestamp{0x24, 0x03, 0x05, 0x10, 0x20, 0x30, 0};
  m.deliver.orig_address = twelve;
  uint8_t pdu[256];
  uint32_t len = 0;
  // The same limit reached through the message encoder: the oversized originating address fails
  // the whole deliver, and the eleven-character one passes.
  EXPECT_EQ(SMS_ERR_ENCODE, vant_sms_encode(SMS_PROTOCOL_3GPP, pdu, sizeof pdu, &m, &len));
  m.deliver.orig_address = eleven;
  ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, pdu, sizeof pdu, &m, &len));
  vant_sms_decoded_msg again{};
  ASSERT_EQ(SMS_OK, vant_sms_decode(SMS_DIRECTION_MT, SMS_PROTOCOL_3GPP, pdu, len, &again));
  EXPECT_EQ("ABCDEFGHIJK", sms_addr_text(again.deliver.orig_address));
}

TEST(SmsAddress, DecoderRefusals)
{
  vant_test_log log;
  vant_sms_address a{};
  const uint8_t no_bit7[] = {0x03, 0x11, 0x21, 0xF3};
  // Type 0x11 lacks bit 7, so the field is refused, yet the digit count from the length octet is
  // already stored.
  EXPECT_EQ(0, DecodeAddress(no_bit7, &a));
  EXPECT_EQ(3, a.number_of_digits);
  EXPECT_TRUE(log.has("The most significant bit in Type-of-Address field is not 1"));
  // A length of 21 semi-octets is over the limit. 20 is accepted and occupies 2 + 10 octets,
  // inside the zeroed 13-byte array.
  uint8_t field[13] = {21, 0x91};
  EXPECT_EQ(0, DecodeAddress(field, &a));
  field[0] = 20;
  EXPECT_EQ(12, DecodeAddress(field, &a));
}

TEST(SmsAddress, DialStrings)
{
  // In mode 1 a leading '+' gives type 1, and '*', '#', 'a' to 'c' become 10 to 13. "123D" returns
  // 0 in mode 1 but keeps 'D' as its byte value 68; mode 0 reads it as hex 13. " 1 45 " is decimal
  // 145 = 0x91 with the blanks skipped. In mode 0, "A1" is hex: type 2, plan 1.
  struct {
    const char *dial, *toa;
    int mode, ok, type, plan;
    std::vector<uint8_t> digits;
  } cases[] = {
      {"+12345678901", nullptr, 1, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
      {"12345678901", nullptr, 1, 1, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
      {"12*#ab", "", 1, 1, 0, 1, {1, 2, 10, 11, 12, 13}},
      {"123D", nullptr, 1, 0, 0, 1, {1, 2, 3, 68}},
      {"123D", nullptr, 0, 1, 0, 1, {1, 2, 3, 13}},
      {"+123", "129", 1, 1, 1, 1, {1, 2, 3}},
      {"123", " 1 45 ", 1, 1, 1, 1, {1, 2, 3}},
      {"123", "91", 0, 1, 1, 1, {1, 2, 3}},
      {"123", "A1", 0, 1, 2, 1, {1, 2, 3}},
      {"12345678901234567890", nullptr, 1, 1, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
  };
  for (auto &c : cases) {
    vant_sms_address a{};
    EXPECT_EQ(c.ok, vant_sms_str_to_addr(&a, c.dial, c.toa, c.mode)) << c.dial;
    EXPECT_EQ(c.type, a.number_type) << c.dial;
    EXPECT_EQ(c.plan, a.number_plan) << c.dial;
    // number_mode gets the same constant whatever the input.
    EXPECT_EQ(SMS_ADDRESS_NUMBER_MODE, a.number_mode);
    EXPECT_EQ(c.digits, std::vector<uint8_t>(a.digits, a.digits + a.number_of_digits)) << c.dial;
  }
  // Refused: '+' alone or inside the number, an empty string, 21 digits, a "0x" prefix in either
  // mode, 256 (more than one octet), a blank toa and a value far beyond one octet.
  struct {
    const char *dial, *toa;
    int mode;
  } refused[] = {
      {"+", nullptr, 1},   {"", nullptr, 1},      {"12+3", nullptr, 1},
      {"123456789012345678901", nullptr, 1},       {"123", "0x91", 1},
      {"123", "0x91", 0},  {"123", "256", 1},     {"123", "  ", 1},
      {"123", "99999999999", 1},
  };
  for (auto &c : refused) {
    vant_sms_address a{};
    EXPECT_EQ(0, vant_sms_str_to_addr(&a, c.dial, c.toa, c.mode)) << c.dial << " " << c.toa;
  }
}

TEST(SmsAddress, PrintedForms)
{
  char out[SMS_ADDRESS_TEXT_SIZE];
  uint8_t toa = 0;
  vant_sms_address intl = numeric({1, 2, 3});
  // Type 1 with plan 1 prints a leading '+' and stores 145 = 0x91.
  ASSERT_NE(nullptr, DecodeAddrToStr(intl, out, &toa, 0, sizeof(out), 1, ALPHA_IRA));
  EXPECT_STREQ("+123", out);
  EXPECT_EQ(145, toa);

  strcpy(out, "unchanged");
  toa = 0;
  // Character set 9 writes no text and returns out itself, yet the type-of-address octet is still
  // stored.
  EXPECT_EQ(out, DecodeAddrToStr(intl, out, &toa, 0, sizeof(out), 1, 9));
  EXPECT_STREQ("unchanged", out);
  EXPECT_EQ(145, toa);

  // With dial_text 0, each digit value prints as one hex character.
  ASSERT_NE(nullptr, DecodeAddrToStr(numeric({1, 10, 15}), out, &toa, 0, sizeof(out), 0, ALPHA_IRA));
  EXPECT_STREQ("1AF", out);

  // Type 1 with plan 9 gives 0x99 and, here, no '+'.
  ASSERT_NE(nullptr, DecodeAddrToStr(numeric({1, 2, 3}, 1, 9), out, &toa, 0, sizeof(out), 1, ALPHA_IRA));
  EXPECT_STREQ("123", out);
  EXPECT_EQ(0x99, toa);

  // With dial text, 10 to 14 print as '*', '#', 'A', 'B', 'C', and 15 prints as the two characters
  // "15".
  ASSERT_NE(nullptr, DecodeAddrToStr(numeric({10, 11, 12, 13, 14, 15}, 0), out, &toa, 0, sizeof(out), 1, ALPHA_IRA));
  EXPECT_STREQ("*#ABC15", out);

  vant_sms_address ten = numeric({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 0);
  // In UCS2 each digit takes four hex characters. Ten digits need 40 bytes plus the terminator, so
  // capacity 40 fails and 41 succeeds.
  EXPECT_EQ(nullptr, DecodeAddrToStr(ten, out, &toa, 0, 40, 1, ALPHA_UCS2));
  char wide[64];
  ASSERT_NE(nullptr, DecodeAddrToStr(ten, wide, &toa, 0, 41, 1, ALPHA_UCS2));
  EXPECT_STREQ("0031003200330034003500360037003800390030", wide);

  vant_sms_address many = numeric({});
  // A count of 49 passes the 48 entries of digits and is refused.
  many.number_of_digits = 49;
  EXPECT_EQ(nullptr, DecodeAddrToStr(many, out, &toa, 0, sizeof(out), 1, ALPHA_IRA));
}

TEST(SmsAddress, SenderNamesPrintAsTextOnOneLine)
{
  // Septet 0x00 prints '@' and 0x02 prints '$'. CR, LF and the escaped form feed become blanks.
  // Escape pairs give their extension characters. A Greek capital has no IRA form and turns blank,
  // as does a trailing escape. An escape before an undefined extension code is dropped and the
  // code printed as a base character.
  struct {
    std::vector<uint8_t> septets;
    uint32_t chset;
    const char *want;
  } cases[] = {
      {{'O', '2'}, ALPHA_IRA, "O2"},
      {{'B', 'a', 'n', 'k', 0x00, 0x02}, ALPHA_IRA, "Bank@$"},
      {{'A', 0x0D, 0x0A, 'B'}, ALPHA_IRA, "A  B"},              // CR, LF
      {{'A', 0x1B, 0x0A, 'B'}, ALPHA_IRA, "A B"},               // extension form feed
      {{'x', 0x1B, 0x28, 'y', 0x1B, 0x29}, ALPHA_IRA, "x{y}"},  // extension pairs
      {{'x', 0x10, 'y', 0x1B}, ALPHA_IRA, "x y "},             // Greek capital, lone escape
      {{0x1B, 'Y', 0x1B, 0x00}, ALPHA_IRA, "Y@"},              // undefined extension codes
      {{'T', 0x7F}, ALPHA_IRA, "T\xE0"},
      {{'H', 'i'}, ALPHA_UCS2, "00480069"},
      // UCS2 holds the Greek capitals and the euro sign; control characters stay blanks.
      {{0x10, 0x1B, 0x65, 0x05, 0x0A, 0x1B, 0x0A}, ALPHA_UCS2, "0394" "20AC" "00E9" "0020" "0020"},
      {{0x1B, 'Y', 0x1B, 0x10}, ALPHA_UCS2, "0059" "0394"},
      {{'H', 'i'}, ALPHA_HEX, "4869"},
  };
  for (auto &c : cases) {
    char out[SMS_ADDRESS_TEXT_SIZE] = {};
    uint8_t toa = 0;
    ASSERT_NE(nullptr, DecodeAddrToStr(alpha(c.septets), out, &toa, 0, sizeof(out), 1, c.chset)) << c.want;
    EXPECT_STREQ(c.want, out);
    // Every alphanumeric address stores 0xD0 as its type-of-address octet.
    EXPECT_EQ(0xD0, toa);
  }
}

TEST(SmsAddress, OutputNeverPassesItsCapacity)
{
  // Each 15 prints as "15", so the dial text is '+' plus 96 characters: 97, or 98 bytes with the
  // terminator. Capacities 97 and 98 sit on that edge, 0 and 1 at the bottom.
  vant_sms_address a = numeric(std::vector<uint8_t>(48, 15), 1);  // 48 entries of "15"
  for (uint8_t dial : {0, 1}) {
    for (uint16_t cap : {0, 1, 5, 50, 97, 98}) {
      // Bytes from cap on are preset to '#' and must survive, whatever the call returns.
      std::vector<char> out(cap + 8, '#');
      uint8_t toa = 0;
      DecodeAddrToStr(a, out.data(), &toa, 0, cap, dial, ALPHA_IRA);
      for (size_t i = cap; i < out.size(); i++)
        ASSERT_EQ('#', out[i]) << int(dial) << " " << cap;
    }
  }
  char out[200];
  uint8_t toa = 0;
  ASSERT_NE(nullptr, DecodeAddrToStr(a, out, &toa, 0, sizeof(out), 1, ALPHA_IRA));
  EXPECT_EQ(1u + 96, strlen(out));
}

TEST(SmsAddress, Helpers)
{
  // 42 becomes 0x42. 0x59 reads back as 59 with result 1, while 0x5A has a nibble above 9, returns
  // 0 and clears the value.
  EXPECT_EQ(0x42, vant_sms_int_to_bcd(42));
  uint8_t v = 7;
  EXPECT_EQ(1, vant_sms_bcd_to_int(0x59, &v));
  EXPECT_EQ(59, v);
  EXPECT_EQ(0, vant_sms_bcd_to_int(0x5A, &v));
  EXPECT_EQ(0, v);
  char dst[4] = {};
  // The copy stops at the smaller of the two lengths and returns the bytes copied.
  EXPECT_EQ(3u, vant_sms_copy_bounded(dst, 3, "abcdef", 6));
  EXPECT_EQ(0u, vant_sms_copy_bounded(dst, 0, "abc", 3));
  // Separate literals keep "\0" and "5" from merging into the single escape "\05"; index 0 is an
  // embedded NUL.
  const char *chars = "\0" "5" "b" "d" "E" ";" "*" "#" "+" "w" "!" "x";
  int want[] = {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 11, 12};
  for (int i = 0; i < 12; i++)
    EXPECT_EQ(want[i], vant_sms_dial_char_code(chars + i)) << i;
}

}  // namespace
