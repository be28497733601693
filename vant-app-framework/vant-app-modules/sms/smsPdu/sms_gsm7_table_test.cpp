// The message layer's 7-bit table against the GSM default alphabet of 3GPP TS 23.038 (6.2.1) and
// its extension table (6.2.1.1), in both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sms_gsm7_table.h"
#include "vant_sms_codec.h"

namespace {

// The default alphabet by code, as Unicode; the escape (0x1B) as 0.
const uint16_t kDefault[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 0x00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,  // 0x08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 0x10
    0x03A3, 0x0398, 0x039E, 0x0000, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 0x58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 0x78
};

// The characters of the extension table by their code after the escape.
const std::map<uint8_t, uint16_t> kExtension = {
    {0x0A, 0x000C}, {0x14, '^'}, {0x28, '{'}, {0x29, '}'},  {0x2F, '\\'},
    {0x3C, '['},    {0x3D, '~'}, {0x3E, ']'}, {0x40, '|'}, {0x65, 0x20AC},
};

// The character a text byte stands for: the table reads its upper half as Windows-1252, where
// 0x80 is the euro sign; every other byte the alphabet holds is Latin-1.
uint16_t character_of(unsigned byte)
{
  return byte == 0x80 ? 0x20AC : static_cast<uint16_t>(byte);
}

// The table entry of a character the alphabet holds: its code, or 0x80 | its extension code.
std::map<uint16_t, unsigned> alphabet_entries()
{
  std::map<uint16_t, unsigned> out;
  for (unsigned code = 0; code < 128; code++)
    if (code != 0x1B)
      out[kDefault[code]] = code;
  for (const auto &e : kExtension)
    out[e.second] = 0x80u | e.first;
  return out;
}

TEST(Gsm7Table, EveryByteOfTheAlphabetGoesAsItsOwnCode)
{
  const std::map<uint16_t, unsigned> entries = alphabet_entries();
  for (unsigned byte = 0; byte < 256; byte++) {
    auto it = entries.find(character_of(byte));
    const unsigned entry = ira_to_gsm7_pack_table[byte];
    if (it != entries.end()) {
      EXPECT_EQ(entry, it->second) << "byte 0x" << std::hex << byte;
      EXPECT_TRUE(sms_gsm7_table_exact(static_cast<uint8_t>(byte)) || byte == 0x80) << std::hex << byte;
    } else {
      // A stand-in: one default-alphabet character, never an escape pair, which would show as
      // something else again; the front end sends UCS2 for such a byte.
      EXPECT_EQ(entry & 0x80, 0u) << "byte 0x" << std::hex << byte;
      EXPECT_FALSE(sms_gsm7_table_exact(static_cast<uint8_t>(byte))) << std::hex << byte;
    }
  }
}

// GSM 7-bit packing of septet values.
std::vector<uint8_t> pack7(const std::vector<uint8_t> &septets)
{
  std::vector<uint8_t> out((septets.size() * 7 + 7) / 8, 0);
  for (size_t i = 0; i < septets.size(); i++) {
    size_t bit = 7 * i;
    out[bit / 8] |= static_cast<uint8_t>(septets[i] << (bit % 8));
    if (bit % 8 > 1)
      out[bit / 8 + 1] |= static_cast<uint8_t>(septets[i] >> (8 - bit % 8));
  }
  return out;
}

// A DELIVER of the septets read back through the message layer: Latin-1 text, '?' for a character
// Latin-1 lacks.
TEST(Gsm7Table, MessageLayerReadsEveryCodeAsTheAlphabetSays)
{
  std::vector<uint8_t> septets;
  std::string want;
  for (unsigned code = 0; code < 128; code++) {
    if (code == 0x1B)
      continue;
    septets.push_back(static_cast<uint8_t>(code));
    want += static_cast<char>(kDefault[code] <= 0xFF ? kDefault[code] : '?');
  }
  for (const auto &e : kExtension) {
    septets.push_back(0x1B);
    septets.push_back(e.first);
    want += static_cast<char>(e.second <= 0xFF ? e.second : '?');
  }
  ASSERT_LE(septets.size(), 160u);
  std::vector<uint8_t> pdu = {0x00, 0x00, 0x01, 0x81, 0xF1, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0,
                              static_cast<uint8_t>(septets.size())};
  std::vector<uint8_t> ud = pack7(septets);
  pdu.insert(pdu.end(), ud.begin(), ud.end());
  vant_sms_decoded_msg m;
  memset(&m, 0, sizeof m);
  ASSERT_EQ(DecodeMessageGsm(pdu.data(), static_cast<uint32_t>(pdu.size()), &m), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(m.deliver.text), m.deliver.datalen), want);
}

}  // namespace
