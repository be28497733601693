// The UIM adapter: file decoders, the card-state mapping and the card and slot decoding, then
// the adapter against the simulated card (runs in the sandbox: it writes the kernel log).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qmi_test_util.h"
#include "vant_usim_pal.h"

namespace {

// Tests the USIM adapter in two layers: the pure decoders, fed file contents written as hex, and
// the adapter itself, driven against the simulated card through its control commands. The decode
// helper runs one decode into a record pre-filled with 'x', so fields the decoder never wrote stay
// visible, and text reads a field up to its first NUL. Adapter tests share one event list guarded
// by g_mu and g_cv. The suite initialises the adapter and registers the listener once, and each
// test resets the simulator and clears the list. last_request reads back the exact request the
// simulator last took.
std::vector<uint8_t> hex(const std::string &h)
{
  std::vector<uint8_t> out;
  // Only whole pairs are read, so an odd trailing character is dropped: "123" gives the single
  // byte 0x12.
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(uint8_t(std::stoul(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Decodes content as the type into a record whose fields start filled with 'x'.
vant_usim_sim_info decode(int type, const std::string &content, int *rc = nullptr)
{
  vant_usim_sim_info info;
  // Filling with 'x' rather than zero lets a test tell a field the decoder never touched from one
  // it cleared.
  memset(&info, 'x', sizeof info);
  // Bytes past the content are zero, and the content must fit in the buffer's
  // VANT_USIM_READ_BUF_SIZE bytes.
  uint8_t buf[VANT_USIM_READ_BUF_SIZE] = {0};
  std::vector<uint8_t> b = hex(content);
  memcpy(buf, b.data(), b.size());
  // The decoder is given the content's length, not the buffer's.
  int r = vant_usim_decode_siminfo(buf, int32_t(b.size()), &info, type);
  if (rc)
    *rc = r;
  return info;
}

std::string text(const uint8_t *p, size_t n)
{
  // strnlen stops at the field size, so a field with no NUL yields all n bytes instead of running
  // past it.
  return std::string(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), n));
}

TEST(UsimDecode, Identities)
{
  struct {
    int type;
    const char *content;
    std::string want;  // the decoded field as text
  } cases[] = {
      {E_VANT_USIM_SIMINFO_TYPE_ICCID, "981032", "890123"},
      {E_VANT_USIM_SIMINFO_TYPE_ICCID, "98103254769810325476", "89012345678901234567"},
      // 15 digits from a 9-byte file; 14 digits end at the filler.
      {E_VANT_USIM_SIMINFO_TYPE_IMSI, "080910101032547698", "001010123456789"},
      {E_VANT_USIM_SIMINFO_TYPE_IMSI, "0801101010325476F8", "00101012345678"},
      // Nibbles A to E inside an MSISDN are dropped, so is the filler; under 12 bytes: no number.
      {E_VANT_USIM_SIMINFO_TYPE_MSISDN, "FFFF07915155214365F7FFFFFFFFFFFF", "15551234567"},
      {E_VANT_USIM_SIMINFO_TYPE_MSISDN, "0791A1B2C3D4E5F6FFFFFFFFFFFF", "123456"},
      {E_VANT_USIM_SIMINFO_TYPE_MSISDN, "07915155214365F7FFFF", ""},
      // The display byte is not copied; the name ends at the first 0xFF.
      {E_VANT_USIM_SIMINFO_TYPE_SPN, "0154657374FFFF", "Test"},
      {E_VANT_USIM_SIMINFO_TYPE_LANGUAGE, "454E6465", "ende"},
  };
  for (const auto &c : cases) {
    // The content labels each failure, because several cases share a type.
    SCOPED_TRACE(c.content);
    vant_usim_sim_info info = decode(c.type, c.content);
    switch (c.type) {
    // ICCID digits come low nibble first in each byte: 98 10 32 reads 8 9, 0 1, 2 3, giving
    // 890123.
    case E_VANT_USIM_SIMINFO_TYPE_ICCID:
      EXPECT_EQ(c.want, text(reinterpret_cast<uint8_t *>(info.iccid), sizeof info.iccid));
      break;
    // After the length byte, the low nibble of the first byte is skipped: 08, then 09 gives 0,
    // then 10 10 10 give 0 1 0 1 0 1, and so on up to 98 giving 8 9.
    case E_VANT_USIM_SIMINFO_TYPE_IMSI:
      EXPECT_EQ(c.want, text(reinterpret_cast<uint8_t *>(info.imsi), sizeof info.imsi));
      // The expected plmn is the first five IMSI digits, for example 00101 from 001010123456789.
      EXPECT_EQ(c.want.substr(0, 5), text(reinterpret_cast<uint8_t *>(info.plmn), sizeof info.plmn));
      break;
    // MSISDN digits are also low nibble first: 51 55 21 43 65 F7 reads 1 5 5 5 1 2 3 4 5 6 7, and
    // the F ends it.
    case E_VANT_USIM_SIMINFO_TYPE_MSISDN:
      EXPECT_EQ(c.want, text(reinterpret_cast<uint8_t *>(info.msisdn), sizeof info.msisdn));
      break;
    case E_VANT_USIM_SIMINFO_TYPE_SPN:
      // spn is a byte array, so it needs no cast.
      EXPECT_EQ(c.want, text(info.spn, sizeof info.spn));
      break;
    default:
      // Only the LANGUAGE case reaches this branch.
      EXPECT_EQ(c.want, text(reinterpret_cast<uint8_t *>(info.language), sizeof info.language));
    }
  }
}

TEST(UsimDecode, BoundsAndRefusals)
{
  // A length byte above 16 fails and leaves the IMSI alone.
  int rc = 0;
  // The length byte 0x11 is 17.
  vant_usim_sim_info info = decode(E_VANT_USIM_SIMINFO_TYPE_IMSI, "110910101032547698", &rc);
  EXPECT_EQ(-1, rc);
  EXPECT_EQ('x', info.imsi[0]);
  // Overlong contents are cut to their fields, which stay terminated.
  std::string long_content(2 * 60, '1');
  // 60 bytes of 0x11 give 120 nibbles, of which only 30 digits are kept.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_ICCID, long_content);
  EXPECT_EQ(30u, strnlen(info.iccid, sizeof info.iccid));
  // The length byte 0x10 (16) is accepted; of the 17 bytes that follow, 31 digits are kept.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_IMSI, "10" + long_content.substr(0, 2 * 17));
  EXPECT_EQ(31u, strnlen(info.imsi, sizeof info.imsi));
  // A display byte and then 100 bytes of 0x44, with no 0xFF among them, so only the field's bound
  // stops the copy at 63 characters.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_SPN, "01" + std::string(2 * 100, '4'));
  EXPECT_EQ(63u, strnlen(reinterpret_cast<char *>(info.spn), sizeof info.spn));
  info = decode(E_VANT_USIM_SIMINFO_TYPE_LANGUAGE, std::string(2 * 40, '6'));
  EXPECT_EQ(15u, strnlen(info.language, sizeof info.language));
  // ust[0] holds the content's length (40) and the file bytes follow it.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_UST, std::string(2 * 40, '7'));
  EXPECT_EQ(40, info.ust[0]);
  EXPECT_EQ(0x77, info.ust[15]);
  // Of ten bytes, only the first seven come back.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_GID1, "0102030405060708090A");
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07", 7), text(info.gid1, sizeof info.gid1));
  // The 0xFF ends GID2 as it ends the SPN: only 01 survives, followed by a zero.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_GID2, "01FF02");
  EXPECT_EQ("\x01", text(info.gid2, sizeof info.gid2));
  // PNN: "Testnet" packed, as default-alphabet code values.
  info = decode(E_VANT_USIM_SIMINFO_TYPE_PNN, "430880D4F29CEE2ED301");
  // Only seven bytes are compared, so whatever follows the name is not checked.
  EXPECT_EQ("Testnet", text(info.pnn, 7));
  info = decode(E_VANT_USIM_SIMINFO_TYPE_PNN, "450880D4F29CEE2ED301");  // not a full name
  EXPECT_EQ(0, info.pnn[0]);
  // A null record is refused with 3.
  EXPECT_EQ(3, vant_usim_decode_siminfo(reinterpret_cast<const uint8_t *>("1"), 1, nullptr, 1));
}

TEST(UsimDecode, SecondReaderDigits)
{
  struct {
    const char *content;
    const char *want;
  } cases[] = {
      {"080910101032547698", "001010123456789"},
      {"0801101010325476F8", "00101012345678"},  // ends at the filler, no '?'
      {"0439A1BCDE", "31*A#CB"},  // A to E as *, #, A, B, C
      {"0F0910101032547698FFFF", "001010123456789"},  // nine bytes at most
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> b = hex(c.content);
    char out[32];
    ASSERT_EQ(0, vant_usim_decode_imsi_digits(b.data(), int32_t(b.size()), out, sizeof out));
    EXPECT_STREQ(c.want, out) << c.content;
  }
  // Five bytes hold four digits and the terminator: 0010, the start of 001010123456789.
  char small[5];
  std::vector<uint8_t> b = hex("080910101032547698");
  vant_usim_decode_imsi_digits(b.data(), int32_t(b.size()), small, sizeof small);
  EXPECT_STREQ("0010", small);
}

TEST(UsimDecode, CardStateMapping)
{
  // Each row holds the raw card, application and personalization states and the mapped result; 42
  // is the fallback value passed in as the fourth argument.
  struct {
    uint32_t card, app, perso;
    int32_t want;
  } cases[] = {
      {0, 7, 0, 0},  {2, 7, 0, 0},  {1, 1, 0, 1},  {1, 2, 0, 2},  {1, 3, 0, 3},
      {1, 4, 0, 11}, {1, 4, 1, 11}, {1, 4, 2, 4},  {1, 4, 3, 4},  {1, 5, 0, 5},
      {1, 6, 0, 42}, {1, 7, 0, 7},  {1, 0, 0, -1}, {1, 8, 0, -1},
  };
  for (const auto &c : cases) {
    bool known = false;
    // Application state 4 maps to 11 with perso 0 or 1 and to 4 with perso 2 or 3; state 6 returns
    // the fallback 42.
    EXPECT_EQ(c.want, vant_usim_map_card_state(c.card, c.app, c.perso, 42, &known))
        << c.card << "/" << c.app << "/" << c.perso;
    // known is true for every row, even the ones that map to -1.
    EXPECT_TRUE(known);
  }
  // It starts true, so the check proves the call cleared it for card state 3.
  bool known = true;
  vant_usim_map_card_state(3, 7, 0, 42, &known);
  EXPECT_FALSE(known);
}

TEST(UsimDecode, CardChoice)
{
  // Zero-initialising leaves card 0 and every unused record with state and type 0.
  uim_card_status_type_v01 cs{};
  cs.card_info_len = 2;
  cs.card_info[1].card_state = UIM_CARD_STATE_PRESENT_V01;
  // Records 0 to 2 of other types: record 3 decides.
  for (int i = 0; i < 3; i++)
    cs.card_info[1].app_info[i] = {UIM_APP_TYPE_ISIM_V01, UIM_APP_STATE_READY_V01, 0, 0, 0, 0, 0, {}, 0, {}, {}};
  // Record 3 is a SIM waiting for PIN1, so it sets both outputs: state 2, type 1.
  cs.card_info[1].app_info[3].app_type = UIM_APP_TYPE_SIM_V01;
  cs.card_info[1].app_info[3].app_state = UIM_APP_STATE_PIN1_OR_UPIN_REQ_V01;
  int32_t state = 0, type = 0;
  ASSERT_EQ(0, vant_usim_decode_card_status(&cs, 1, 7, &state, &type));
  EXPECT_EQ(2, state);
  EXPECT_EQ(1, type);
  // Card 0 is absent whatever its records say.
  cs.card_info[0].app_info[0].app_type = UIM_APP_TYPE_USIM_V01;
  cs.card_info[0].app_info[0].app_state = UIM_APP_STATE_READY_V01;
  ASSERT_EQ(0, vant_usim_decode_card_status(&cs, 0, 7, &state, &type));
  EXPECT_EQ(0, state);
  // No card beyond the two reported.
  EXPECT_EQ(-1, vant_usim_decode_card_status(&cs, 2, 7, &state, &type));
  // One card: the index does not matter. A present card with only an ISIM: -1, -1.
  cs.card_info_len = 1;
  // With one card reported, index 1 still reaches card_info[0], the copy of card 1.
  cs.card_info[0] = cs.card_info[1];
  // Record 3 becomes a CSIM, so no SIM record remains.
  cs.card_info[0].app_info[3].app_type = UIM_APP_TYPE_CSIM_V01;
  ASSERT_EQ(0, vant_usim_decode_card_status(&cs, 1, 7, &state, &type));
  EXPECT_EQ(-1, state);
  EXPECT_EQ(-1, type);
  // A count of three cards is refused even for index 0.
  cs.card_info_len = 3;
  EXPECT_EQ(-1, vant_usim_decode_card_status(&cs, 0, 7, &state, &type));
}

TEST(UsimDecode, SlotConversion)
{
  uim_physical_slot_status_type_v01 slots[3] = {};
  slots[2].physical_slot_state = UIM_PHYSICAL_SLOT_STATE_ACTIVE_V01;  // beyond the two kept
  // The slot ICCID is stored in swapped-nibble bytes: 98 10 32 comes back as 890123.
  slots[1].iccid_len = 3;
  memcpy(slots[1].iccid, "\x98\x10\x32", 3);
  vant_usim_slot_info info{};
  info.active_slot = 1;
  // A count of 3 still leaves only two slots in the output.
  ASSERT_EQ(0, vant_usim_proc_slot_info(slots, &info, 3));
  EXPECT_EQ(2, info.slot_count);
  EXPECT_EQ(1, info.active_slot);  // none active among those kept: as it was
  EXPECT_STREQ("890123", info.slots[1].iccid);
  slots[0].physical_slot_state = UIM_PHYSICAL_SLOT_STATE_ACTIVE_V01;
  // With a count of 1 and slot 0 active, active_slot becomes 0.
  ASSERT_EQ(0, vant_usim_proc_slot_info(slots, &info, 1));
  EXPECT_EQ(1, info.slot_count);
  EXPECT_EQ(0, info.active_slot);
  // A count of 0 is refused with 3.
  EXPECT_EQ(3, vant_usim_proc_slot_info(slots, &info, 0));
}

// The adapter against the simulated card.
// The simulator's thread may still deliver while the process ends: never destroyed.
std::mutex &g_mu = *new std::mutex;
std::condition_variable &g_cv = *new std::condition_variable;
// Each entry is one event number and a copy of its data.
auto &g_events = *new std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// The len bytes are copied so the record outlives the call; the last argument, the user value, is
// unused.
int record_event(uint32_t event, void *data, int32_t len, int32_t)
{
  std::lock_guard<std::mutex> lock(g_mu);
  auto *p = static_cast<uint8_t *>(data);
  g_events.push_back({event, std::vector<uint8_t>(p, p + len)});
  // Wakes both events() and the marker wait in IndicationsBecomeEvents.
  g_cv.notify_all();
  return 0;
}

class UsimPal : public ::testing::Test {
 protected:
  // Runs once per suite, so every test shares one adapter and one listener.
  static void SetUpTestSuite()
  {
    ASSERT_EQ(0, vant_usim_pal_init());
    ASSERT_EQ(0, vant_usim_pal_event_register(record_event, 0));
  }
  void SetUp() override
  {
    // Indications caused by the reset may arrive after the list is cleared, which is why
    // IndicationsBecomeEvents waits for a marker.
    sim_ctl(R"({"cmd":"reset"})");
    std::lock_guard<std::mutex> lock(g_mu);
    g_events.clear();
  }
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events(size_t n)
  {
    std::unique_lock<std::mutex> lock(g_mu);
    // Waits at most 10 s and returns everything recorded, which may be fewer than n on timeout, or
    // more.
    g_cv.wait_for(lock, std::chrono::seconds(10), [&] { return g_events.size() >= n; });
    return g_events;
  }
};

TEST_F(UsimPal, StateAndFilesOfTheDefaultCard)
{
  vant_usim_state st{};
  // Preset to another value, so the check shows the call overwrote it.
  st.card.card_state = 2;
  ASSERT_EQ(0, vant_usim_pal_get_usim_state(&st));
  EXPECT_EQ(7, st.card.card_state);
  EXPECT_EQ(2, st.card.card_type);
  EXPECT_EQ(1, st.card.slot.slot_count);
  EXPECT_STREQ("89001012345678901234", st.card.slot.slots[0].iccid);
  EXPECT_EQ(3, st.pinlock.pin_state);
  EXPECT_EQ(3, st.pinlock.pin_remaining);
  EXPECT_EQ(10, st.pinlock.puk2_remaining);
  EXPECT_EQ(-1, st.simlock_state);

  vant_usim_sim_info info{};
  // TYPE_ALL fills every field in one call.
  ASSERT_EQ(0, vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_ALL, &info));
  EXPECT_STREQ("001010123456789", info.imsi);
  EXPECT_STREQ("00101", info.plmn);
  EXPECT_STREQ("89001012345678901234", info.iccid);
  EXPECT_STREQ("15551234567", info.msisdn);
  EXPECT_STREQ("Testnet", reinterpret_cast<char *>(info.spn));
  EXPECT_STREQ("en\xFF\xFF", info.language);  // the filler is copied as it is
  EXPECT_EQ(2, info.ad[3]);
  EXPECT_EQ("Testnet", text(info.pnn, 7));
  char imsi[32];
  // Returns the same digits as the IMSI field.
  ASSERT_EQ(0, vant_usim_pal_get_imsi(imsi, sizeof imsi));
  EXPECT_STREQ("001010123456789", imsi);

  // Record files that cannot be read are passed over; the others are still read.
  sim_ctl(R"({"cmd":"ef_del","file":"0x6F40"})");
  sim_ctl(R"({"cmd":"ef_del","file":"0x6FC5"})");
  // The rewritten file feeds gid2, as its first byte 02 shows.
  sim_ctl(R"({"cmd":"ef_set","file":"0x6F3F","hex":"02FF"})");
  ASSERT_EQ(0, vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_ALL, &info));
  EXPECT_EQ(2, info.gid2[0]);
  // Another file that cannot be read ends it.
  sim_ctl(R"({"cmd":"ef_del","file":"0x6FAD"})");
  // 0x6FAD is not among the files that are passed over, so the whole read fails.
  EXPECT_EQ(-1, vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_ALL, &info));
}

