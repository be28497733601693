/*
 * Unit tests for the SMS user-data codec: the data coding scheme octet in both directions, 7-bit
 * septet packing with fill bits, TP-UD encoding and decoding with a user-data header, and text
 * conversion between character sets. Helpers in the unnamed namespace build header elements, pack
 * septets behind a header, and wrap the text encoder and decoder so that cases can be written as
 * tables of hex. Tests that check a log message create a vant_test_log before the call and ask it
 * with has. Exact-size buffers and a canary block make any read or write past the data show up.
 */
#include "sms_ud.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sms_chset.h"
#include "sms_test_util.h"
#include "sms_udh.h"
#include "vant_test_log.h"

namespace {

// Expected field values of a decoded sms_ts_dcs, in the order the brace initialisers of the case
// tables give them.
struct DcsWant {
  int msg_class;
  int compressed;
  int alphabet;
  int msg_waiting;
  int active;
  int kind;
};

// Compares each checked field and tags every failure with the octet in hex, so the failing table
// row can be found.
void expect_dcs(const sms_ts_dcs &d, const DcsWant &w, int octet)
{
  EXPECT_EQ(d.msg_class, w.msg_class) << std::hex << octet;
  EXPECT_EQ(d.is_compressed, w.compressed) << std::hex << octet;
  EXPECT_EQ(d.alphabet, w.alphabet) << std::hex << octet;
  EXPECT_EQ(d.msg_waiting, w.msg_waiting) << std::hex << octet;
  EXPECT_EQ(d.msg_waiting_active, w.active) << std::hex << octet;
  EXPECT_EQ(d.msg_waiting_kind, w.kind) << std::hex << octet;
}

TEST(DcsTest, ReceivedAndClientValues)
{
  // Each row gives one DCS octet, what DecodeDcs should produce, the msg_waiting value that
  // sms_ts_decode_dcs_byte gives in its place, and the DetermineEncoding result.
  struct {
    uint8_t octet;
    DcsWant received;        // DecodeDcs
    int client_msg_waiting;  // sms_ts_decode_dcs_byte differs only here for the class group
    int encoding;            // DetermineEncoding
  } cases[] = {
      {0x00, {4, 0, 0, 0, 0, 0}, 0, 0},
      {0x08, {4, 0, 2, 0, 0, 0}, 0, 2},
      {0x0C, {4, 0, 0, 0, 0, 0}, 0, 3},
      {0x11, {1, 0, 0, 0, 0, 0}, 0, 0},
      {0x24, {4, 1, 1, 0, 0, 0}, 0, 1},
      // Automatic deletion group: class and alphabet as in the general group.
      {0x48, {4, 0, 2, 0, 0, 0}, 0, 2},
      {0x59, {1, 0, 2, 0, 0, 0}, 0, 2},
      {0x88, {4, 0, 0, 0, 0, 0}, 0, -6},  // reserved
      {0xC8, {4, 0, 0, 1, 1, 0}, 1, -6},
      {0xDB, {4, 0, 0, 2, 1, 3}, 2, -6},
      {0xE9, {4, 0, 2, 2, 1, 1}, 2, -6},
      {0xF6, {2, 0, 1, 3, 0, 0}, 0, 1},
      {0xF1, {1, 0, 0, 3, 0, 0}, 0, 0},
  };
  for (auto c : cases) {
    vant_test_log log;
    sms_ts_dcs d{};
    // DecodeDcs returns 1 and keeps the octet in raw_dcs; only the reserved octet 0x88 should log
    // as invalid.
    EXPECT_EQ(DecodeDcs(&c.octet, &d), 1);
    expect_dcs(d, c.received, c.octet);
    EXPECT_EQ(d.raw_dcs, c.octet);
    EXPECT_EQ(log.has("Invalid DCS: 88"), c.octet == 0x88) << std::hex << int(c.octet);

    sms_ts_dcs client{};
    // The client decoder gets the octet with bit 8 set, so each row also checks that bits above
    // the low octet leave the result unchanged; it returns the record it was given.
    EXPECT_EQ(sms_ts_decode_dcs_byte(&client, 0x100 | c.octet), &client);
    DcsWant want = c.received;
    want.msg_waiting = c.client_msg_waiting;
    expect_dcs(client, want, c.octet);
    EXPECT_EQ(DetermineEncoding(c.octet), c.encoding) << std::hex << int(c.octet);
  }
  vant_test_log log;
  // A null octet and record give 0 and the null-pointer log line.
  EXPECT_EQ(DecodeDcs(nullptr, nullptr), 0);
  EXPECT_TRUE(log.has("null pointer in sms_ts_decode_dcs"));
  // The unsupported-encoding message prints the octet in decimal, so 0xC0 shows as 192.
  DetermineEncoding(0xC0);
  EXPECT_TRUE(log.has("this encoding is not supported (tpDcs 192)"));
}

TEST(DcsTest, OutgoingOctet)
{
  // Each row is a record with its fields in brace order, followed by the octet that
  // sms_ts_encode_dcs_byte should write.
  struct {
    sms_ts_dcs dcs;
    uint8_t want;
  } cases[] = {
      {{4, 0, 0, 0, 0, 0, 0}, 0x00},
      {{1, 0, 2, 0, 0, 0, 0}, 0x19},
      {{4, 1, 1, 0, 0, 0, 0}, 0x24},
      {{4, 0, 0, 1, 0, 0, 0}, 0xC0},
      {{4, 0, 0, 2, 1, 3, 0}, 0xDB},
      {{4, 0, 2, 2, 1, 1, 0}, 0xE9},
      {{0, 0, 1, 3, 0, 0, 0}, 0xF4},
      {{4, 0, 0, 9, 2, 0, 0}, 0xE0},  // unknown group; an active flag other than 1 is not set
  };
  for (auto c : cases) {
    // Preset to 0xAA so that an octet the encoder failed to write would not match.
    uint8_t out = 0xAA;
    EXPECT_EQ(sms_ts_encode_dcs_byte(&c.dcs, &out), 1);
    EXPECT_EQ(out, c.want) << std::hex << int(c.want);
  }
  // A client's class group goes out in the general group with the same meaning.
  for (auto pair : {std::make_pair(0xF1, 0x11), std::make_pair(0xF6, 0x16)}) {
    sms_ts_dcs d{};
    uint8_t out = 0;
    // The decoded class-group record goes straight back to the encoder: 0xF1 comes out as 0x11 and
    // 0xF6 as 0x16.
    sms_ts_encode_dcs_byte(sms_ts_decode_dcs_byte(&d, pair.first), &out);
    EXPECT_EQ(out, pair.second);
  }
}

TEST(PackTest, KnownOctets)
{
  // Ten septets take 70 bits, so they pack into 9 octets; unpacking 10 septets then reports the 9
  // octets it consumed.
  const uint8_t hello[] = {0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x68, 0x65, 0x6C, 0x6C, 0x6F};
  uint8_t out[16] = {};
  EXPECT_EQ(sms_ts_pack_gw_7_bit_chars(hello, 10, 0, sizeof(out), out), 9);
  EXPECT_EQ(sms_to_hex(out, 9), "E8329BFD4697D9EC37");
  uint8_t back[16] = {};
  EXPECT_EQ(unpack_gw_7_bit_chars(out, 10, sizeof(back), 0, back), 9);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(back), 10), "hellohello");

  // Fill bits: the first octet is ORed and keeps what the header left there.
  const uint8_t a = 0x41;
  uint8_t one[2] = {0x01, 0xAA};
  // With fill 1, 0x41 shifted left by one is 0x82, and ORed with the existing 0x01 it gives 0x83;
  // the second octet is not needed and keeps 0xAA.
  EXPECT_EQ(sms_ts_pack_gw_7_bit_chars(&a, 1, 1, 2, one), 1);
  EXPECT_EQ(sms_to_hex(one, 2), "83AA");
  uint8_t six[3] = {0x00, 0xFF, 0xAA};
  // With fill 6 the septet spans two octets: 0x41 << 6 is 0x1040, so 0x40 goes into the first
  // octet and 0x10 replaces the 0xFF of the second.
  EXPECT_EQ(sms_ts_pack_gw_7_bit_chars(&a, 1, 6, 3, six), 2);
  EXPECT_EQ(sms_to_hex(six, 3), "4010AA");
  // 13 modulo 7 is 6, so this call needs the same two octets.
  EXPECT_EQ(sms_ts_pack_gw_7_bit_chars(&a, 1, 13, 3, six), 2) << "fill taken modulo 7";

  vant_test_log log;
  // A null input or output gives 0 and a log line naming the function.
  EXPECT_EQ(sms_ts_pack_gw_7_bit_chars(nullptr, 1, 0, 1, one), 0);
  EXPECT_TRUE(log.has("null pointer in sms_ts_pack_gw_7_bit_chars"));
  EXPECT_EQ(unpack_gw_7_bit_chars(one, 1, 1, 0, nullptr), 0);
  EXPECT_TRUE(log.has("null pointer in unpack_gw_7_bit_chars"));
}

