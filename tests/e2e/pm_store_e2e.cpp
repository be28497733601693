// The pm module's settings when the store refuses them: part-way, whole, and the sleep mode the
// device refuses part-way.
#include "pm_e2e.h"

namespace e2e {
namespace pm {
namespace {

// The store refuses the last item of a setting: the command fails, and the setting reads as it was,
// not with its first items new, before and after a restart; a sleep mode is not left applied. The
// log names every item refused.
TEST_F(PmTest, ASettingTheStoreRefusesPartWayStaysWhole)
{
  struct Case {
    const char *before, *after, *refused_key, *query, *answer, *items;
    const char *device;  // a sleep mode: the request the device holds afterwards
  } cases[] = {
      {"AT+GTLPMMODE=1,1", "AT+GTLPMMODE=0,0", "SLEEP_MODE", "AT+GTLPMMODE?", "+GTLPMMODE: 1,1",
       "PM SLEEP_LEVEL, PM SLEEP_MODE", "0100000001000000"},
      {"AT+GTPMTIME=300,400,3000", "AT+GTPMTIME=500,600,4000", "SLEEP_TIME", "AT+GTPMTIME?",
       "+GTPMTIME: 300,400,3000", "PM DELAY_OUT_TIME, PM DELAY_IN_TIME, PM SLEEP_TIME", nullptr},
  };
  modem_set("pm_gpio_levels", R"({"1":1})");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(at(c.before), kOk);
    refuse_item("PM", c.refused_key);
    write_file(kWakeLock, "");
    EXPECT_EQ(at(c.after), kError);
    EXPECT_TRUE(log_shows(c.items));
    EXPECT_EQ(at(c.query), "\r\n" + std::string(c.answer) + "\r\n\r\nOK\r\n");
    if (c.device) {
      // Neither the device nor a lock saw the refused mode: the stored one (1, level 1) stays.
      EXPECT_EQ(last_request("0x4C00"), c.device);
      EXPECT_EQ(read_file(kWakeLock), "");
    }
    accept_all_items();
    restart();
    EXPECT_EQ(at(c.query), "\r\n" + std::string(c.answer) + "\r\n\r\nOK\r\n");
  }
}

// The device takes mode 1 but its input level cannot be read: the command fails, and the device
// and the locks go back to the stored mode 0, the "ATS24" hold that ATS24=0 took included.
TEST_F(PmTest, ASleepModeRefusedPartWayLeavesTheStoredModeAndTheHold)
{
  ASSERT_EQ(at("ATS24=0"), kOk);
  write_file(kWakeLock, std::string(40, ' ') + "ATS24\n");
  modem_ctl(R"({"cmd":"fail","service":"pm","msg_id":"0x4C01","result":1,"error":5})");
  EXPECT_EQ(at("AT+GTLPMMODE=1,1"), kError);
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(last_request("0x4C00"), "0000000000000000");
  EXPECT_TRUE(starts_with(read_file(kWakeLock), "ATS24")) << read_file(kWakeLock);
}

// The store refuses a whole setting: the backup copy refuses it or is read-only, the journal
// cannot record it, or /data has no room left. The command fails, and the setting reads as it was,
// at once and after a restart, both copies holding the old values; the device is not left in the
// refused sleep mode, and the "ATS24" hold that ATS24=0 took is kept.
TEST_F(PmTest, ASettingTheStoreRefusesStaysOld)
{
  const std::string mode_query = "\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n";
  const std::string time_query = "\r\n+GTPMTIME: 300,400,3000\r\n\r\nOK\r\n";
  for (const store_refusal_way &r : kStoreRefusals) {
    SCOPED_TRACE(r.name);
    // A fresh store: the sleep mode has never been written.
    start_on_fresh_store();
    wait_set_up();
    modem_set("pm_gpio_levels", R"({"1":1})");
    ASSERT_EQ(at("ATS24=0"), kOk);
    ASSERT_EQ(at("AT+GTPMTIME=300,400,3000"), kOk);
    const std::string before = store_rows(kStorePrimary, "PM");
    // The lock list names "ATS24" beyond the blanks that a lock taken overwrites.
    write_file(kWakeLock, std::string(40, ' ') + "ATS24\n");

    r.apply("PM", "SLEEP_MODE");
    EXPECT_EQ(at("AT+GTLPMMODE=1,1"), kError);
    EXPECT_EQ(at("AT+GTLPMMODE?"), mode_query);
    EXPECT_EQ(last_request("0x4C00"), "0000000000000000");
    // Never released: the refused mode did not reach the locks.
    EXPECT_EQ(read_file(kWakeLock), std::string(40, ' ') + "ATS24\n");
    r.remove();
    r.apply("PM", "SLEEP_TIME");
    EXPECT_EQ(at("AT+GTPMTIME=500,600,4000"), kError);
    EXPECT_EQ(at("AT+GTPMTIME?"), time_query);
    EXPECT_EQ(store_rows(kStorePrimary, "PM"), before);
    EXPECT_EQ(store_rows(kStoreBackup, "PM"), before);

    // The store still refuses at the next start; its repair brings nothing back.
    restart();
    EXPECT_EQ(at("AT+GTLPMMODE?"), mode_query);
    EXPECT_EQ(last_request("0x4C00"), "0000000000000000");  // the stored mode applied at set-up
    EXPECT_EQ(at("AT+GTPMTIME?"), time_query);
    EXPECT_EQ(store_rows(kStorePrimary, "PM"), before);
    EXPECT_EQ(store_rows(kStoreBackup, "PM"), before);
    r.remove();
  }
}

// The device refuses a sleep mode and the store refuses to put the earlier one back (a trigger
// on the backup copy refusing only the earlier bytes): the command fails, and the query and what
// the next start applies stay on the earlier mode, which both copies hold again once the store
// takes it.
TEST_F(PmTest, ARefusedModeStaysOldWhenItsPutBackIsRefused)
{
  modem_set("pm_gpio_levels", R"({"1":1})");
  ASSERT_EQ(at("AT+GTLPMMODE=1,1"), kOk);
  ASSERT_EQ(at("AT+GTLPMMODE=0,0"), kOk);
  ASSERT_EQ(store_sql("create trigger pb before update on PM when new.key='SLEEP_MODE' and "
                      "hex(new.value)='00000000' begin select raise(abort,'refused'); end;",
                      kStoreBackup),
            SQLITE_OK);
  modem_ctl(R"({"cmd":"fail","service":"pm","msg_id":"0x4C00","result":1,"error":5,"count":1})");
  EXPECT_EQ(at("AT+GTLPMMODE=1,1"), kError);
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n");
  ASSERT_EQ(store_sql("drop trigger pb", kStoreBackup), SQLITE_OK);
  const std::string earlier = "SLEEP_LEVEL=00000000\nSLEEP_MODE=00000000\n";
  const std::string where = "key in ('SLEEP_LEVEL','SLEEP_MODE')";
  EXPECT_TRUE(wait_until([&] {
    return store_rows(kStorePrimary, "PM", where) == earlier &&
           store_rows(kStoreBackup, "PM", where) == earlier;
  })) << store_rows(kStoreBackup, "PM", where);
  restart();
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(last_request("0x4C00"), "0000000000000000");
}

}  // namespace
}  // namespace pm
}  // namespace e2e
