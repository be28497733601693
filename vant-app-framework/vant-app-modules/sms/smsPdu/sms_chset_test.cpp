/*
 * Exercises the character-set conversions and text helpers declared in sms_chset.h with
 * GoogleTest. A local helper wraps vant_sms_convert_chset around a canary-filled buffer and turns
 * the returned terminator pointer into a string, or into nullopt on failure, so table rows can
 * compare whole outputs, embedded zeros included. Further tests cover empty input for every pair
 * of identifiers, the out_max bound, 8-bit input counted through out_max, logged reasons, per-call
 * counters, the single-character maps, quote stripping, list search, radix conversion,
 * case-insensitive comparison and the UCS2 unit count. Log checks read what vant_test_log collects
 * while it lives.
 */
#include "sms_chset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "sms_test_util.h"
#include "vant_test_log.h"

namespace {

// Runs one conversion into a buffer with canaries; the output up to the terminator, or nothing.
std::optional<std::string> convert(const std::string &in, uint32_t in_char, uint32_t out_char,
                                   uint16_t out_max, bool drop = false,
                                   sms_chset_counters *counters = nullptr)
{
  // 64 bytes is more than any out_max used here needs, even with one extra byte per escape pair
  // toward septets. The 0xAA fill means a byte the conversion never wrote cannot pass for the zero
  // checked below.
  uint8_t out[64];
  memset(out, 0xAA, sizeof(out));
  std::string input = in;
  // Two NUL bytes are appended so that raw UCS2 input, which ends only at a zero 16-bit unit,
  // finds a whole zero unit after the given units; NUL-terminated sets stop at the first of them.
  input.append(2, '\0');
  // A call without counters gets a fresh zeroed set, so a '$' never inherits a count from an
  // earlier call.
  sms_chset_counters local{};
  uint8_t *end = vant_sms_convert_chset(reinterpret_cast<const uint8_t *>(input.data()), in_char, out,
                                        out_char, out_max, drop, counters ? counters : &local);
  if (!end)
    return std::nullopt;
  size_t n = static_cast<size_t>(end - out);
  // end points at the terminator, or for raw UCS2 at its second byte. For example, "A" to
  // ALPHA_PBM_UCS2 writes 'A', 0, 0, 0, returns out + 3 and gives n = 2.
  if (out_char == ALPHA_PBM_UCS2)
    n--;  // the first byte of the two-byte terminator
  EXPECT_EQ(out[n], 0);
  return std::string(reinterpret_cast<char *>(out), n);
}

// One table row. A want without a value means the conversion must return NULL.
struct Case {
  const char *name;
  std::string in;
  uint32_t in_char;
  uint32_t out_char;
  bool drop;
  std::optional<std::string> want;
};

// Every row runs with out_max 32, well above the longest expected output, so the results show
// character rules rather than the output bound. Rows with drop set show that dropping only swaps a
// space for a character without counterpart: the GSM byte 0x80, HEX to raw UCS2, septets as input
// and unknown identifiers still fail.
TEST(ChsetTest, CharacterRules)
{
  // An empty optional stands for an expected NULL return.
  const std::optional<std::string> fail;
  const Case cases[] = {
      {"IRA to GSM text", "A@b", ALPHA_IRA, ALPHA_GSM, false, std::string("\x41\xE6\x62")},
      {"IRA to septets", "A@b", ALPHA_IRA, ALPHA_GSM_SEPTET, false, std::string("A\0b", 3)},
      {"IRA bracket to GSM text stays", "[", ALPHA_IRA, ALPHA_GSM, false, std::string("[")},
      {"IRA bracket to septets", "[", ALPHA_IRA, ALPHA_GSM_SEPTET, false, std::string("\x1B\x3C")},
      {"IRA e-acute to septets", "\xE9", ALPHA_IRA, ALPHA_GSM_SEPTET, false, std::string("\x05")},
      {"IRA underscore and dollar to septets", "_$", ALPHA_IRA, ALPHA_GSM_SEPTET, false, std::string("\x11\x02")},
      // Septets carry a character or nothing: GSM 0x60 is the inverted question mark, 0x1E the
      // sharp s, and form feed is the page break of the extension table.
      {"IRA grave to septets", "`", ALPHA_IRA, ALPHA_GSM_SEPTET, false, fail},
      {"IRA control to septets", "\x01", ALPHA_IRA, ALPHA_GSM_SEPTET, false, fail},
      {"IRA 0x1E to septets", "\x1E", ALPHA_IRA, ALPHA_GSM_SEPTET, false, fail},
      {"IRA form feed to septets", "a\f", ALPHA_IRA, ALPHA_GSM_SEPTET, false, std::string("a\x1B\x0A")},
      {"IRA without counterpart dropped", "\xFF", ALPHA_IRA, ALPHA_GSM, true, std::string(" ")},
      {"IRA to UCS2", "A\xE9", ALPHA_IRA, ALPHA_UCS2, false, std::string("004100E9")},
      {"IRA to HEX", "A\n", ALPHA_IRA, ALPHA_HEX, false, std::string("410A")},
      {"IRA to raw UCS2", "A", ALPHA_IRA, ALPHA_PBM_UCS2, false, std::string("A\0", 2)},
      {"IRA C1 byte to UCS2", "\x90", ALPHA_IRA, ALPHA_UCS2, false, std::string("0090")},
      {"IRA C1 byte to GSM", "\x90", ALPHA_IRA, ALPHA_GSM, false, fail},
      {"UCS2 Delta to GSM", "0394", ALPHA_UCS2, ALPHA_GSM, false, std::string("\x10")},
      {"UCS2 lower-case Phi", "03a6", ALPHA_UCS2, ALPHA_GSM, false, std::string("\x12")},
      {"UCS2 C1 code point is no Delta", "0090", ALPHA_UCS2, ALPHA_GSM, true, std::string(" ")},
      // A character without a 7-bit form fails unless dropping is asked for; form feed has one.
      {"UCS2 C1 code point to GSM", "0090", ALPHA_UCS2, ALPHA_GSM, false, fail},
      {"UCS2 zero to septets", "0000", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, fail},
      {"UCS2 tab to septets", "0009", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, fail},
      {"UCS2 grave to septets", "0060", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, fail},
      {"UCS2 a-acute to septets", "00E1", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, fail},
      {"UCS2 a-acute to septets dropped", "00E1", ALPHA_UCS2, ALPHA_GSM_SEPTET, true, std::string(" ")},
      {"UCS2 form feed to septets", "000C", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, std::string("\x1B\x0A")},
      {"UCS2 at sign to septets", "0040", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, std::string("\0", 1)},
      // The euro sign and the Greek capitals map straight between UCS2 and GSM; the Latin-1
      // based sets keep their rules.
      {"UCS2 euro to GSM", "20AC", ALPHA_UCS2, ALPHA_GSM, false, std::string("\x1B\x65")},
      {"UCS2 euro to septets", "004120ac", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, std::string("A\x1B\x65")},
      {"UCS2 euro to PBM 8-bit", "20AC", ALPHA_UCS2, ALPHA_PBM_8BIT, false, fail},
      {"UCS2 euro to IRA", "20AC", ALPHA_UCS2, ALPHA_IRA, false, fail},
      {"UCS2 Omega to septets", "03A9", ALPHA_UCS2, ALPHA_GSM_SEPTET, false, std::string("\x15")},
      {"UCS2 bracket to GSM", "005B", ALPHA_UCS2, ALPHA_GSM, false, std::string("\x1B\x3C")},
      {"UCS2 not hex", "00G1", ALPHA_UCS2, ALPHA_IRA, true, fail},
      {"UCS2 to IRA", "0041", ALPHA_UCS2, ALPHA_IRA, false, std::string("A")},
      {"UCS2 high to IRA", "0141", ALPHA_UCS2, ALPHA_IRA, false, fail},
      {"UCS2 to HEX keeps case", "00ab", ALPHA_UCS2, ALPHA_HEX, false, std::string("ab")},
      {"UCS2 to raw UCS2", "0394", ALPHA_UCS2, ALPHA_PBM_UCS2, false, std::string("\x94\x03")},
      {"GSM Delta to IRA", "\x10", ALPHA_GSM, ALPHA_IRA, false, fail},
      {"GSM Delta to IRA dropped", "\x10", ALPHA_GSM, ALPHA_IRA, true, std::string(" ")},
      {"GSM Delta to UCS2", "\x10", ALPHA_GSM, ALPHA_UCS2, false, std::string("0394")},
      {"GSM euro to UCS2", "\x1B\x65", ALPHA_GSM, ALPHA_UCS2, false, std::string("20AC")},
      {"GSM form feed to UCS2", "\x1B\x0A", ALPHA_GSM, ALPHA_UCS2, false, std::string("000C")},
      {"GSM Greek to UCS2", "\x12\x13\x14\x15\x16", ALPHA_GSM, ALPHA_UCS2, false, std::string("03A60393039B03A903A0")},
      {"GSM more Greek to UCS2", "\x17\x18\x19\x1A", ALPHA_GSM, ALPHA_UCS2, false, std::string("03A803A30398039E")},
      {"GSM escape at the end", "A\x1B", ALPHA_GSM, ALPHA_UCS2, false, std::string("00410020")},
      {"GSM brace to UCS2", "\x1B\x28", ALPHA_GSM, ALPHA_UCS2, false, std::string("007B")},
      {"GSM high byte refused even dropping", "\x80", ALPHA_GSM, ALPHA_IRA, true, fail},
      {"GSM at sign forms", "\xE6", ALPHA_GSM, ALPHA_HEX, false, std::string("40")},
      {"GSM at sign to septets", "\xE6\x01", ALPHA_GSM, ALPHA_GSM_SEPTET, false, std::string("\0\x01", 2)},
      {"GSM to IRA", "\xE6\x01\x24", ALPHA_GSM, ALPHA_IRA, false, std::string("@\xA3\xA4")},
      {"HEX to 8-bit", "4A", ALPHA_HEX, ALPHA_8BIT, false, std::string("J")},
      {"HEX lower case refused", "4a", ALPHA_HEX, ALPHA_8BIT, false, fail},
      {"HEX to UCS2", "41", ALPHA_HEX, ALPHA_UCS2, false, std::string("0041")},
      {"HEX at sign to GSM", "40", ALPHA_HEX, ALPHA_GSM, false, std::string("\xE6")},
      {"HEX zero to IRA", "00", ALPHA_HEX, ALPHA_IRA, false, fail},
      {"HEX to raw UCS2 refused", "41", ALPHA_HEX, ALPHA_PBM_UCS2, true, fail},
      {"PBM Greek to UCS2", "\x93", ALPHA_PBM_8BIT, ALPHA_UCS2, false, std::string("0393")},
      {"PBM Greek to GSM", "\x93@", ALPHA_PBM_8BIT, ALPHA_GSM, false, std::string("\x13\xE6")},
      {"PBM high byte to IRA", "\xE9", ALPHA_PBM_8BIT, ALPHA_IRA, false, std::string(" ")},
      {"PBM to HEX refused", "A", ALPHA_PBM_8BIT, ALPHA_HEX, true, fail},
      {"raw UCS2 to UCS2", std::string("A\0\x94\x03", 4), ALPHA_PBM_UCS2, ALPHA_UCS2, false, std::string("00410394")},
      {"raw UCS2 high unit to IRA", std::string("\x94\x03", 2), ALPHA_PBM_UCS2, ALPHA_IRA, false, std::string(" ")},
      {"raw UCS2 bracket to septets", std::string("[\0", 2), ALPHA_PBM_UCS2, ALPHA_GSM_SEPTET, false, std::string("\x1B\x3C")},
      {"septets as input", "A", ALPHA_GSM_SEPTET, ALPHA_IRA, true, fail},
      {"no such output set", "A", ALPHA_IRA, ALPHA_MAX, true, fail},
      {"identifier above 8", "A", ALPHA_IRA, 9, true, fail},
  };
  // The optional is compared whole, so a NULL where text was expected, or the reverse, fails the
  // row named in the message.
  for (const Case &c : cases)
    EXPECT_EQ(convert(c.in, c.in_char, c.out_char, 32, c.drop), c.want) << c.name;
}

TEST(ChsetTest, EmptyInputConvertsToEmptyOutputForEveryPair)
{
  // Both loops include ALPHA_MAX, so all 81 pairs run. They include pairs that refuse any
  // non-empty text, such as septets as input, and the test expects each one to write just the
  // terminator and succeed.
  for (uint32_t in = 0; in <= ALPHA_MAX; in++) {
    for (uint32_t out = 0; out <= ALPHA_MAX; out++) {
      uint8_t buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
      // Two zero bytes give raw UCS2 input an immediate zero unit and every other set an immediate
      // end.
      const uint8_t empty[2] = {0, 0};
      // 8-bit input counts through out_max: room for the terminator alone.
      uint16_t out_max = in != ALPHA_8BIT ? 8 : out == ALPHA_PBM_UCS2 ? 2 : 1;
      uint8_t *end = dsatutil_convert_chset(empty, in, buf, out, out_max, 0);
      // ALPHA_PBM_UCS2 writes a two-byte terminator and returns its second byte, hence buf + 1;
      // only buf[0] is checked.
      EXPECT_EQ(end, out == ALPHA_PBM_UCS2 ? buf + 1 : buf) << in << " to " << out;
      EXPECT_EQ(buf[0], 0);
    }
  }
}

TEST(ChsetTest, OutputBound)
{
  // A full output ends the conversion successfully.
  EXPECT_EQ(convert("AB", ALPHA_IRA, ALPHA_UCS2, 9), std::string("00410042"));
  // With out_max 8, "0041" fills bytes 0 to 3. "0042" would fill 4 to 7 and leave no byte for the
  // terminator, so the conversion stops after one character and still succeeds; with 9, both fit.
  EXPECT_EQ(convert("AB", ALPHA_IRA, ALPHA_UCS2, 8), std::string("0041"));
  // Two GSM bytes and the terminator make exactly 3.
  EXPECT_EQ(convert("ABC", ALPHA_IRA, ALPHA_GSM, 3), std::string("AB"));
  // One unit and the two-byte terminator take 4 bytes; a second unit would need 6, more than 5.
  EXPECT_EQ(convert("AB", ALPHA_IRA, ALPHA_PBM_UCS2, 5), std::string("A\0", 2));
  // An escape pair that would leave no room for the terminator is not started.
  EXPECT_EQ(convert("0041005B", ALPHA_UCS2, ALPHA_GSM, 3), std::string("A"));
  EXPECT_EQ(convert("0041005B", ALPHA_UCS2, ALPHA_GSM, 4), std::string("A\x1B\x3C"));
  // Toward septets each pair takes one byte beyond out_max: out_max still counts characters.
  sms_chset_counters counters{};
  // Three characters and the terminator fill out_max 4, yet five bytes plus the terminator are
  // written: one extra byte for each of the two pairs, which gsm7_ext_count then reports.
  EXPECT_EQ(convert("[a]", ALPHA_IRA, ALPHA_GSM_SEPTET, 4, false, &counters),
            std::string("\x1B\x3C" "a\x1B\x3E"));
  EXPECT_EQ(counters.gsm7_ext_count, 2);
  // Not even the terminator fits.
  uint8_t out[1];
  // Even with dropping set, out_max 0 gives NULL.
  EXPECT_EQ(dsatutil_convert_chset(reinterpret_cast<const uint8_t *>("A"), ALPHA_IRA, out, ALPHA_IRA, 0, 1), nullptr);
}

TEST(ChsetTest, EightBitInputIsCountedThroughOutMax)
{
  const uint8_t raw[] = {0x01, 0x00, 0xAB, 0xFF};
  uint8_t out[16];
  // out_max 7 leaves room for three bytes as six hex digits plus the terminator. So 0x01, 0x00 and
  // 0xAB are read, the zero byte is taken as data, and 0xFF is never read.
  uint8_t *end = dsatutil_convert_chset(raw, ALPHA_8BIT, out, ALPHA_HEX, 2 * 3 + 1, 0);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out)), "0100AB");
  EXPECT_EQ(dsatutil_convert_chset(raw, ALPHA_8BIT, out, ALPHA_8BIT, 3, 1), nullptr);
}