// Packing then unpacking gives the values back for every fill and length, reading and writing
// only the octets the septets need (exact-size buffers for the sanitizer build).
TEST(PackTest, RoundTripWithEveryFill)
{
  for (uint32_t fill = 0; fill <= 6; fill++) {
    for (uint32_t n = 1; n <= 160; n++) {
      std::vector<uint8_t> values(n);
      for (uint32_t i = 0; i < n; i++)
        values[i] = static_cast<uint8_t>((i * 37 + fill) & 0x7F);
      // Octets needed for the fill bits plus n septets, rounded up: fill 6 with n 1 gives (6 + 7 +
      // 7) / 8 = 2.
      size_t octets = (fill + 7 * n + 7) / 8;
      std::vector<uint8_t> packed(octets, 0);
      ASSERT_EQ(sms_ts_pack_gw_7_bit_chars(values.data(), n, fill, static_cast<uint32_t>(octets), packed.data()),
                octets);
      // The fill bits at the bottom of the first octet must stay as the zeroed buffer had them.
      ASSERT_EQ(packed[0] & ((1u << fill) - 1), 0u);
      // One spare slot, because unpacking may also write the character that the last octet
      // completes, as UnpackCapacity shows; it is cut off before the comparison.
      std::vector<uint8_t> back(n + 1, 0);
      // The unpacker is given 8 - fill when there is fill and 0 otherwise, when the septets start
      // on an octet boundary.
      int first_bits = fill ? static_cast<int>(8 - fill) : 0;
      uint8_t used = unpack_gw_7_bit_chars(packed.data(), static_cast<int>(n), static_cast<int>(n + 1),
                                           first_bits, back.data());
      ASSERT_EQ(used, octets) << fill << " " << n;
      back.resize(n);
      ASSERT_EQ(back, values) << fill << " " << n;
    }
  }
  // 160 septets of 7 bits are exactly 1120 bits, which is 140 octets.
  std::vector<uint8_t> values(160, 0x55);
  std::vector<uint8_t> packed(140);
  EXPECT_EQ(sms_ts_pack_gw_7_bit_chars(values.data(), 160, 0, 140, packed.data()), 140);
  std::vector<uint8_t> back(160);
  EXPECT_EQ(unpack_gw_7_bit_chars(packed.data(), 160, 160, 0, back.data()), 140);
  EXPECT_EQ(back, values);
}

