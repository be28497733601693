// The message index over the simulated modem's SIM storage, and the text of user data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qmi_test_util.h"
#include "vant_modem_sim.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"

namespace {

// Fourteen hex digits, the seven semi-octet time-stamp octets that every built PDU carries.
const char kScts[] = "20806291731408";

// A received 8-bit message "A" from 1234 behind the user-data header udh (hex, UDHL first).
std::string deliver_behind(const std::string &udh)
{
  // The user data is the header followed by the single octet 0x41; UDL counts octets, so with
  // header "050003070301" the data has 14 hex digits and UDL becomes "07".
  std::string ud = udh + "41";
  char udl[4];
  snprintf(udl, sizeof udl, "%02X", unsigned(ud.size() / 2));
  // SMSC length 00, then first octet 04 or 44 (0x40 flags a header in the user data), an
  // originating address of four digits type 81 holding 1234, protocol id 00 and data coding 04 for
  // 8-bit data.
  return std::string("00") + (udh.empty() ? "04" : "44") + "04812143" + "0004" + kScts + udl + ud;
}

// The same with a concatenation element when ref >= 0.
std::string deliver(int ref = -1, int total = 0, int seq = 0, bool wide_ref = false)
{
  // An empty header here makes deliver_behind build a message with no header and first octet 04.
  char udh[32] = "";
  // A 16-bit reference uses element 08 with four data octets and UDHL 06; otherwise element 00
  // with three octets and UDHL 05, so deliver(7, 3, 1) gives header "050003070301".
  if (ref >= 0 && wide_ref)
    snprintf(udh, sizeof udh, "060804%04X%02X%02X", ref, total, seq);
  else if (ref >= 0)
    snprintf(udh, sizeof udh, "050003%02X%02X%02X", ref, total, seq);
  return deliver_behind(udh);
}

// First octet 06 marks a status report, which the index must leave out.
const std::string kStatusReport = std::string("000601048121432080629173140820806291731408") + "00";

// One SIM record as the simulator receives it: storage index, status name and PDU in hex.
struct stored {
  int index;
  const char *status;
  std::string pdu;
};

class MappingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vant_sms_pal_init(), 0); }
  // Reset before every test because one test switches this preferred storage to BM.
  void SetUp() override { g_sms_pref_storage[2] = VANT_SMS_STORAGE_SM; }
  void TearDown() override
  {
    // Releases the table the test built so the next test starts with none.
    vant_sms_free_mapping_table(g_sms_mapping_table);
    g_sms_mapping_table = nullptr;
  }

  // Replaces the simulated SIM's contents with these records in a storage of capacity 50.
  static void fill(const std::vector<stored> &msgs)
  {
    std::string list;
    for (const stored &m : msgs)
      list += std::string(list.empty() ? "" : ",") + R"({"index":)" + std::to_string(m.index) +
              R"(,"status":")" + m.status + R"(","pdu":")" + m.pdu + "\"}";
    sim_set("sms_sim", R"({"capacity":50,"messages":[)" + list + "]}");
  }

  // Each entry as "flag/count/status:[slots]".
  static std::vector<std::string> entries()
  {
    std::vector<std::string> out;
    const vant_sms_mapping_table *t = g_sms_mapping_table;
    for (int32_t i = 0; t && i < t->count; i++) {
      const vant_sms_mapping_entry &e = t->entries[i];
      // Every entry's own index must equal its position in the table.
      EXPECT_EQ(e.sms_index, i);
      std::string s = std::to_string(e.sms_flag) + "/" + std::to_string(e.count) + "/" +
                      std::to_string(e.status) + ":[";
      // Slots are ordered by sequence number; -1 marks a part not in storage.
      for (int k = 0; k < e.count; k++)
        s += (k ? "," : "") + std::to_string(e.sms_index_arry[k]);
      out.push_back(s + "]");
    }
    return out;
  }
};

using list = std::vector<std::string>;

// Even with no messages the call succeeds and yields a table, with zero entries and no entry
// array.
TEST_F(MappingTest, EmptyStorageGivesAnEmptyIndex)
{
  fill({});
  ASSERT_EQ(vant_sms_get_mapping_table(), 0);
  ASSERT_NE(g_sms_mapping_table, nullptr);
  EXPECT_EQ(g_sms_mapping_table->count, 0);
  EXPECT_EQ(g_sms_mapping_table->entries, nullptr);
}

