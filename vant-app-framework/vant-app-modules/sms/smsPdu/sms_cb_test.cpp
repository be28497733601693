/*
 * Feeds cell-broadcast pages through vant_sms_decode with the CB protocol. It checks the header
 * fields, the format chosen for each data coding scheme and the limits on page length. Pages come
 * from hex text or are synthetic buffers filled with 0x41.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sms_msg_test_util.h"

namespace {

// An alert page: geographical scope 1, message 0x1112, language unspecified (DCS 0x0F), page 1 of 1,
// 93 septets with CR padding as networks send them.
const char *const alert_page =
    "400011120F11D4F29C0E0AB3CB72BA0E4447A7E7A0F41CF476B3F3A030885E9ED3416F33888E2E83EE61B93BED3E8"
    "3E6F939BDDC76351A8D46A3D168341A8D46A3D168341A8D46A3D168341A8D46A3D168341A8D46A3D100";

// Copies the page into a heap array one byte longer than the page, so an empty page still gets a
// non-null buffer. The direction argument 2 is passed unchanged.
int decode_page(const std::vector<uint8_t> &page, vant_sms_decoded_msg *m)
{
  std::unique_ptr<uint8_t[]> copy(new uint8_t[page.size() + 1]);
  std::copy(page.begin(), page.end(), copy.get());
  return vant_sms_decode(2, SMS_PROTOCOL_CB, copy.get(), static_cast<uint32_t>(page.size()), m);
}

TEST(SmsCellBroadcast, SevenBitPage)
{
  vant_sms_decoded_msg m;
  // The 0x5A pattern shows which fields the decoder writes; fields outside the broadcast record
  // keep it.
  memset(&m, 0x5A, sizeof(m));
  ASSERT_EQ(SMS_OK, decode_page(sms_hex(alert_page), &m));
  EXPECT_EQ(SMS_MSG_CELL_BROADCAST, m.msg_type);
  const vant_sms_cell_broadcast &cb = m.cell_broadcast;
  EXPECT_EQ(0x4000, cb.serial_number);
  EXPECT_EQ(0x1112, cb.message_id);
  EXPECT_EQ(0x0F, cb.cb_dcs);
  EXPECT_EQ(0x11, cb.page_param);
  EXPECT_EQ(unsigned{SMS_FORMAT_7BIT}, cb.format);
  // The 82 content octets hold 8 * 82 / 7 = 93 septets.
  EXPECT_EQ(93u, cb.datalen);
  std::string text(reinterpret_cast<const char *>(cb.text), cb.datalen);
  EXPECT_EQ("Test alert: this is only a test of the warning system." + std::string(39, '\r'), text);
  EXPECT_EQ(0x5A, m.tpdu_len);  // nothing outside the page's own fields is written
  EXPECT_EQ(0x5A5A5A5A, m.sc_address.number_type);
}

TEST(SmsCellBroadcast, CodingGroups)
{
  struct {
    uint8_t dcs;
    int want;
    uint32_t format;
  } cases[] = {
      {0x00, SMS_OK, SMS_FORMAT_7BIT}, {0x0F, SMS_OK, SMS_FORMAT_7BIT}, {0x10, SMS_OK, SMS_FORMAT_7BIT},
      {0x11, SMS_OK, SMS_FORMAT_UCS2}, {0x21, SMS_OK, SMS_FORMAT_7BIT}, {0x3F, SMS_OK, SMS_FORMAT_7BIT},
      {0x40, SMS_OK, SMS_FORMAT_7BIT}, {0x44, SMS_OK, SMS_FORMAT_8BIT}, {0x48, SMS_OK, SMS_FORMAT_UCS2},
      {0x5C, SMS_OK, SMS_FORMAT_7BIT}, {0x8F, SMS_OK, SMS_FORMAT_7BIT}, {0xA0, SMS_OK, SMS_FORMAT_7BIT},
      {0xF0, SMS_OK, SMS_FORMAT_7BIT}, {0xF4, SMS_OK, SMS_FORMAT_8BIT}, {0x08, SMS_OK, SMS_FORMAT_7BIT},
      {0x94, SMS_ERR_UNSUPPORTED, 0},  {0xE4, SMS_ERR_UNSUPPORTED, 0},
  };
  std::vector<uint8_t> page = sms_hex(alert_page);
  for (auto &c : cases) {
    // Octet 4 is the data coding scheme. 0x44 and 0x48 have bits 3-2 of 01 and 10, giving 8-bit
    // and UCS2; 0x5C has 11 and stays 7-bit. Groups 0x9 and 0xE are refused.
    page[4] = c.dcs;
    vant_sms_decoded_msg m{};
    EXPECT_EQ(c.want, decode_page(page, &m)) << int(c.dcs);
    if (c.want != SMS_OK) {
      EXPECT_EQ(SMS_MSG_INVALID, m.msg_type);
      continue;
    }
    EXPECT_EQ(c.format, m.cell_broadcast.format) << int(c.dcs);
    // Non-7-bit pages copy their 82 content octets unchanged.
    EXPECT_EQ(c.format == SMS_FORMAT_7BIT ? 93u : 82u, m.cell_broadcast.datalen);
    if (c.format != SMS_FORMAT_7BIT) {
      EXPECT_EQ(0, memcmp(m.cell_broadcast.text, page.data() + 6, 82));
    }
  }
}

TEST(SmsCellBroadcast, PageLengths)
{
  // Under six octets there is no header. At exactly six a 7-bit page has no septet, but an 8-bit
  // page is accepted with datalen 0. 160 is the largest 8-bit or UCS2 page. 400 octets of 7-bit
  // content are capped at 300, giving 342 septets, more than the 161-byte text.
  struct {
    size_t n;
    uint8_t dcs;
    int want;
  } cases[] = {
      {0, 0x00, SMS_ERR_TPDU},   {5, 0x00, SMS_ERR_TPDU}, {6, 0x00, SMS_ERR_ENCODE},
      {7, 0x00, SMS_OK},         {6, 0x44, SMS_OK},       {160, 0x44, SMS_OK},
      {161, 0x44, SMS_ERR_NO_ROOM}, {161, 0x48, SMS_ERR_NO_ROOM}, {400, 0x00, SMS_ERR_NO_ROOM},
  };
  for (auto &c : cases) {
    std::vector<uint8_t> page(c.n, 0x41);
    // Pages of four octets or fewer stay 0x41 throughout.
    if (c.n > 4)
      page[4] = c.dcs;
    vant_sms_decoded_msg m{};
    EXPECT_EQ(c.want, decode_page(page, &m)) << c.n << " " << int(c.dcs);
    if (c.want == SMS_OK && c.dcs == 0x44) {
      EXPECT_EQ(c.n - 6, m.cell_broadcast.datalen);
    }
  }
}

}  // namespace