TEST(PackTest, UnpackCapacity)
{
  const uint8_t packed[] = {0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9};  // 8 septets
  uint8_t out[8];
  memset(out, 0, sizeof(out));
  vant_test_log log;
  // Seven characters requested: the last octet's own character comes along when there is room.
  EXPECT_EQ(unpack_gw_7_bit_chars(packed, 7, 8, 0, out), 7);
  // Seven octets hold 56 bits, which is eight septets, so the eighth character comes out as well.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 8), "hellohel");
  memset(out, 0, sizeof(out));
  // With capacity 7 the extra character does not fit: the call still reports 7 octets, logs the
  // shortage and leaves out[7] untouched.
  EXPECT_EQ(unpack_gw_7_bit_chars(packed, 7, 7, 0, out), 7);
  EXPECT_TRUE(log.has("Not enough output buffer for unpacking"));
  EXPECT_EQ(out[7], 0);
}

TEST(PackTest, SeptetsToText)
{
  // Rows of septet values and the 8-bit text that vant_sms_gsm7_to_8bit should give; the values
  // are packed first because the converter reads packed septets.
  struct {
    std::vector<uint8_t> values;
    std::string want;
  } cases[] = {
      {{0x48, 0x10, 0x00, 0x24}, "H?@\xA4"},
      {{0x1B, 0x28, 0x1B, 0x0A, 0x1B, 0x65}, "{\f?"},
      {{0x41, 0x1B}, "A "},  // an escape with nothing after it
      {{0x1B, 0x59, 0x1B, 0x10}, "Y?"},  // codes the extension table leaves undefined
  };
  for (const auto &c : cases) {
    size_t n = c.values.size();
    std::vector<uint8_t> packed((7 * n + 7) / 8, 0);
    sms_ts_pack_gw_7_bit_chars(c.values.data(), static_cast<uint32_t>(n), 0,
                               static_cast<uint32_t>(packed.size()), packed.data());
    char out[16];
    // The converter returns the count of characters written, which must equal the expected text
    // length.
    int got = vant_sms_gsm7_to_8bit(packed.data(), static_cast<int>(n), out, sizeof(out));
    ASSERT_EQ(got, static_cast<int>(c.want.size()));
    EXPECT_EQ(std::string(out, static_cast<size_t>(got)), c.want);
  }
  // These three octets are the packed septets of "ABC"; with room for only two characters the
  // converter writes "AB" and returns -9.
  const uint8_t abc[] = {0x41, 0xE1, 0x10};
  char out[2];
  EXPECT_EQ(vant_sms_gsm7_to_8bit(abc, 3, out, 2), -9);
  EXPECT_EQ(std::string(out, 2), "AB");
  // Zero septets give zero characters.
  EXPECT_EQ(vant_sms_gsm7_to_8bit(abc, 0, out, 2), 0);
}

// Builds an 8-bit-reference concatenation element; concat_8 takes reference, total parts and
// sequence number in that brace order.
sms_ts_udh_ie concat8(uint8_t ref, uint8_t total, uint8_t seq)
{
  sms_ts_udh_ie ie{};
  ie.type = SMS_UDH_CONCAT_8;
  ie.u.concat_8 = {ref, total, seq};
  return ie;
}