TEST_F(UsimPal, SimApplicationFilesAndSecondCard)
{
  // A SIM application gives type 1 both in the state and from vant_usim_cur_card_type.
  sim_set("sim_app_type", "\"sim\"");
  vant_usim_state st{};
  ASSERT_EQ(0, vant_usim_pal_get_usim_state(&st));
  EXPECT_EQ(1, st.card.card_type);
  EXPECT_EQ(1, vant_usim_cur_card_type());
  vant_usim_sim_info info{};
  ASSERT_EQ(0, vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_IMSI, &info));
  // Reads back the last msg_id 0x20 request to check the path the IMSI read used for a SIM
  // application.
  ctl_reply last(vant_modem_sim_control(R"({"cmd":"last_request","service":"uim","msg_id":"0x20"})"));
  EXPECT_NE(last.str("hex").find("003F207F"), std::string::npos);  // 3F00 7F20, low bytes first

  sim_set("sim_slots", "2");
  sim_set("sim_active_slot", "1");
  sim_set("sim_app_state", "\"puk\"");
  ASSERT_EQ(0, vant_usim_pal_get_usim_state(&st));
  // The PUK state maps to card state 3.
  EXPECT_EQ(3, st.card.card_state);
  EXPECT_EQ(2, st.card.slot.slot_count);
  EXPECT_EQ(1, st.card.slot.active_slot);
  // A card in error maps to state 0 and type -1, yet the call still returns 0.
  sim_set("sim_card", "\"error\"");
  ASSERT_EQ(0, vant_usim_pal_get_usim_state(&st));
  EXPECT_EQ(0, st.card.card_state);
  EXPECT_EQ(-1, st.card.card_type);
}

