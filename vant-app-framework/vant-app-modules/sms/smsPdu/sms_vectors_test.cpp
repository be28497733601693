// User data of real messages: public PDUs of other SMS tools' test suites and examples built
// from the 3GPP TS 23.038/23.040 tables. Each decodes to its text and encodes back to the same
// octets (the senders left their fill bits zero).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms_test_util.h"
#include "vant_sms_codec.h"

namespace {

// shown_text picks its conversion by this value: AS_UTF8 sends the octets through
// sms_ucs2_cvt2_utf8, and the other two send them through DecodeData with ALPHA_IRA as target. The
// 7-bit flag comes from the decoded alphabet, not from the form.
enum text_form {
  AS_IRA,    // 7-bit text shown as Latin-1 ("IRA")
  AS_UTF8,   // UCS2 converted for API clients
  AS_HEX,    // 8-bit data shown as hex text
};

// One case: the DCS octet, the UDHI flag, the user data as hex, the IEIs expected in headers in
// order, and the text expected from shown_text.
struct Vector {
  const char *name;
  uint8_t dcs;
  bool udhi;
  std::string ud;  // TP-UDL followed by TP-UD
  std::vector<uint32_t> header_types;
  text_form form;
  std::string text;
};

// Its vector's TP-UDL is A0, 160 septets, and carries no header. So the text has 160 characters,
// none from the extension table.
const std::string kGpl =
    "This program is free software; you can redistribute it and/or modify it under the terms of the "
    "GNU General Public License version 2 as published by the Free Sof";

// The A0 septets of its vector include a six-octet header: 48 bits plus one fill bit make 7
// septets. That leaves 153 septets for this text.
const std::string kCzech =
    "Ahoj pavle, tak me vcera nikdo neokradl, ani neznasilnil a kupodivu jsem ani neusnula, ac tomu "
    "moc neschazelo:). Ted se chystam pracovat a mozna i na to ";

// Header and text lengths add up to TP-UDL. With the 16-bit reference, the seven header octets are
// 56 bits, exactly 8 septets, and 8 + 10 = 0x12. With EMS bold, six octets plus one fill bit make
// 7 septets, and 7 + 10 = 0x11. For UCS2 digits, 0x0C octets are six units.
const Vector kVectors[] = {
    {"7-bit, ten septets", 0x00, false, "0AE8329BFD4697D9EC37", {}, AS_IRA, "hellohello"},
    {"7-bit, 160 septets", 0x00, false,
     "A054747A0E82CBDF6779B80D4ACF416679B90C9ABFCDF47B585EDE81F2EF3A681C7683E465727A4E97A7C5757A1994A683C26"
     "EF2EB2D07B5DFE4B4390F4AD3417537B92C07D1D16510BD2C6FCF416F33888E2E838ECE2AE8587697E56136085A17B3D363103"
     "33D2EBBE76590BD2C9FA7DF6E900C149E83E075313B3D4797C920711E444797414679B90C9ABECD",
     {}, AS_IRA, kGpl},
    {"7-bit, concatenation with one fill bit", 0x00, true,
     "A005000301020182E8B71A040FDBD96516881E5E83DA65907D5C968741EEF49AFC06B9CBEFB53C4C66B34061771AE42EEBDDE1"
     "799AED4EB34161D0BA0E7F93D3F63A483D2FB74161771AE42ED7E7EE3A3BCC0285C720FABB5D07B5DF6390BB3C1FA3C3FA32FB"
     "AD4BB940D43219342F83C6E8FC9C1E6E83E0F2F0F86D0FD3416150FBAD77874169903B0CA2BF41",
     {SMS_UDH_CONCAT_8}, AS_IRA, kCzech},
    {"7-bit, class 1 in the class group", 0xF1, false,
     "32EE7A2B0D72A7DBE9B10BE4ACB7C36950DA3D2ECBC7A07918640F9341E432082E4FB7CBF331A82C97BFE56917", {}, AS_IRA,
     "nu-i nimic. Numai incerc sa vad de primesc errori."},
    {"7-bit, class 1 in the general group", 0x11, false, "11EDB71B442FE3E96510F9549ECFC369", {}, AS_IRA,
     "mon texte d'essai"},
    {"7-bit, extension characters", 0x00, false, "081B14BD3CA76F52", {}, AS_IRA, "{test}"},
    {"7-bit, euro sign and Greek capital", 0x00, false, "049B32040A", {}, AS_IRA, "  P"},
    {"7-bit, concatenation with 16-bit reference, no fill", 0x00, true,
     "12" "060804F42A0201" "E8329BFD4697D9EC37", {SMS_UDH_CONCAT_16}, AS_IRA, "hellohello"},
    {"7-bit, EMS bold text", 0x00, true, "11" "050A03000A10" "D06536FB8D2EB3D96F", {SMS_UDH_TEXT_FORMATTING},
     AS_IRA, "hellohello"},
    {"8-bit, WAP push to port 2948", 0x06, true,
     "6A0605040B8423F0040603BEAF848C829831323737393730303539008D92891980160433333730373532303033302F5459504"
     "53D504C4D4E009679424F008A808E0122880481020BB883687474703A2F2F6D6D73632E6C61626D6374656C2E66723A3930393"
     "02F6D333300",
     {SMS_UDH_PORT_16}, AS_HEX,
     "040603BEAF848C829831323737393730303539008D92891980160433333730373532303033302F545950453D504C4D4E009679"
     "424F008A808E0122880481020BB883687474703A2F2F6D6D73632E6C61626D6374656C2E66723A393039302F6D333300"},
    {"8-bit, EMS variable picture", 0xF5, true,
     "84831281000615FFFFE7F6E003E193CC0B0000E793D1460000E193D2A00000E793D1400000E1C7D0900000FFFFD2A00000F88"
     "FD1400000F047E8806003F007F700D3E6F82C79D06413FC5C7EE809C8FE3FFF7012E4FFFFFFA823E2E0867FB021C2F99E7FA82"
     "08289867FB42082899FFF9A2492F9867FDD13E4FFFFFFEE8808FFFFFFED4808",
     {SMS_UDH_VAR_PICTURE}, AS_HEX, ""},
    {"UCS2, digits", 0x08, false, "0C003100320033003400350036", {}, AS_UTF8, "123456"},
    {"UCS2, Cyrillic", 0x08, false, "12042204350441044200200054006500730074", {}, AS_UTF8,
     "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 Test"},
    {"UCS2, CJK", 0x08, false, "044F60597D", {}, AS_UTF8, "\xE4\xBD\xA0\xE5\xA5\xBD"},
};

// A null end from DecodeData, or a failed UTF-8 conversion, yields "<failed>", which no expected
// text equals.
std::string shown_text(const sms_ts_dcs &dcs, sms_ts_user_data &ud, text_form form)
{
  if (form == AS_UTF8) {
    // The converter writes its terminator one byte past the capacity, so the buffer is one larger
    // than len.
    char utf8[641];
    int32_t len = 640;
    if (sms_ucs2_cvt2_utf8(ud.data, ud.data_len, utf8, &len) != 0)
      return "<failed>";
    return std::string(utf8, static_cast<size_t>(len));
  }
  // Up to 255 characters plus the terminator written below.
  char text[SMS_MAX_UD_DATA + 1];
  memcpy(text, ud.data, ud.data_len);
  text[ud.data_len] = '\0';
  char out[SMS_TEXT_OUT_MAX];
  char *end = DecodeData(text, ud.data_len, dcs.alphabet == SMS_ALPHABET_GSM7, out, ALPHA_IRA);
  if (!end)
    return "<failed>";
  // The length is the distance from out to the end pointer DecodeData returns.
  return std::string(out, static_cast<size_t>(end - out));
}

TEST(VectorTest, RealUserData)
{
  for (const Vector &v : kVectors) {
    SCOPED_TRACE(v.name);
    std::vector<uint8_t> ud_octets = sms_hex(v.ud);
    sms_ts_dcs dcs{};
    // DecodeDcs reports success as 1.
    ASSERT_EQ(DecodeDcs(&v.dcs, &dcs), 1);
    sms_ts_user_data ud;
    // The first octet is TP-UDL; the decoder gets it apart from the TP-UD octets that follow.
    int used = DecodeGwUserData(&dcs, ud_octets[0], ud_octets.data() + 1, v.udhi, &ud);
    // For 7-bit, TP-UDL counts septets but the result counts octets. Ten septets are 70 bits,
    // which take 9 octets, all the octets after 0A. For other alphabets, TP-UDL already counts
    // octets.
    EXPECT_EQ(used, dcs.alphabet == SMS_ALPHABET_GSM7 ? static_cast<int>(ud_octets.size()) - 1 : ud_octets[0]);
    ASSERT_EQ(ud.num_headers, v.header_types.size());
    for (size_t i = 0; i < v.header_types.size(); i++)
      EXPECT_EQ(ud.headers[i].type, v.header_types[i]);
    EXPECT_EQ(shown_text(dcs, ud, v.form), v.text);

    uint8_t encoded[256] = {};
    // Re-encoding must reproduce TP-UDL and every TP-UD octet. This holds only because the senders
    // left the fill bits zero.
    uint8_t n = EncodeUserData(&dcs, &ud, encoded);
    EXPECT_EQ(sms_to_hex(encoded, n), sms_to_hex(ud_octets));
  }
}

// Decoded text in the client's +CSCS set goes back into the same user data. "GSM" and "HEX"
// carry the bytes of the Latin-1 form, so '$' and the extension characters do not come back
// through them.
TEST(VectorTest, TextRoundTripsThroughEveryCharacterSet)
{
  // cscs is the character set the decoded text is shown in and typed back from.
  struct {
    uint32_t cscs;
    std::string text;
  } cases[] = {
      {ALPHA_IRA, "Price: 5$ {net} [x] ~|^\\ @home \xA3\xE9\xC4\xBF"},
      {ALPHA_UCS2, "Price: 5$ {net} [x] ~|^\\ @home \xA3\xE9\xC4\xBF"},
      {ALPHA_GSM, "Price: 5 net @home \xA3\xE9\xC4\xBF"},
      {ALPHA_HEX, "Price: 5 net @home"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cscs);
    sms_ts_user_data ud{};
    // From IRA, as a client would type it, to septets.
    ASSERT_EQ(vant_sms_encode_data(&ud, c.text.data(), static_cast<int>(c.text.size()), -1, 0, ALPHA_IRA), 1);
    // These septets are the reference that the second encoding must match.
    std::vector<uint8_t> septets(ud.data, ud.data + ud.data_len);

    char work[SMS_MAX_UD_DATA + 1];
    memcpy(work, ud.data, ud.data_len);
    work[ud.data_len] = '\0';
    char shown[SMS_TEXT_OUT_MAX];
    // Decodes the same septets into the case's character set, as a client would receive them.
    char *end = DecodeData(work, ud.data_len, 1, shown, static_cast<int>(c.cscs));
    ASSERT_NE(end, nullptr);
    // Only the IRA form is expected to equal the typed text byte for byte. The other sets show it
    // in their own form.
    if (c.cscs == ALPHA_IRA) {
      EXPECT_EQ(std::string(shown), c.text);
    }

    sms_ts_user_data again{};
    // The shown text, encoded back from its own set, must give the septets of the first encoding.
    ASSERT_EQ(vant_sms_encode_data(&again, shown, static_cast<int>(end - shown), -1, 0, c.cscs), 1) << shown;
    EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + again.data_len), septets) << shown;
  }
}

}  // namespace