// A concatenated message appears once, at the position its first listed part holds, with flag the
// reference, count the total and slots by sequence; singles get flag -1 and count 1; parts of
// different status form separate entries.
TEST_F(MappingTest, PartsGatherAtTheirFirstListedPosition)
{
  struct {
    const char *name;
    std::vector<stored> msgs;
    list want;
  } cases[] = {
      {"three parts out of order",
       {{2, "rec_read", deliver(7, 3, 3)}, {4, "rec_read", deliver(7, 3, 1)},
        {9, "rec_read", deliver(7, 3, 2)}},
       {"7/3/1:[4,9,2]"}},
      {"a part missing", {{0, "rec_read", deliver(7, 3, 1)}, {5, "rec_read", deliver(7, 3, 3)}},
       {"7/3/1:[0,-1,5]"}},
      {"parts of different status",
       {{0, "rec_read", deliver(9, 2, 1)}, {1, "rec_unread", deliver(9, 2, 2)}},
       {"9/2/1:[0,-1]", "9/2/0:[-1,1]"}},
      {"a status report is left out",
       {{0, "rec_read", deliver()}, {1, "rec_read", kStatusReport}, {2, "rec_unread", deliver()}},
       {"-1/1/1:[0]", "-1/1/0:[2]"}},
      {"16-bit reference", {{3, "rec_read", deliver(0x1234, 2, 2, true)}}, {"4660/2/1:[-1,3]"}},
      {"sequence 0 and beyond the count stand alone",
       {{0, "rec_read", deliver(5, 2, 0)}, {1, "rec_read", deliver(5, 2, 3)}},
       {"-1/1/1:[0]", "-1/1/1:[1]"}},
      // Of repeated concatenation elements the last one counts.
      {"a repeated element", {{0, "rec_read", deliver_behind("0A00030102010003090302")}}, {"9/3/1:[-1,0,-1]"}},
      {"8- and 16-bit elements", {{0, "rec_read", deliver_behind("0B0003010201080400090302")}},
       {"9/3/1:[-1,0,-1]"}},
      {"singles and a part",
       {{0, "sto_unsent", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37"},
        {1, "rec_read", deliver(1, 2, 2)}},
       {"-1/1/2:[0]", "1/2/1:[-1,1]"}},
  };
  // Each case refills the SIM and rebuilds the index within the same test.
  for (const auto &c : cases) {
    fill(c.msgs);
    ASSERT_EQ(vant_sms_get_mapping_table(), 0) << c.name;
    EXPECT_EQ(entries(), c.want) << c.name;
  }
}

// When the receive storage is BM the build returns 3 and the index built under SM stays as it was.
TEST_F(MappingTest, ReceiveStorageWithoutAdapterStorageKeepsTheIndex)
{
  fill({{0, "rec_read", deliver()}});
  ASSERT_EQ(vant_sms_get_mapping_table(), 0);
  g_sms_pref_storage[2] = VANT_SMS_STORAGE_BM;
  EXPECT_EQ(vant_sms_get_mapping_table(), 3);
  EXPECT_EQ(entries(), list{"-1/1/1:[0]"});
}

TEST(ContentData, TextByAlphabet)
{
  const uint8_t gsm[] = {0x48, 0x69, 0x00};  // "Hi@" as GSM values
  // The lone escape at the end comes out as a space.
  const uint8_t gsm_more[] = {0x1B, 0x65, 0x10, 0x05, 0x1B};  // euro sign, Delta, e-acute, a lone escape
  // Each undefined extension code gives the basic-table character of its second value: 0x59 gives
  // Y and 0x10 gives Delta.
  const uint8_t gsm_undefined[] = {0x1B, 0x59, 0x1B, 0x10};  // codes the extension table leaves undefined
  const uint8_t ucs2[] = {0x00, 0x48, 0x00, 0xE9};
  const uint8_t ucs2_split[] = {0x00, 0x41, 0xD8, 0x3D};  // ends with the first half of a pair
  const uint8_t ucs2_zero[] = {0x00, 0x41, 0x00, 0x00, 0x00, 0x42};
  const uint8_t octets[] = {0x00, 0x41, 0xE9};
  struct {
    const uint8_t *data;
    int32_t len, packed, alphabet;
    const char *want;
  } cases[] = {
      {gsm, 3, 1, 0, "Hi@"},
      {gsm_more, 5, 1, 0, "\xE2\x82\xAC\xCE\x94\xC3\xA9 "},  // UTF-8, as the front end reads
      {gsm, 0, 1, 0, ""},
      {gsm_undefined, 4, 1, 0, "Y\xCE\x94"},
      {ucs2, 4, 0, 2, "H\xC3\xA9"},
      {ucs2_split, 4, 0, 2, "A\xEF\xBF\xBD"},  // the text stays, the half becomes U+FFFD
      {ucs2_zero, 6, 0, 2, "A\xEF\xBF\xBD" "B"},  // a zero unit does not end the text
      {octets, 3, 0, 1, "0041E9"},  // hex digits: every octet, and valid UTF-8
      {octets, 3, 0, 3, nullptr},
  };
  for (const auto &c : cases) {
    // The text is allocated and released with free; alphabet 3 yields NULL.
    char *text = vant_sms_get_content_data(c.data, c.len, c.packed, c.alphabet);
    if (!c.want)
      EXPECT_EQ(text, nullptr);
    else
      EXPECT_STREQ(text ? text : "<null>", c.want) << c.alphabet;
    free(text);
  }
}

}  // namespace