TEST_F(UsimPal, IndicationsBecomeEvents)
{
  // Indications of earlier tests are delivered first: wait for a marker state no other test uses.
  sim_set("sim_app_state", "\"illegal\"");
  {
    // The marker is event 1 with first data byte 6, the state the illegal application maps to; the
    // list is cleared under the same lock.
    std::unique_lock<std::mutex> lock(g_mu);
    g_cv.wait_for(lock, std::chrono::seconds(10), [] {
      return !g_events.empty() && g_events.back().first == 1 && g_events.back().second[0] == 6;
    });
    g_events.clear();
  }
  sim_ctl(R"({"cmd":"indicate","service":"uim","msg_id":"0x33","hex":"00"})");  // not ours
  sim_set("sim_app_state", "\"pin\"");
  sim_set("sim_active_slot", "0");
  // The two changes yield three events: two of event 1 and one of event 2 carrying the slot
  // record.
  auto seen = events(3);
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(1u, seen[0].first);
  // Event 1 data is four bytes, the first being the mapped application state: 2 for PIN.
  ASSERT_EQ(4u, seen[0].second.size());
  EXPECT_EQ(2, seen[0].second[0]);  // the application state
  EXPECT_EQ(1u, seen[1].first);
  EXPECT_EQ(2u, seen[2].first);
  ASSERT_EQ(sizeof(vant_usim_slot_info), seen[2].second.size());
  vant_usim_slot_info slot;
  // The record is copied out before it is read, so the vector's alignment does not matter.
  memcpy(&slot, seen[2].second.data(), sizeof slot);
  EXPECT_EQ(0, slot.active_slot);
  EXPECT_STREQ("89001012345678901234", slot.slots[0].iccid);
}