// The same element with a 16-bit reference.
sms_ts_udh_ie concat16(uint16_t ref, uint8_t total, uint8_t seq)
{
  sms_ts_udh_ie ie{};
  ie.type = SMS_UDH_CONCAT_16;
  ie.u.concat_16 = {ref, total, seq};
  return ie;
}

TEST(UserDataTest, EncodeWithHeaders)
{
  // A zeroed record stands for the GSM 7-bit alphabet in these tests.
  sms_ts_dcs gsm7{};
  sms_ts_dcs octets{};
  octets.alphabet = SMS_ALPHABET_8BIT;
  sms_ts_user_data ud{};
  ud.num_headers = 1;
  ud.headers[0] = concat8(0x2A, 2, 1);
  ud.data_len = 10;
  memcpy(ud.data, "hellohello", 10);

  uint8_t out[160] = {};
  // The 6-octet header is 48 bits, and one fill bit makes 49, seven septets. UDL is 7 + 10 = 17.
  // 119 bits need 15 octets, and with the UDL octet the call returns 16.
  EXPECT_EQ(EncodeUserData(&gsm7, &ud, out), 16);
  // UDL 17 septets; the text starts at bit 1 of the octet after the header.
  EXPECT_EQ(sms_to_hex(out, 16), "11" "0500032A0201" "D06536FB8D2EB3D96F");

  memset(out, 0, sizeof(out));
  ud.headers[0] = concat16(0x1234, 2, 1);
  // 7 header octets are 56 bits, eight septets exactly. UDL 18 is 126 bits, 16 octets, so 17 with
  // UDL. The text at out + 8 matches plain packing.
  EXPECT_EQ(EncodeUserData(&gsm7, &ud, out), 17);
  EXPECT_EQ(out[0], 8 + 10);  // seven octets of header are eight septets exactly: no fill
  EXPECT_EQ(sms_to_hex(out + 8, 9), "E8329BFD4697D9EC37");

  memset(out, 0, sizeof(out));
  ud.headers[0] = concat8(0x2A, 2, 1);
  // For 8-bit data UDL counts octets: 6 of header plus 10 of text is 0x10. With the UDL octet the
  // call returns 17.
  EXPECT_EQ(EncodeUserData(&octets, &ud, out), 17);
  EXPECT_EQ(sms_to_hex(out, 17), "10" "0500032A0201" "68656C6C6F68656C6C6F");

  memset(out, 0, sizeof(out));
  ud.num_headers = 0;
  // Without a header, UDL is 10 septets followed by the same 9 packed octets.
  EXPECT_EQ(EncodeUserData(&gsm7, &ud, out), 10);
  EXPECT_EQ(sms_to_hex(out, 10), "0A" "E8329BFD4697D9EC37");
}

TEST(UserDataTest, EncodeRefusals)
{
  vant_test_log log;
  sms_ts_dcs gsm7{};
  sms_ts_user_data ud{};
  uint8_t out[260] = {};
  // A text of 256 octets is refused with 0 and nothing is written, not even UDL.
  ud.data_len = 256;
  EXPECT_EQ(EncodeUserData(&gsm7, &ud, out), 0);
  EXPECT_TRUE(log.has("Invalid user data"));
  EXPECT_EQ(out[0], 0);

  // A header above 140 octets is dropped and the text goes alone.
  ud.data_len = 3;
  memcpy(ud.data, "abc", 3);
  ud.num_headers = 2;
  ud.headers[0].type = SMS_UDH_LARGE_PICTURE;   // 131 octets
  ud.headers[1].type = SMS_UDH_USER_DEF_SOUND;  // 9 octets: 1 + 131 + 9 = 141
  ud.headers[1].u.user_def_sound.data_len = 6;
  // With the header dropped, three septets fill 3 octets, so the call returns 4 with UDL and UDL
  // reads 3.
  EXPECT_EQ(EncodeUserData(&gsm7, &ud, out), 4);
  EXPECT_TRUE(log.has("Encode User Data Header Exceeds Capacity - Skipping UDH"));
  EXPECT_EQ(out[0], 3);
  ud.headers[1].u.user_def_sound.data_len = 5;  // 140: kept
  memset(out, 0, sizeof(out));
  // The header is 1 UDHL octet + 131 + 8 = 140 octets, 1120 bits, exactly 160 septets with no
  // fill. The three text septets add 3 octets: 1 + 140 + 3 = 144.
  EXPECT_EQ(EncodeUserData(&gsm7, &ud, out), static_cast<uint8_t>(141 + 3));
}

