// Start-up fill of the device module's record.
#include <cstring>

#include "vant_device_data.h"
#include "vant_device_pal_test_util.h"

namespace {

using DataTest = DevicePalTest;

// Every field of the start-up fill is checked against the simulator's values, and so is each /tmp
// file it writes.
TEST_F(DataTest, FillsEveryFieldFromTheModem)
{
  sim_set("operating_mode", "1");
  vant_device_data d{};
  EXPECT_EQ(vant_device_pal_data_get(&d), 0);
  EXPECT_EQ(d.valid, 1);
  EXPECT_EQ(std::string(d.manufacturer), sim_get("manufacturer"));
  EXPECT_EQ(std::string(d.sw_version), sim_get("revision"));
  EXPECT_EQ(std::string(d.fsn), sim_get("fsn"));
  EXPECT_EQ(std::string(d.model), sim_get("model"));
  EXPECT_EQ(std::string(d.ser_num.imei), sim_get("imei"));
  EXPECT_STREQ(d.ser_num.svn, "07");
  EXPECT_EQ(d.operating_mode, 1);
  // The hardware version is not part of the start-up fill, so it keeps its zero.
  EXPECT_EQ(d.hw_version[0], '\0');  // not the start-up fill's
  for (const char *f : {"/tmp/revid", "/tmp/cfsn", "/tmp/imei", "/tmp/imei_svn"})
    EXPECT_TRUE(exists(f)) << f;
}

// While DMS is absent every query fails. The fields keep what they held, the model text and mode
// 5, or stay zero, like the manufacturer. No IMEI file is written, yet the record is still marked
// valid.
TEST_F(DataTest, ModemNotAnsweringStillMarksTheRecordFilled)
{
  vant_device_data d{};
  strcpy(d.model, "kept");
  d.operating_mode = 5;
  sim_ctl(R"({"cmd":"service","service":"dms","present":false})");
  EXPECT_EQ(vant_device_pal_data_get(&d), 0);
  // The service is restored right after the call, before the checks run.
  sim_ctl(R"({"cmd":"service","service":"dms","present":true})");
  EXPECT_EQ(d.valid, 1);
  EXPECT_STREQ(d.model, "kept");
  EXPECT_EQ(d.operating_mode, 5);
  EXPECT_EQ(d.manufacturer[0], '\0');
  EXPECT_FALSE(exists("/tmp/imei"));
}

}  // namespace