TEST_F(UsimPal, FailedRequestsLeaveRecords)
{
  // The modem's refusal of 0x2F makes the call return -1 and leaves the preset state and type as
  // they were.
  sim_ctl(R"({"cmd":"fail","service":"uim","msg_id":"0x2F","result":1,"error":3})");
  vant_usim_state st{};
  st.card.card_state = 2;
  st.card.card_type = 1;
  EXPECT_EQ(-1, vant_usim_pal_get_usim_state(&st));
  EXPECT_EQ(2, st.card.card_state);
  EXPECT_EQ(1, st.card.card_type);
  sim_ctl(R"({"cmd":"fail","service":"uim","msg_id":"0x47","transport":-3})");
  EXPECT_EQ(-1, vant_usim_pal_get_usim_state(&st));
  // Preset to 5, so the check shows the failed query writes 0.
  int32_t slot = 5;
  sim_ctl(R"({"cmd":"fail","service":"uim","msg_id":"0x47","transport":-3})");
  EXPECT_EQ(-1, vant_usim_active_slot(&slot));
  EXPECT_EQ(0, slot);
}

// The request of msg_id the simulated card last took, as its record; false when there was none.
template <typename Req>
bool last_request(unsigned msg_id, Req &out)
{
  // 96 bytes hold the command with any unsigned msg_id.
  char req[96];
  snprintf(req, sizeof req, R"({"cmd":"last_request","service":"uim","msg_id":%u})", msg_id);
  ctl_reply last(vant_modem_sim_control(req));
  std::vector<uint8_t> b = hex(last.str("hex"));
  // A size mismatch, including when no request was recorded, gives false, so Req must be exactly
  // the request struct.
  if (b.size() != sizeof out)
    return false;
  memcpy(&out, b.data(), sizeof out);
  return true;
}