TEST(UserDataTest, DecodeRoundTripInEveryAlphabet)
{
  for (int alphabet : {SMS_ALPHABET_GSM7, SMS_ALPHABET_8BIT, SMS_ALPHABET_UCS2}) {
    for (int headers : {0, 1, 2}) {
      sms_ts_dcs dcs{};
      dcs.alphabet = alphabet;
      sms_ts_user_data ud{};
      ud.num_headers = static_cast<uint8_t>(headers);
      ud.headers[0] = concat16(0xBEEF, 3, 2);
      ud.headers[1].type = SMS_UDH_PORT_8;
      ud.headers[1].u.port_8 = {0xE2, 0xE3};
      ud.data_len = 120;
      for (int i = 0; i < ud.data_len; i++)
        ud.data[i] = static_cast<uint8_t>(alphabet == SMS_ALPHABET_GSM7 ? (i * 5) & 0x7F : i * 7);
      uint8_t out[160] = {};
      uint8_t written = EncodeUserData(&dcs, &ud, out);
      ASSERT_GT(written, 0);
      sms_ts_user_data back;
      // 0x5A everywhere, so that any field the decoder fails to set would show.
      memset(&back, 0x5A, sizeof(back));
      // out[0] is UDL and the user data starts behind it; the fourth argument says whether a
      // header is present.
      int used = DecodeGwUserData(&dcs, out[0], out + 1, headers > 0, &back);
      // For 7-bit text the decoder reports the octets the septets fill, which is written minus the
      // UDL octet; in the other alphabets UDL is itself the octet count.
      EXPECT_EQ(used, alphabet == SMS_ALPHABET_GSM7 ? written - 1 : out[0]) << alphabet << " " << headers;
      EXPECT_EQ(back.num_headers, headers);
      ASSERT_EQ(back.data_len, ud.data_len) << alphabet << " " << headers;
      EXPECT_EQ(memcmp(back.data, ud.data, ud.data_len), 0) << alphabet << " " << headers;
      if (headers > 0) {
        EXPECT_EQ(back.headers[0].u.concat_16.ref, 0xBEEF);
        EXPECT_EQ(back.headers[0].u.concat_16.seq, 2);
      }
      EXPECT_EQ(back.data[ud.data_len + 1], 0) << "the record is zeroed first";
    }
  }
}

TEST(UserDataTest, DecodeLimits)
{
  vant_test_log log;
  sms_ts_dcs gsm7{};
  sms_ts_dcs octets{};
  octets.alphabet = SMS_ALPHABET_8BIT;
  std::vector<uint8_t> ud_in(160, 0);
  sms_ts_user_data ud{};
  // A GSM 7-bit UDL above 160 septets and an 8-bit UDL above 140 octets are refused with 0.
  EXPECT_EQ(DecodeGwUserData(&gsm7, 161, ud_in.data(), 0, &ud), 0);
  EXPECT_TRUE(log.has("user data length > max value for gw 7-bit alphabet"));
  EXPECT_EQ(DecodeGwUserData(&octets, 141, ud_in.data(), 0, &ud), 0);
  EXPECT_TRUE(log.has("user data length > max value for 8-bit chararacters"));
  // A UDL of 0 also gives 0.
  EXPECT_EQ(DecodeGwUserData(&octets, 0, ud_in.data(), 0, &ud), 0);
  EXPECT_EQ(DecodeGwUserData(nullptr, 1, ud_in.data(), 0, &ud), 0);
  EXPECT_TRUE(log.has("null pointer in sms_ts_decode_gw_user_data"));

  // UDHL 5 with UDL 5 leaves no octet for text, and the decoder returns 255 in both alphabets.
  ud_in[0] = 5;
  EXPECT_EQ(DecodeGwUserData(&octets, 5, ud_in.data(), 1, &ud), 255);
  EXPECT_TRUE(log.has("user data header length >= total length"));
  EXPECT_EQ(DecodeGwUserData(&gsm7, 5, ud_in.data(), 1, &ud), 255);

  // Six septets fill six octets: a header of six octets leaves no room for text.
  std::vector<uint8_t> exact = sms_hex("05 00032A0201");
  // 6 septets are 42 bits, which round up to 6 octets, all of them taken by UDHL and its five
  // header octets.
  EXPECT_EQ(DecodeGwUserData(&gsm7, 6, exact.data(), 1, &ud), 255);
  // A header of eight octets would reach beyond the seven that hold eight septets.
  std::vector<uint8_t> beyond = sms_hex("07 0003 2A0201 0000");
  // Trimmed to the seven octets that eight septets occupy, so the buffer ends where the data does.
  beyond.resize(7);
  EXPECT_EQ(DecodeGwUserData(&gsm7, 8, beyond.data(), 1, &ud), 255);
}

// The header octets, then the septets of text behind the fill bits that align them.
std::vector<uint8_t> behind_header(const std::string &header_hex, const std::vector<uint8_t> &values,
                                   uint32_t *udl)
{
  std::vector<uint8_t> out = sms_hex(header_hex);
  unsigned header_bits = 8 * static_cast<unsigned>(out.size());
  // The fill makes header plus fill end on a septet boundary: a 6-octet header is 48 bits, 48 % 7
  // = 6, so the fill is 1 and the text starts at septet 7.
  unsigned fill = (7 - header_bits % 7) % 7;
  size_t at = out.size();
  // The space left for text is one octet larger than the count of values, which is more than the
  // packed septets need.
  out.resize(at + values.size() + 1, 0);
  sms_ts_pack_gw_7_bit_chars(values.data(), static_cast<uint32_t>(values.size()), fill,
                             static_cast<uint32_t>(out.size() - at), out.data() + at);
  *udl = static_cast<uint32_t>((header_bits + fill) / 7 + values.size());
  return out;
}