TEST(ChsetTest, BadLengthsAndSetsAreLogged)
{
  // Each of the three conversions below fails and logs one reason, which the checks look up in the
  // collected text.
  vant_test_log log;
  // Three characters are not a whole number of four-digit UCS2 characters.
  EXPECT_FALSE(convert("004", ALPHA_UCS2, ALPHA_IRA, 16));
  EXPECT_TRUE(log.has("incorrect input string len 3 for char set size 4")) << log.all();
  EXPECT_FALSE(convert("A", ALPHA_PBM_8BIT, ALPHA_8BIT, 16));
  EXPECT_TRUE(log.has("Conversion from PBM alpha limited to IRA, GSM, UCS2"));
  EXPECT_FALSE(convert(std::string("A\0", 2), ALPHA_PBM_UCS2, ALPHA_HEX, 16));
  EXPECT_TRUE(log.has("Conversion from ALPHA_PBM_UCS2 is limited to IRA, GSM, UCS2"));
  // Three failing calls, each logging a call line and one message, give six line ends.
  EXPECT_EQ(log.count("\r\n"), 6);  // the call line and each message are followed by one
}

TEST(ChsetTest, DollarCountIsPerCall)
{
  // Without a count of its own a '$' is plain 0x24; a caller's count turns it back into 0x02.
  EXPECT_EQ(convert("$$", ALPHA_IRA, ALPHA_GSM, 8), std::string("\x24\x24"));
  sms_chset_counters counters{1, 0};
  // With one '$' counted, the first '$' becomes 0x02 and lowers the count to 0, so the second is
  // written as plain 0x24.
  EXPECT_EQ(convert("$$", ALPHA_IRA, ALPHA_GSM, 8, false, &counters), std::string("\x02\x24"));
  EXPECT_EQ(counters.charater_flag, 0);
  // This call gets the helper's fresh counters, which shows the count above did not persist.
  EXPECT_EQ(convert("$", ALPHA_IRA, ALPHA_GSM, 8), std::string("\x24"));
}

