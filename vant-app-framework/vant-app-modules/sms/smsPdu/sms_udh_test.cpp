/*
 * Tests the user-data-header codec. Each test hex-encodes a header, decodes it with
 * DecodeUserDataHeader, and either reads fields back or re-encodes it with
 * sms_ts_encode_user_data_header. Refused input is checked through the return values, the elements
 * that are kept, and the log lines captured by vant_test_log. The decode helper passes the UDHL
 * octet plus one as the length, the way the TP-UD decoder does. The encode helper checks that the
 * returned UDHL matches the octet actually written at out[0].
 */
#include "sms_udh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms_msg_test_util.h"
#include "vant_test_log.h"

namespace {

// Builds long element bodies by repeating one octet's hex text n times.
std::string repeat(const char *octet_hex, int n)
{
  std::string s;
  for (int i = 0; i < n; i++)
    s += octet_hex;
  return s;
}

// Decodes a whole header (UDHL first) as the TP-UD decoder passes it.
int decode(const std::vector<uint8_t> &header, sms_ts_user_data &ud)
{
  // The length passed is the UDHL plus one, so it counts the UDHL octet itself; the header must
  // start with its UDHL.
  return DecodeUserDataHeader(static_cast<uint32_t>(header[0]) + 1, header.data(), &ud, ud.headers);
}

std::string encode(const sms_ts_udh_ie *ies, int count)
{
  uint8_t out[256];
  // Filling with 0xAA makes any octet inside the returned length that the encoder did not write
  // show up as AA in the hex.
  memset(out, 0xAA, sizeof(out));
  uint8_t udhl = sms_ts_encode_user_data_header(count, ies, out);
  EXPECT_EQ(out[0], udhl);
  return sms_to_hex(out, udhl + 1u);
}

// Every element decodes and encodes back to the same octets, with the size the length
// function gives.
TEST(UdhTest, EveryElementRoundTrips)
{
  // Each entry is the IEI, the IEDL and the data. The large entries use IEDL 0x81 (1 + 128) and
  // the small ones 0x21 (1 + 32), which the size check compares with the fixed picture sizes. The
  // extended object has IEDL 10, made of 7 header octets and 3 data octets.
  const std::string elements[] = {
      "0003 2A0201",                                  // concatenation, 8-bit reference
      "0804 123403 02",                               // concatenation, 16-bit reference
      "0102 8003",                                    // special SMS indication
      "0402 E2E2",                                    // ports, 8-bit
      "0504 0B8423F0",                                // ports, 16-bit
      "0A03 000511",                                  // text formatting
      "0A04 00051121",                                // text formatting with colours
      "0B02 0005",                                    // predefined sound
      "0C03 00AABB",                                  // user-defined sound
      "0D02 0107",                                    // predefined animation
      "0E81 00" + repeat("5A", 128),                  // large animation
      "0F21 01" + repeat("A5", 32),                   // small animation
      "1081 02" + repeat("3C", 128),                  // large picture
      "1121 03" + repeat("C3", 32),                   // small picture
      "1205 000102AABB",                              // variable picture 8 x 2
      "1301 02",                                      // user prompt indicator
      "140A 01 0003 00 01 0010 414243",               // extended object, first segment
      "2001 10",                                      // RFC 822 header
      "2401 0D",                                      // single shift, a language added in Rel-9
      "2501 01",                                      // locking shift
      "0603 010203",                                  // SMSC control parameters, kept raw
      "7000",                                         // an unknown element without data
  };
  for (const std::string &element : elements) {
    std::vector<uint8_t> body = sms_hex(element);
    // Prepends a UDHL equal to the body size, so each case is a header holding exactly one
    // element.
    std::vector<uint8_t> header = {static_cast<uint8_t>(body.size())};
    header.insert(header.end(), body.begin(), body.end());
    sms_ts_user_data ud{};
    // A successful decode returns the UDHL.
    ASSERT_EQ(decode(header, ud), header[0]) << element;
    ASSERT_EQ(ud.num_headers, 1) << element;
    EXPECT_EQ(ud.headers[0].type, body[0]) << element;
    EXPECT_EQ(sms_ts_udh_ie_length(&ud.headers[0]), body.size()) << element;
    // Re-encoding the decoded record must reproduce the same octets, including the UDHL.
    EXPECT_EQ(encode(ud.headers, 1), sms_to_hex(header)) << element;
  }
}

TEST(UdhTest, DecodedFields)
{
  sms_ts_user_data ud{};
  // The reference octet 0x2A reads back as 42.
  ASSERT_EQ(decode(sms_hex("05 00032A0201"), ud), 5);
  EXPECT_EQ(ud.headers[0].u.concat_8.ref, 42);
  EXPECT_EQ(ud.headers[0].u.concat_8.total, 2);
  EXPECT_EQ(ud.headers[0].u.concat_8.seq, 1);

  // Two elements of 6 octets each make 0x0C. The ports 0x0B84 and 0x23F0 read back as 2948 and
  // 9200.
  ASSERT_EQ(decode(sms_hex("0C 0804123403 02 0504 0B8423F0"), ud), 12);
  ASSERT_EQ(ud.num_headers, 2);
  EXPECT_EQ(ud.headers[0].u.concat_16.ref, 0x1234);
  EXPECT_EQ(ud.headers[0].u.concat_16.total, 3);
  EXPECT_EQ(ud.headers[0].u.concat_16.seq, 2);
  EXPECT_EQ(ud.headers[1].u.port_16.dest_port, 2948);
  EXPECT_EQ(ud.headers[1].u.port_16.orig_port, 9200);

  ASSERT_EQ(decode(sms_hex("04 0402E2E2"), ud), 4);
  EXPECT_EQ(ud.headers[0].u.port_8.dest_port, 226);

  struct {
    const char *octets;
    int store;
    int kind;
    int count;
  } special[] = {{"8003", 2, 0, 3}, {"0105", 1, 1, 5}, {"8701", 2, 4, 1}, {"0301", 1, 3, 1}};
  for (auto c : special) {
    sms_ts_user_data s{};
    ASSERT_EQ(decode(sms_hex(std::string("04 0102") + c.octets), s), 4) << c.octets;
    EXPECT_EQ(s.headers[0].u.special_sm.store, c.store) << c.octets;
    EXPECT_EQ(s.headers[0].u.special_sm.kind, c.kind) << c.octets;
    EXPECT_EQ(s.headers[0].u.special_sm.count, c.count) << c.octets;
  }

  // 0xD6 splits into alignment 2, font size 1, bold, no italic, underline and strikethrough. IEDL
  // 3 means there is no colour octet.
  ASSERT_EQ(decode(sms_hex("05 0A03 0205 D6"), ud), 5);
  const sms_ts_udh_text_formatting &f = ud.headers[0].u.text_formatting;
  EXPECT_EQ(f.start_pos, 2);
  EXPECT_EQ(f.text_len, 5);
  EXPECT_EQ(f.alignment, 2);
  EXPECT_EQ(f.font_size, 1);
  EXPECT_EQ(f.bold, 1);
  EXPECT_EQ(f.italic, 0);
  EXPECT_EQ(f.underline, 1);
  EXPECT_EQ(f.strikethrough, 1);
  EXPECT_EQ(f.has_colour, 0);
  EXPECT_EQ(sms_ts_udh_ie_length(&ud.headers[0]), 5);
  // The colour octet 0x21 gives foreground 1 from the low nibble and background 2 from the high
  // one.
  ASSERT_EQ(decode(sms_hex("06 0A04 000000 21"), ud), 6);
  EXPECT_EQ(ud.headers[0].u.text_formatting.fg_colour, 1);
  EXPECT_EQ(ud.headers[0].u.text_formatting.bg_colour, 2);

  // A sound holding only a position decodes with a length of 0, and its unused record octets are
  // expected to read 0xFF.
  ASSERT_EQ(decode(sms_hex("03 0C01 07"), ud), 3);
  EXPECT_EQ(ud.headers[0].u.user_def_sound.data_len, 0);
  EXPECT_EQ(ud.headers[0].u.user_def_sound.position, 7);
  EXPECT_EQ(ud.headers[0].u.user_def_sound.data[127], 0xFF);

  // The width octet 01 reads back as 8 pixels.
  ASSERT_EQ(decode(sms_hex("07 1205 00 01 02 AABB"), ud), 7);
  EXPECT_EQ(ud.headers[0].u.var_picture.width, 8);
  EXPECT_EQ(ud.headers[0].u.var_picture.height, 2);
  EXPECT_EQ(ud.headers[0].u.var_picture.data[1], 0xBB);

  ASSERT_EQ(decode(sms_hex("03 2401 0D"), ud), 3);
  EXPECT_EQ(ud.headers[0].u.nat_lang_ss.language, 13);

  // IEI 6 has no decoder of its own, so it is kept raw as an "other" record.
  ASSERT_EQ(decode(sms_hex("05 0603 010203"), ud), 5);
  EXPECT_EQ(ud.headers[0].u.other.id, 6);
  EXPECT_EQ(ud.headers[0].u.other.data_len, 3);
}

TEST(UdhTest, ExtendedObjectSegments)
{
  vant_test_log log;
  sms_ts_user_data ud{};
  // The seven header octets are split into fields, and only the 3 octets after them count as data.
  ASSERT_EQ(decode(sms_hex("0C 140A 07 0102 03 04 0506 414243"), ud), 12);
  const sms_ts_udh_eo &first = ud.headers[0].u.eo;
  EXPECT_EQ(first.first_segment, 1);
  EXPECT_EQ(first.data_len, 3);
  EXPECT_EQ(first.reference, 7);
  EXPECT_EQ(first.length, 0x0102);
  EXPECT_EQ(first.control, 3);
  EXPECT_EQ(first.object_type, 4);
  EXPECT_EQ(first.position, 0x0506);

  // Behind a 16-bit concatenation element of part 2 the element continues an object.
  ASSERT_EQ(decode(sms_hex("12 0804 0001 03 02 140A 07010203040506414243"), ud), 0x12);
  // The decoder reports part 2 as not being a first segment.
  EXPECT_TRUE(log.has("SMS_UDH_CONCAT_16 not first segment"));
  // In a continuation, all ten octets after the IEDL are data.
  EXPECT_EQ(ud.headers[1].u.eo.first_segment, 0);
  EXPECT_EQ(ud.headers[1].u.eo.data_len, 10);
  // The same element behind part 1 is read as a first segment again.
  ASSERT_EQ(decode(sms_hex("12 0804 0001 03 01 140A 07010203040506414243"), ud), 0x12);
  EXPECT_EQ(ud.headers[1].u.eo.first_segment, 1);

  // A continuation re-encodes without the seven octets.
  sms_ts_udh_ie ie{};
  // The zeroed record has first_segment 0, so it encodes as a continuation: 14 02 AB CD, 4 octets
  // in all.
  ie.type = SMS_UDH_EXTENDED_OBJECT;
  ie.u.eo.data_len = 2;
  ie.u.eo.data[0] = 0xAB;
  ie.u.eo.data[1] = 0xCD;
  EXPECT_EQ(encode(&ie, 1), "041402ABCD");
  EXPECT_EQ(sms_ts_udh_ie_length(&ie), 4);
}

// A bad element is left out and the valid ones beside it kept; a header whose elements do not add
// up to its length gives none. The header keeps its length either way, so it never becomes text.
TEST(UdhTest, BadElementsAreLeftOut)
{
  struct {
    const char *name;
    std::string header;
    std::string elements;  // as sms_udh_text shows them
    std::vector<const char *> logs;
  } cases[] = {
      {"part 3 of 2", "05 00032A0203", "",
       {"UDH Header Contact 8 with out of bound max messages", "Bad UDH: pos=2, data[pos]=3"}},
      {"part 0", "05 00032A0200", "", {"Bad UDH: pos=2, data[pos]=3"}},
      {"0 parts", "05 00032A0000", "", {"Bad UDH: pos=2, data[pos]=3"}},
      {"concatenation 8 of length 4", "06 00042A020100", "", {"UDH Header Concat 8 Present with invalid data length = 4"}},
      {"concatenation 16 of part 0", "06 0804123403 00", "", {"Bad UDH: pos=2, data[pos]=4"}},
      {"a port beside a bad concatenation", "0B 0504 0B84 23F0 00032A0200", "p16 9200>2948",
       {"Bad UDH: pos=8, data[pos]=3"}},
      {"a bad concatenation before a good one", "0A 00032A0200 00032B0302", "c8 43 3/2", {}},
      {"one octet left over", "06 00032A0201 00", "", {"SMS UDH could not be decoded"}},
      {"element longer than the header", "05 00042A0201", "", {"SMS UDH could not be decoded"}},
      {"a valid element, then one past the header", "0A 00032A0201 0504 0B84 23", "",
       {"SMS UDH could not be decoded"}},
      {"UDHL 1", "01 00", "", {"SMS UDH could not be decoded"}},
      {"user sound too long", "84 0C82" + repeat("00", 130), "", {"Max Size Exceed Header id 12 "}},
      {"user sound without data", "02 0C00", "", {"SMS UDH Header User Defined Sound Present with no Data"}},
      {"picture size mismatch", "08 1206 00 01 02 AABBCC", "",
       {"SMS UDH Header Var Picture, pic size value mismatch with heigt and weight"}},
      {"picture too wide", "05 1203 00 20 00", "", {"SMS UDH Header Var Picture, pic width is too large"}},
      // Sizes would lie beyond the element: refused before they are read.
      {"picture without sizes", "04 1202 00 01", "", {"SMS UDH Header Var Picture Present with invalid data length = 2"}},
      {"small picture of 32", "22 1120 00" + repeat("00", 31), "",
       {"SMS UDH Header Small Picture Present with invalid data legnth = 32"}},
      {"small animation of 32", "22 0F20 00" + repeat("00", 31), "", {"Bad UDH: pos=2, data[pos]=32"}},
      {"language shift of length 2", "04 2402 0101", "",
       {"SMS UDH National Lang Single Shift Present with invalid data length = 2"}},
      {"extended object without data", "02 1400", "", {"SMS UDH Extended Object present with no Data"}},
      {"extended object first segment too short", "08 1406 000000000000", "",
       {" SMS UDH Extended Object presents invalid UDHL:6"}},
      {"extended object behind a broken element", "08 1402 0000 0005 0000", "",
       {"sms_ts_udh_decode_first_seg_check failed"}},
  };
  for (const auto &c : cases) {
    vant_test_log log;
    sms_ts_user_data ud{};
    // Starting from 5 shows that decoding sets num_headers again instead of keeping an old count.
    ud.num_headers = 5;
    std::vector<uint8_t> header = sms_hex(c.header);
    // Even a refused header decodes to its own UDHL, so the caller skips it as a header.
    EXPECT_EQ(decode(header, ud), header[0]) << c.name;
    // An empty string means no element was kept.
    EXPECT_EQ(sms_udh_text(ud), c.elements) << c.name;
    for (const char *line : c.logs)
      EXPECT_TRUE(log.has(line)) << c.name << ": " << line << "\n" << log.all();
  }
}

TEST(UdhTest, LengthAndElementLimits)
{
  vant_test_log log;
  sms_ts_user_data ud{};
  const uint8_t header[] = {0x05, 0x00, 0x03, 0x2A, 0x02, 0x01};
  // A UDHL of 5 needs 6 octets, but the user data holds only 5, so the decode fails with 255.
  EXPECT_EQ(DecodeUserDataHeader(5, header, &ud, ud.headers), 255);
  EXPECT_TRUE(log.has("Invalid UDHL 6 (exceeds UD length 5)"));
  // A zero length returns 0 and logs the null-pointer message.
  EXPECT_EQ(DecodeUserDataHeader(0, header, &ud, ud.headers), 0);
  EXPECT_TRUE(log.has("null pointer in sms_ts_decode_user_data_header"));
  // A UDHL of 140 needs 141 octets, which is refused with 255.
  std::vector<uint8_t> big = sms_hex("8C" + repeat("00", 0x8C));
  EXPECT_EQ(DecodeUserDataHeader(0x8D, big.data(), &ud, ud.headers), 255) << "cut to 140";

  // Eight user prompts: the first seven are kept and the rest ignored; seven exactly say so too.
  EXPECT_EQ(decode(sms_hex("18" + repeat("130101", 8)), ud), 24);
  EXPECT_EQ(ud.num_headers, 7);
  EXPECT_TRUE(log.has("decode_udh: Num Headers has exceeded SMS_MAX_UD_HEADERS"));
  log.clear();
  // Reaching the limit exactly also logs the message.
  EXPECT_EQ(decode(sms_hex("15" + repeat("130101", 7)), ud), 21);
  EXPECT_EQ(ud.num_headers, 7);
  EXPECT_TRUE(log.has("decode_udh: Num Headers has exceeded SMS_MAX_UD_HEADERS"));
}

TEST(UdhTest, EncoderRefusals)
{
  vant_test_log log;
  // Null elements still write a UDHL of 0.
  EXPECT_EQ(encode(nullptr, 0), "00");
  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  // A count of 0 leaves out[0] at its fill value.
  EXPECT_EQ(sms_ts_encode_udh_if_present(0, nullptr, out), 0);
  EXPECT_EQ(out[0], 0xAA);

  sms_ts_udh_ie ies[3]{};
  ies[0].type = SMS_UDH_CONCAT_8;  // total 0: left out
  ies[1].type = SMS_UDH_SPECIAL_SM;
  ies[1].u.special_sm = {SMS_UDH_SPECIAL_SM_STORE, SMS_MSG_WAITING_EXTENDED, 1};
  ies[2].type = SMS_UDH_CONCAT_16;
  ies[2].u.concat_16 = {0xBEEF, 2, 3};  // part 3 of 2: left out
  // Only the special indication survives: 01 02 87 01, so the UDHL is 4.
  EXPECT_EQ(encode(ies, 3), "04" "01028701");
  EXPECT_TRUE(log.has("SMS UDH Header id 0 Present with no Data"));
  EXPECT_TRUE(log.has("SMS UDH Header id 8 Present with no Data"));
  // ies[0] is refused, so the UDHL written and returned is 0.
  EXPECT_EQ(sms_ts_encode_udh_if_present(1, ies, out), 0);

  sms_ts_udh_ie eo{};
  eo.type = SMS_UDH_EXTENDED_OBJECT;
  eo.u.eo.first_segment = 1;
  // 125 data octets plus 7 header octets give 132, over the extended-object limit.
  eo.u.eo.data_len = 125;
  EXPECT_EQ(encode(&eo, 1), "00");
  EXPECT_TRUE(log.has("UDH EO data too long: 132"));

  // Records that claim more octets than they hold are left out rather than read beyond.
  sms_ts_udh_ie oversized[3]{};
  oversized[0].type = SMS_UDH_USER_DEF_SOUND;
  // A length of 129 is over the sound limit.
  oversized[0].u.user_def_sound.data_len = 129;
  oversized[1].type = SMS_UDH_VAR_PICTURE;
  // 248 × 8 pixels need 248 octets, more than the picture record holds.
  oversized[1].u.var_picture.width = 248;
  oversized[1].u.var_picture.height = 8;
  oversized[2].type = 0x70;
  // 227 octets is over the limit for raw elements.
  oversized[2].u.other = {0x70, 227, {}};
  EXPECT_EQ(encode(oversized, 3), "00");
  EXPECT_EQ(sms_ts_udh_ie_length(nullptr), 0);

  // Only seven elements go out.
  sms_ts_udh_ie prompts[8]{};
  // Eight 3-octet prompts are given, seven are written, and 7 × 3 = 21 gives 0x15.
  for (sms_ts_udh_ie &p : prompts) {
    p.type = SMS_UDH_USER_PROMPT;
    p.u.user_prompt.num_objects = 1;
  }
  EXPECT_EQ(encode(prompts, 8), "15" + repeat("130101", 7));
}

}  // namespace