// A header without a valid element still takes its octets: the text is what follows it.
TEST(UserDataTest, IgnoredHeaderIsNeverText)
{
  // Each row gives the header hex with its UDHL first, the text that must come back, and the count
  // of elements the decoder should keep.
  struct {
    const char *name;
    int alphabet;
    std::string header;
    std::string text;  // octets, or septet values for 7-bit
    int headers;
  } cases[] = {
      {"7-bit, element longer than the header", SMS_ALPHABET_GSM7, "05 00042A0201", "4142", 0},
      {"7-bit, header length 0", SMS_ALPHABET_GSM7, "00", "62", 0},
      {"7-bit, part 0", SMS_ALPHABET_GSM7, "05 00032A0200", "414243", 0},
      {"7-bit, a port kept beside a bad concatenation", SMS_ALPHABET_GSM7,
       "0B 0504 0B84 23F0 00032A0200", "41", 1},
      {"UCS2, part 0", SMS_ALPHABET_UCS2, "05 0003010200", "00410042", 0},
      {"UCS2, header length 0", SMS_ALPHABET_UCS2, "00", "0041", 0},
      {"8-bit, one octet left over", SMS_ALPHABET_8BIT, "06 00032A0201 00", "FF01", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sms_ts_dcs dcs{};
    dcs.alphabet = c.alphabet;
    std::vector<uint8_t> text = sms_hex(c.text);
    uint32_t udl = 0;
    std::vector<uint8_t> in;
    // 7-bit text goes behind fill bits; for the other alphabets the octets are appended and UDL
    // counts them.
    if (c.alphabet == SMS_ALPHABET_GSM7) {
      in = behind_header(c.header, text, &udl);
    } else {
      in = sms_hex(c.header);
      in.insert(in.end(), text.begin(), text.end());
      udl = static_cast<uint32_t>(in.size());
    }
    sms_ts_user_data ud{};
    // 255 would mean the header did not fit the user data. Every header here fits, so its octets
    // are skipped and only the text remains.
    EXPECT_NE(DecodeGwUserData(&dcs, udl, in.data(), 1, &ud), 255);
    EXPECT_EQ(ud.num_headers, c.headers);
    EXPECT_EQ(sms_to_hex(ud.data, ud.data_len), c.text);
  }
}

// Runs DecodeData over a NUL-terminated copy of the values. It returns the text up to the end
// pointer DecodeData gives, or "<null>" when that pointer is null.
std::string decode_text(const std::vector<uint8_t> &values, bool is_7bit, int cscs)
{
  std::vector<char> text(values.begin(), values.end());
  text.push_back('\0');
  char out[SMS_TEXT_OUT_MAX];
  char *end = DecodeData(text.data(), static_cast<int>(values.size()), is_7bit, out, cscs);
  if (!end)
    return "<null>";
  return std::string(out, static_cast<size_t>(end - out));
}

TEST(TextTest, DecodeData)
{
  // Each row gives the septet or octet values, whether they are 7-bit, the output character set
  // and the expected text.
  struct {
    std::vector<uint8_t> values;
    bool is_7bit;
    int cscs;
    std::string want;
  } cases[] = {
      {{0x1B, 0x28, 0x41}, true, ALPHA_IRA, "{A"},
      {{0x1B, 0x65}, true, ALPHA_IRA, " "},         // the euro sign has no Latin-1 form
      {{0x10}, true, ALPHA_IRA, " "},               // nor the Greek capitals
      {{0x41, 0x1B}, true, ALPHA_IRA, "A "},        // an escape as the last value
      {{0x1B, 0x1B}, true, ALPHA_IRA, " "},         // a further extension table: a space
      {{0x1B, 0x0D}, true, ALPHA_IRA, " "},         // a control of the extension table
      // A code the extension table leaves undefined reads as the main table's character.
      {{0x1B, 0x59, 0x1B, 0x00, 0x1B, 0x02}, true, ALPHA_IRA, "Y@$"},
      {{0x1B, 0x59, 0x1B, 0x00, 0x1B, 0x02}, true, ALPHA_GSM, "Y\xE6\x02"},
      {{0x1B, 0x59, 0x1B, 0x10}, true, ALPHA_UCS2, "00590394"},
      {{0x1B, 0x59, 0x1B, 0x10}, true, ALPHA_IRA, "Y "},
      {{0x1B, 0x59}, true, ALPHA_HEX, "59"},
      {{0x00, 0x02, 0x24, 0x7F}, true, ALPHA_IRA, "@$\xA4\xE0"},
      {{0x00, 0x02, 0x41}, true, ALPHA_GSM, "\xE6\x02" "A"},
      {{0x1B, 0x28, 0x41}, true, ALPHA_UCS2, "007B0041"},
      // UCS2 holds what Latin-1 does not: the euro sign, the Greek capitals, the form feed.
      {{0x1B, 0x65, 0x10, 0x12, 0x1A}, true, ALPHA_UCS2, "20AC039403A6039E"},
      {{0x1B, 0x0A, 0x41, 0x1B}, true, ALPHA_UCS2, "000C00410020"},
      {{0x1B, 0x1B}, true, ALPHA_UCS2, "0020"},
      {{0x00, 0x41}, true, ALPHA_HEX, "4041"},
      {{0x01, 0xAB}, false, ALPHA_IRA, "01AB"},
      {{0x01, 0xAB}, false, ALPHA_UCS2, "01AB"},
      {{0x01, 0x00}, false, ALPHA_GSM, "0100"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(decode_text(c.values, c.is_7bit, c.cscs), c.want) << c.cscs << " " << sms_to_hex(c.values);

  // The '$' count belongs to the one call: nothing is left for a later conversion.
  EXPECT_EQ(decode_text({0x02, 0x02}, true, ALPHA_GSM), "\x02\x02");
  uint8_t out[4];
  // On a call of its own, IRA '$' converted to GSM gives 0x24, after the decode above.
  ASSERT_NE(dsatutil_convert_chset(reinterpret_cast<const uint8_t *>("$"), ALPHA_IRA, out, ALPHA_GSM, 4, 0), nullptr);
  EXPECT_EQ(out[0], 0x24);

  // 160 characters as UCS2 hex text fill the callers' buffer exactly; longer data is cut there.
  std::vector<uint8_t> full(160, 0x41);
  // In UCS2 each of the 160 characters becomes four hex digits, 640 in all.
  EXPECT_EQ(decode_text(full, true, ALPHA_UCS2).size(), 640u);
  std::vector<uint8_t> longer(255, 0x41);
  // 255 values in UCS2 would make 1020 digits, but the output stops at 640; 8-bit data gives two
  // hex digits per octet, 510.
  EXPECT_EQ(decode_text(longer, true, ALPHA_UCS2).size(), 640u);
  EXPECT_EQ(decode_text(longer, false, ALPHA_IRA).size(), 510u);
  // 127 escape pairs and a final 0x41 make 255 values, and the expected length is 255.
  std::vector<uint8_t> braces(255, 0x28);
  for (size_t i = 0; i < braces.size(); i += 2)
    braces[i] = 0x1B;
  braces.back() = 0x41;
  EXPECT_EQ(decode_text(braces, true, ALPHA_GSM_SEPTET).size(), 255u);
}

struct Encoded {
  int rc;
  std::string data;
};

// Wraps vant_sms_encode_data and returns its result with the encoded data as hex, which is empty
// when the result is 0.
Encoded encode_text(const std::string &text, int first_octet, int dcs, uint32_t cscs)
{
  sms_ts_user_data ud{};
  int rc = vant_sms_encode_data(&ud, text.data(), static_cast<int>(text.size()), first_octet, dcs, cscs);
  return {rc, rc ? sms_to_hex(ud.data, ud.data_len) : ""};
}

TEST(TextTest, EncodeData)
{
  // Each row gives the input text, the first octet (-1 when none is given), the DCS, the character
  // set, the expected result and the hex data.
  struct {
    std::string text;
    int first_octet;
    int dcs;
    uint32_t cscs;
    int want_rc;
    std::string want_hex;
  } cases[] = {
      {"a{b", -1, 0, ALPHA_IRA, 1, "611B2862"},
      {"@$_", 17, 0, ALPHA_IRA, 1, "000211"},
      {"00480049", -1, 0, ALPHA_UCS2, 1, "4849"},
      {"005B0394", -1, 0, ALPHA_UCS2, 1, "1B3C10"},
      {"20AC039E", -1, 0, ALPHA_UCS2, 1, "1B651A"},
      {"\xE6\x1B\x3C", -1, 0, ALPHA_GSM, 1, "001B3C"},
      {"4140", -1, 0, ALPHA_HEX, 1, "4100"},
      {"48656C6C6F", -1, 4, ALPHA_IRA, 1, "48656C6C6F"},  // 8-bit DCS: hex octets
      {"0500032A0201", 0x51, 0, ALPHA_IRA, 1, "0500032A0201"},  // UDHI: hex octets
      {"4a", -1, 4, ALPHA_IRA, 0, ""},                           // hex digits in upper case only
      {std::string("41\0\0", 4), -1, 4, ALPHA_IRA, 0, ""},      // the length counts, not a NUL
      {"414", -1, 8, ALPHA_IRA, 0, ""},
      {"a\x01", -1, 0, ALPHA_IRA, 0, ""},
      {"abc", -1, 0, 4, 0, ""},
  };
  for (const auto &c : cases) {
    Encoded e = encode_text(c.text, c.first_octet, c.dcs, c.cscs);
    EXPECT_EQ(e.rc, c.want_rc) << c.text;
    EXPECT_EQ(e.data, c.want_hex) << c.text;
  }
  vant_test_log log;
  // 281 characters with DCS 8 are refused and logged with their length.
  EXPECT_EQ(encode_text(std::string(281, 'A'), -1, 8, ALPHA_IRA).rc, 0);
  EXPECT_TRUE(log.has("invalid len:281"));
  // 161 characters are more than the 160 allowed with the default DCS.
  EXPECT_EQ(encode_text(std::string(161, 'A'), -1, 0, ALPHA_IRA).rc, 0);
  EXPECT_TRUE(log.has("data too long:161"));
  EXPECT_EQ(encode_text("abc", -1, 0, 4).rc, 0);
  EXPECT_TRUE(log.has("wrong cscs value:4"));
  EXPECT_EQ(encode_text("a\x01", -1, 0, ALPHA_IRA).rc, 0);
  EXPECT_TRUE(log.has("Inconvertible character in SMS text"));
}

// The escape pairs counted are those of the call: a failed text leaves none for the next.
TEST(TextTest, EscapePairsArePerCall)
{
  // This text fails on 0x01 after three characters that need escapes; the plain text that follows
  // must still encode as two septets.
  EXPECT_EQ(encode_text("[[[\x01", -1, 0, ALPHA_IRA).rc, 0);
  Encoded e = encode_text("ab", -1, 0, ALPHA_IRA);
  EXPECT_EQ(e.rc, 1);
  EXPECT_EQ(e.data, "6162");
}

// Counts of '$' and escape pairs live in each call: threads never see each other's.
TEST(TextTest, ConcurrentCallsKeepTheirOwnCounts)
{
  // The level is saved here and restored after the threads join.
  int level = vant_log_get_level();
  vant_log_set_level(4);  // keep the per-call log lines out of this loop
  bool decode_ok = true;
  bool convert_ok = true;
  bool encode_ok = true;
  // Each flag is written by one thread only and read after the joins.
  std::thread decoder([&] {
    // The loop stops at the first wrong result, so the flag keeps the failure.
    for (int i = 0; i < 3000 && decode_ok; i++)
      decode_ok = decode_text({0x02, 0x41}, true, ALPHA_GSM) == "\x02" "A";
  });
  std::thread converter([&] {
    for (int i = 0; i < 3000 && convert_ok; i++) {
      uint8_t out[4];
      convert_ok = dsatutil_convert_chset(reinterpret_cast<const uint8_t *>("$"), ALPHA_IRA, out,
                                          ALPHA_GSM, 4, 0) != nullptr && out[0] == 0x24;
    }
  });
  std::thread encoder([&] {
    for (int i = 0; i < 3000 && encode_ok; i++) {
      // A failing text with escapes alternates with a plain one; any count carried between calls
      // would change the second result.
      encode_ok = encode_text("[[[\x01", -1, 0, ALPHA_IRA).rc == 0;
      encode_ok = encode_ok && encode_text("ab", -1, 0, ALPHA_IRA).data == "6162";
    }
  });
  decoder.join();
  converter.join();
  encoder.join();
  vant_log_set_level(static_cast<unsigned>(level));
  EXPECT_TRUE(decode_ok);
  EXPECT_TRUE(convert_ok);
  EXPECT_TRUE(encode_ok);
}

// Extension characters take two septets; more than 255 septets never reach the record.
TEST(TextTest, SeptetLimit)
{
  // The canary lies right behind the record, so a write beyond ud lands in bytes that are checked.
  struct Guarded {
    sms_ts_user_data ud;
    uint8_t canary[400];
  };
  vant_test_log log;
  for (int extension : {95, 96, 160}) {
    // Each '~' is written as two septets: 95 of them with 65 'a' make 190 + 65 = 255 septets, 96
    // make 256, and 160 make 320.
    std::string text = std::string(static_cast<size_t>(extension), '~') + std::string(160 - static_cast<size_t>(extension), 'a');
    Guarded g;
    memset(&g, 0, sizeof(g));
    memset(g.canary, 0xC5, sizeof(g.canary));
    int rc = vant_sms_encode_data(&g.ud, text.data(), 160, -1, 0, ALPHA_IRA);
    EXPECT_EQ(rc, extension <= 95 ? 1 : 0) << extension;
    if (rc) {
      // A success with 255 septets fills data_len to 255.
      EXPECT_EQ(g.ud.data_len, 255);
    }
    for (uint8_t c : g.canary)
      ASSERT_EQ(c, 0xC5) << extension;
  }
  // Refused texts are logged with their septet count.
  EXPECT_TRUE(log.has("data too long:256"));
  EXPECT_TRUE(log.has("data too long:320"));
}

}  // namespace