TEST(ChsetTest, SingleCharacterMaps)
{
  // An escape pair, a Greek code, the euro's escape pair, and a trailing escape before the
  // terminator. The caller steps past the second byte of each pair itself.
  const uint8_t gsm[] = {0x1B, 0x3E, 0x12, 0x1B, 0x65, 0x1B, 0x00};
  const uint8_t *cursor = gsm;
  uint8_t c;
  vant_sms_gsm_to_ira_special(&cursor, &c);
  EXPECT_EQ(c, ']');
  EXPECT_EQ(cursor, gsm + 1);
  cursor++;
  vant_sms_gsm_to_ira_special(&cursor, &c);
  // GSM 0x12 comes back as 0x80 + 0x12.
  EXPECT_EQ(c, 0x92);
  cursor++;
  vant_sms_gsm_to_ira_special(&cursor, &c);
  // A character without a Latin-1 form yields a space, yet the cursor still moves onto the pair's
  // second byte.
  EXPECT_EQ(c, ' ');
  EXPECT_EQ(cursor, gsm + 4);
  cursor++;
  vant_sms_gsm_to_ira_special(&cursor, &c);
  EXPECT_EQ(c, ' ');
  EXPECT_EQ(cursor, gsm + 5);  // a trailing escape does not step onto the terminator

  uint8_t out[2] = {0, 0};
  uint8_t *w = out;
  // An extension character fills two bytes and leaves w on the second, so the caller advances once
  // more before writing on.
  vant_sms_ira_to_gsm_special('~', &w);
  EXPECT_EQ(sms_to_hex(out, 2), "1B3D");
  EXPECT_EQ(w, out + 1);
  struct {
    uint8_t in;
    uint8_t want;
  } singles[] = {{'$', 0x02}, {'_', 0x11}, {0x9A, 0x1A}, {0xDF, 0x1E}, {'`', ' '}, {0x07, ' '}, {0xAE, ' '}};
  for (auto s : singles) {
    w = out;
    vant_sms_ira_to_gsm_special(s.in, &w);
    EXPECT_EQ(out[0], s.want) << int(s.in);
    EXPECT_EQ(w, out);
  }
}