TEST_F(UsimPal, PinRequestsCarryTheCodesAndTheSession)
{
  sim_set("sim_pin1", "\"2580\"");
  // A wrong PIN costs one retry: 3 becomes 2.
  EXPECT_EQ(-1, vant_usim_pal_unlock_pin("0000"));
  EXPECT_EQ("2", sim_get("sim_pin1_retries"));
  EXPECT_EQ(-1, vant_usim_pal_unlock_pin("123456789"));  // never cut to the 8-byte field
  uim_verify_pin_req_msg_v01 v;
  // The last verify request is still the "0000" one, so the nine-digit PIN was never sent.
  ASSERT_TRUE(last_request(QMI_UIM_VERIFY_PIN_REQ_V01, v));
  EXPECT_EQ("0000", std::string(v.verify_pin.pin_value, v.verify_pin.pin_value_len));
  // Session type 0 for the card in the first slot.
  EXPECT_EQ(0u, v.session_information.session_type);
  EXPECT_EQ(0, vant_usim_pal_modify_pin_code("2580", "13579"));
  EXPECT_EQ("13579", sim_get("sim_pin1"));
  // Enabling with the right PIN leaves the simulated PIN1 verified.
  EXPECT_EQ(0, vant_usim_pal_pinlock_change(1, "13579"));
  EXPECT_EQ("verified", sim_get("sim_pin1_state"));
  // Disabling with a wrong PIN fails.
  EXPECT_EQ(-1, vant_usim_pal_pinlock_change(0, "1111"));
  // A null PUK is refused with 3.
  EXPECT_EQ(3, vant_usim_pal_unlock_puk(nullptr, "1234"));

  // The card in the second slot: the secondary session.
  sim_set("sim_slots", "2");
  // With slot 1 active, requests use session type 2.
  sim_set("sim_active_slot", "1");
  EXPECT_EQ(0, vant_usim_pal_pinlock_change(0, "13579"));
  uim_set_pin_protection_req_msg_v01 p;
  ASSERT_TRUE(last_request(QMI_UIM_SET_PIN_PROTECTION_REQ_V01, p));
  EXPECT_EQ(2u, p.session_information.session_type);
  EXPECT_EQ(0u, p.set_pin_protection.pin_operation);

  sim_ctl(R"({"cmd":"fail","service":"uim","msg_id":"0x28","transport":-3})");
  // A transport failure of 0x28 fails the PIN change.
  EXPECT_EQ(-1, vant_usim_pal_modify_pin_code("13579", "2580"));
}

