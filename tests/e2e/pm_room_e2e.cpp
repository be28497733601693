// The pm module's settings on a nearly full /data (the sandbox's small /data).
#include "pm_e2e.h"

namespace e2e {
namespace pm {
namespace {

// /data nearly full, from no room at all to enough, on a fresh store: a sleep mode and the timing
// are stored whole or not at all, and the answer says which. ERROR leaves the old setting in the
// answer, the device, both copies and after a restart; OK the new one in all of them.
TEST_F(PmTest, ASettingOnANearlyFullDataIsStoredWholeOrNotAtAll)
{
  const std::string mode[] = {"\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n", "\r\n+GTLPMMODE: 1,1\r\n\r\nOK\r\n"};
  const std::string device[] = {"0000000000000000", "0100000001000000"};
  const std::string mode_items = "key in ('SLEEP_MODE','SLEEP_LEVEL')";
  const std::string time_items = "key in ('DELAY_OUT_TIME','DELAY_IN_TIME','SLEEP_TIME')";
  int refused = 0, taken = 0;
  for (long long kib : {0, 12, 16, 24, 32, 36, 44}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB left on /data");
    start_on_fresh_store();
    wait_set_up();
    modem_set("pm_gpio_levels", R"({"1":1})");
    const std::string time[] = {at("AT+GTPMTIME?"), "\r\n+GTPMTIME: 300,400,3000\r\n\r\nOK\r\n"};
    const std::string mode_rows = store_rows(kStorePrimary, "PM", mode_items);
    const std::string time_rows = store_rows(kStorePrimary, "PM", time_items);

    ASSERT_EQ(store_refusal::leave_room("/data", kib * 1024), kib * 1024);
    const std::string mode_answer = at("AT+GTLPMMODE=1,1");
    ASSERT_TRUE(mode_answer == kOk || mode_answer == kError) << mode_answer;
    const bool mode_taken = mode_answer == kOk;
    ASSERT_EQ(store_refusal::leave_room("/data", kib * 1024), kib * 1024);
    const std::string time_answer = at("AT+GTPMTIME=300,400,3000");
    ASSERT_TRUE(time_answer == kOk || time_answer == kError) << time_answer;
    const bool time_taken = time_answer == kOk;
    (mode_taken ? taken : refused)++;
    (time_taken ? taken : refused)++;

    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round == 0 ? "at once" : "after a restart with /data as full");
      if (round == 1)
        restart();
      EXPECT_EQ(at("AT+GTLPMMODE?"), mode[mode_taken]);
      EXPECT_EQ(last_request("0x4C00"), device[mode_taken]);
      EXPECT_EQ(at("AT+GTPMTIME?"), time[time_taken]);
      EXPECT_EQ(store_rows(kStoreBackup, "PM"), store_rows(kStorePrimary, "PM"));
      EXPECT_EQ(store_rows(kStorePrimary, "PM", mode_items) == mode_rows, !mode_taken);
      EXPECT_EQ(store_rows(kStorePrimary, "PM", time_items) == time_rows, !time_taken);
    }
  }
  // The rooms reach from a setting that cannot be stored to one that fits.
  EXPECT_GT(refused, 0);
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace pm
}  // namespace e2e