TEST(ChsetTest, StripQuotes)
{
  char out[8];
  EXPECT_EQ(dsatutil_strip_quotes_out("\"abc\"", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "abc");
  // An empty quoted string succeeds with an empty result.
  EXPECT_EQ(dsatutil_strip_quotes_out("\"\"", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "");
  vant_test_log log;
  // Any text after the closing quote fails.
  EXPECT_EQ(dsatutil_strip_quotes_out("\"abc\"x", out, sizeof(out)), 0);
  EXPECT_TRUE(log.has("String is not terminated after end quote found"));
  EXPECT_EQ(dsatutil_strip_quotes_out("abc", out, sizeof(out)), 0);
  EXPECT_TRUE(log.has("The in_str must be quoted"));
  EXPECT_EQ(dsatutil_strip_quotes_out("\"abc", out, sizeof(out)), 0);
  // Size 4 holds three characters and the terminator, not four.
  EXPECT_EQ(dsatutil_strip_quotes_out("\"abc\"", out, 4), 1);
  EXPECT_EQ(dsatutil_strip_quotes_out("\"abcd\"", out, 4), 0);
  EXPECT_TRUE(log.has("The in_str has opened quotes, or out_str is small: 4"));
}

TEST(ChsetTest, ListSearch)
{
  // The expected results show tokens matching entries that differ only in letter case, or by
  // leading zeros on the entry's side: "1" finds "01" and "393" finds "0393". An empty token, or
  // "\"\"" once unquoted, gives 2, and the unknown mode 9 still matches.
  const char list[][DSAT_LIST_ENTRY] = {"01", "0393", "03A6", "IRA", ""};
  struct {
    const char *token;
    int mode;
    int want;
    uint32_t index;
  } cases[] = {
      {"0393", 0, 1, 1}, {"1", 0, 1, 0},      {"03a6", 2, 1, 2}, {"", 0, 2, 0},
      {"\"ira\"", 0, 1, 3}, {"\"ira\"", 1, 1, 3}, {"ira", 1, 0, 0}, {"\"\"", 0, 2, 0},
      {"393", 2, 1, 1}, {"0394", 2, 0, 0},     {"IRA", 9, 1, 3},
  };
  for (auto c : cases) {
    // 99 marks an untouched index. It is checked only on a match, the one result that sets it.
    uint32_t index = 99;
    EXPECT_EQ(dsatutil_srch_list(&index, list, c.token, c.mode), c.want) << c.token << " " << c.mode;
    if (c.want == 1) {
      EXPECT_EQ(index, c.index) << c.token;
    }
  }
  const char empty[][DSAT_LIST_ENTRY] = {""};
  uint32_t index = 0;
  // A list holding only its empty end entry matches nothing.
  EXPECT_EQ(dsatutil_srch_list(&index, empty, "A", 2), 0);
}

TEST(ChsetTest, NumbersInARadix)
{
  struct {
    uint32_t value;
    uint16_t radix;
    const char *want;
  } itoa_cases[] = {
      {255, 16, "FF"}, {0, 16, "0"}, {5, 2, "101"}, {0xFFFFFFFF, 2, "11111111111111111111111111111111"},
      {35, 36, "Z"},   {7, 0, ""},   {7, 1, ""},    {7, 37, ""},
  };
  for (auto c : itoa_cases) {
    char out[40];
    // Radixes 0, 1 and 37 fall outside 2 to 36 and produce just the terminator, returned at out.
    // The 32 binary digits of 0xFFFFFFFF plus the terminator fit in 40 bytes.
    char *end = psutil_itoa(c.value, out, c.radix);
    EXPECT_STREQ(out, c.want) << c.value << " radix " << c.radix;
    EXPECT_EQ(end, out + strlen(c.want));
  }

  struct {
    const char *text;
    int want;
    uint32_t value;
  } parse_cases[] = {
      {"1f", 0, 31},        {"1G", 2, 0},  {"", 1, 777},      {"  ", 1, 0},    {" 1 2", 0, 0x12},
      {"FFFFFFFF", 0, ~0u}, {"100000000", 2, 0}, {"-1", 2, 0}, {"0a", 0, 10},
  };
  for (auto c : parse_cases) {
    // The 777 start value shows what the parse wrote: "" leaves it alone, while "  " still reports
    // no digit but sets 0. Spaces are skipped anywhere, so " 1 2" reads 0x12, and "100000000"
    // needs one digit more than 32 bits hold.
    uint32_t value = 777;
    EXPECT_EQ(vant_sms_hex_to_bin(&value, c.text, 16), c.want) << c.text;
    if (c.want != 2) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  uint32_t value = 0;
  EXPECT_EQ(vant_sms_hex_to_bin(&value, "19", 10), 0);
  EXPECT_EQ(value, 19u);
  // 'A' is no digit in radix 10, so the result is 2.
  EXPECT_EQ(vant_sms_hex_to_bin(&value, "1A", 10), 2);
}

TEST(ChsetTest, CompareAndUnitCount)
{
  EXPECT_EQ(vant_sms_strcasecmp("ucs2", "UCS2"), 0);
  EXPECT_LT(vant_sms_strcasecmp("abc", "abd"), 0);
  // Once case is ignored, "abc" sorts after its prefix "AB".
  EXPECT_GT(vant_sms_strcasecmp("abc", "AB"), 0);
  const uint8_t units[] = {0x41, 0x00, 0x00, 0x04, 0x00, 0x00};
  // Units are low byte first: 0x0041, then 0x0400. The zero high byte of the first unit does not
  // end the count; only the whole zero unit after the second does.
  EXPECT_EQ(vant_sms_ucs2_strlen(units), 2);
}

}  // namespace