// Nothing to send is refused with 3 before the modem: no AID, or less than an APDU's header.
TEST_F(UsimPal, EmptyAidAndShortApduNeverReachTheCard)
{
  uint8_t channel = 0;
  EXPECT_EQ(3, vant_usim_pal_open_channel("", &channel));
  char out[64];
  // These hold 0 to 3 bytes, fewer than the four of a header.
  for (const char *cmd : {"", "00", "00A4", "00A404"})
    EXPECT_EQ(3, vant_usim_pal_send_apdu(1, cmd, int32_t(strlen(cmd)), out, sizeof out)) << cmd;
  auto open = std::make_unique<uim_open_logical_channel_req_msg_v01>();
  auto apdu = std::make_unique<uim_send_apdu_req_msg_v01>();
  // No open or APDU request has reached the simulator since the reset in SetUp.
  EXPECT_FALSE(last_request(QMI_UIM_OPEN_LOGICAL_CHANNEL_REQ_V01, *open));
  EXPECT_FALSE(last_request(QMI_UIM_SEND_APDU_REQ_V01, *apdu));

  // A header alone is a command.
  ASSERT_EQ(0, vant_usim_pal_open_channel("A0000000871002FF49FF0589", &channel));
  // Eight hex digits are exactly the 4-byte header.
  EXPECT_EQ(0, vant_usim_pal_send_apdu(channel, "00A4040C", 8, out, sizeof out));
  // The answer is the status word in lower-case hex.
  EXPECT_STREQ("6d00", out);
  ASSERT_TRUE(last_request(QMI_UIM_SEND_APDU_REQ_V01, *apdu));
  EXPECT_EQ(4u, apdu->apdu_len);
}

TEST(UimHex, Conversions)
{
  uint8_t out[4];
  struct {
    const char *text;
    uint16_t count;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"A0b1", 2, {0xA0, 0xB1, 0, 0}},
      {"123", 2, {0x12, 0x30, 0, 0}},  // an odd last digit fills the high nibble
      {"1x", 1, {0x10, 0, 0, 0}},      // a bad character counts as 0
      {"0102030405", 0, {0, 0, 0, 0}},  // does not fit: nothing
      {"", 0, {0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Filling with 0xEE shows the expected zeros come from the converter clearing the whole
    // output, not only the bytes it writes.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(c.count, uim_hexstring_to_bin(c.text, out, sizeof out));
    EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + sizeof out));
  }
  const uint8_t sw[] = {0x6A, 0x82};
  // Returns a heap string that the caller frees.
  char *text = uim_alloc_bin_to_hexstring(sw, 2);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("6a82", text);
  free(text);
  char small[4];
  // Four bytes fit one byte's two digits and the NUL, but not the second byte's digits.
  uim_bin_to_hexstring(sw, 2, small, sizeof small);
  EXPECT_STREQ("6a", small);  // whole bytes with their terminator only
}

TEST_F(UsimPal, SimLockRequests)
{
  // Builds a config from a type, a key length and codes, each copied with snprintf so it is cut to
  // its field.
  auto config = [](int32_t type, uint8_t ck, std::vector<std::string> codes) {
    simlock_config c{};
    c.type = type;
    c.ck_length = ck;
    c.count = int32_t(codes.size());
    for (size_t i = 0; i < codes.size(); i++)
      snprintf(c.codes[i], sizeof c.codes[i], "%s", codes[i].c_str());
    return c;
  };
  auto req = std::make_unique<uim_personalization_req_msg_v01>();

  // Codes of 5 and 6 digits give MNC lengths 2 and 3: 310260 splits into MCC 310 and MNC 260.
  simlock_config net = config(0, 0, {"00101", "310260"});
  ASSERT_EQ(0, vant_usim_pal_active_simlock(&net));
  ASSERT_TRUE(last_request(QMI_UIM_PERSONALIZATION_REQ_V01, *req));
  EXPECT_EQ(10u, req->ck_value_len);  // length 0 announces 10
  EXPECT_EQ(1, req->feature_gw_network_perso_valid);
  ASSERT_EQ(2u, req->feature_gw_network_perso_len);
  EXPECT_EQ(2u, req->feature_gw_network_perso[0].mnc_len);
  EXPECT_EQ("310", std::string(req->feature_gw_network_perso[1].mcc, 3));
  EXPECT_EQ("260", std::string(req->feature_gw_network_perso[1].mnc, 3));
  // Only the network feature is marked valid.
  EXPECT_EQ(0, req->feature_gw_sp_perso_valid);

  // GID1: upper-case hex digits; anything else, lower case included, counts as 0.
  simlock_config sp = config(2, 8, {"00101A5", "001010a5", "00101FG"});
  ASSERT_EQ(0, vant_usim_pal_active_simlock(&sp));
  ASSERT_TRUE(last_request(QMI_UIM_PERSONALIZATION_REQ_V01, *req));
  EXPECT_EQ(8u, req->ck_value_len);
  ASSERT_EQ(3u, req->feature_gw_sp_perso_len);
  // GID1 is the two characters after the PLMN: A5 gives 0xA5, a5 gives 0x05, and FG gives 0xF0.
  EXPECT_EQ(0xA5, req->feature_gw_sp_perso[0].gid1);
  // The second code's 6-digit PLMN gives a 3-digit MNC.
  EXPECT_EQ(3u, req->feature_gw_sp_perso[1].network.mnc_len);
  EXPECT_EQ(0x05, req->feature_gw_sp_perso[1].gid1);
  EXPECT_EQ(0xF0, req->feature_gw_sp_perso[2].gid1);

  // A 5-digit PLMN is followed by the 10-digit MSIN.
  simlock_config sim = config(4, 0, {"001011234567890"});
  ASSERT_EQ(0, vant_usim_pal_active_simlock(&sim));
  ASSERT_TRUE(last_request(QMI_UIM_PERSONALIZATION_REQ_V01, *req));
  EXPECT_EQ("1234567890", std::string(req->feature_gw_sim_perso[0].msin, 10));

  simlock_config none = config(2, 0, {});
  // Without codes the feature is still sent, valid with length 0.
  ASSERT_EQ(0, vant_usim_pal_active_simlock(&none));
  ASSERT_TRUE(last_request(QMI_UIM_PERSONALIZATION_REQ_V01, *req));
  EXPECT_EQ(1, req->feature_gw_sp_perso_valid);
  EXPECT_EQ(0u, req->feature_gw_sp_perso_len);

  // Refused before anything is sent: a code of the wrong length, a feature the activation lacks.
  sim_ctl(R"({"cmd":"reset"})");
  // After the reset, the rejected codes are a 7-digit network code, a code without GID1, a
  // 14-digit SIM code, and types 1 and 3.
  simlock_config refused[] = {config(0, 0, {"00101", "0010123"}), config(2, 0, {"001010"}),
                              config(4, 0, {"00101123456789"}), config(1, 0, {"00101"}), config(3, 0, {})};
  for (const simlock_config &c : refused)
    EXPECT_EQ(-1, vant_usim_pal_active_simlock(&c)) << c.type;
  EXPECT_FALSE(last_request(QMI_UIM_PERSONALIZATION_REQ_V01, *req));

  // Deactivation: only while the card asks for its personalization key; features pass unchanged.
  uint32_t type = 3;
  uint8_t retries = 9;
  // In the ready state the call is refused and nothing is sent.
  EXPECT_EQ(-1, vant_usim_pal_deactive_simlock(&type, VANT_USIM_STATE_READY, "12345678", 8, &retries));
  uim_depersonalization_req_msg_v01 d;
  EXPECT_FALSE(last_request(QMI_UIM_DEPERSONALIZATION_REQ_V01, d));
  // A 25-character key is refused as well.
  EXPECT_EQ(-1, vant_usim_pal_deactive_simlock(&type, VANT_USIM_STATE_PERSO, std::string(25, '1').c_str(), 25,
                                                &retries));
  ASSERT_EQ(0, vant_usim_pal_deactive_simlock(&type, VANT_USIM_STATE_PERSO, "12345678", 8, &retries));
  ASSERT_TRUE(last_request(QMI_UIM_DEPERSONALIZATION_REQ_V01, d));
  // The feature number passed in goes to the request unchanged.
  EXPECT_EQ(3u, d.depersonalization.feature);
  EXPECT_EQ(0u, d.depersonalization.operation);
  EXPECT_EQ("12345678", std::string(d.depersonalization.ck_value, d.depersonalization.ck_value_len));
  // retries is replaced by the card's answer: 0 here, not 9.
  EXPECT_EQ(0, retries);
  type = 5;
  // Type 5 with a null retries pointer is refused.
  EXPECT_EQ(-1, vant_usim_pal_deactive_simlock(&type, VANT_USIM_STATE_PERSO, "1", 1, nullptr));
  EXPECT_EQ(0, vant_usim_pal_remove_simlock());
}

}  // namespace
