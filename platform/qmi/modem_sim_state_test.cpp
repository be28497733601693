// Scenario files and the defaults the simulated modem falls back on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "modem_sim_state.h"
#include "qmi_dms_v01.h"
#include "qmi_test_util.h"
#include "vant_modem_sim.h"
#include "vant_test_log.h"

namespace {

class Scenario : public ::testing::Test {
protected:
  void SetUp() override
  {
    vant_modem_sim_start();
    log_.clear();
    // mkstemp swaps the XXXXXX for a unique suffix and creates the file. Only its name is kept:
    // write() later overwrites the file, and the missing-file case unlinks it.
    char tmpl[] = "/tmp/scenario-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
  }
  void TearDown() override
  {
    unlink(path.c_str());
    // Later tests start from the defaults again.
    vant_modem_sim_load_scenario("/nonexistent");
    sim_ctl(R"({"cmd":"reset"})");
  }
  // The ofstream is a temporary, so it truncates the file, writes the text and closes before the
  // next statement reads the file.
  void write(const std::string &text) { std::ofstream(path) << text; }
  std::string path;
  vant_test_log log_;
};

TEST_F(Scenario, DefaultsArePlausible)
{
  vant_modem_state st = vant_modem_state_defaults();
  EXPECT_EQ(st.manufacturer, "Korelis Wireless S.a.r.l.");
  EXPECT_EQ(st.imei.size(), 15u);
  EXPECT_TRUE(vant_modem_luhn_valid(st.imei));
  EXPECT_TRUE(vant_modem_luhn_valid(st.imei2));
  EXPECT_FALSE(vant_modem_luhn_valid("356938110042175"));
  EXPECT_FALSE(st.revision.empty());
  EXPECT_FALSE(st.model.empty());
  EXPECT_EQ(st.nv_read_word, "nvget");
}

// One file sets plain keys, two NV items (one by path, one by item id) and a service switch. A key
// the file does not name keeps its default value.
TEST_F(Scenario, GoodFileSetsStateNvAndServices)
{
  write(R"({"imei":"490154203237518","model":"ZR501-EU","operating_mode":1,
            "nv":[{"path":"/nv/item_files/odm/mac_addr","hex":"0A0B0C0D0E0F"},
                  {"id":71,"text":"hello"}],
            "services":{"dms":{"present":false}}})");
  ASSERT_EQ(vant_modem_sim_load_scenario(path.c_str()), 0);
  EXPECT_EQ(sim_get("imei"), "490154203237518");
  EXPECT_EQ(sim_get("model"), "ZR501-EU");
  EXPECT_EQ(sim_get("operating_mode"), "1");
  EXPECT_EQ(sim_get("manufacturer"), "Korelis Wireless S.a.r.l.");  // not named: default
  ctl_reply mac(vant_modem_sim_control(R"({"cmd":"nv_get","path":"/nv/item_files/odm/mac_addr"})"));
  EXPECT_EQ(mac.str("hex"), "0A0B0C0D0E0F");
  ctl_reply item(vant_modem_sim_control(R"({"cmd":"nv_get","id":71})"));
  // An item given as "text" is stored as its raw bytes, and nv_get returns them as upper-case hex.
  EXPECT_EQ(item.str("hex"), "68656C6C6F");
  unsigned n = 9;
  // Marking dms as not present makes the service-list lookup for DMS fail.
  EXPECT_EQ(qmi_client_get_service_list(dms_get_service_object_v01(), nullptr, nullptr, &n),
            QMI_SERVICE_ERR);

  // A reset goes back to the scenario, not to the defaults.
  sim_ctl(R"({"cmd":"set","key":"model","value":"other"})");
  sim_ctl(R"({"cmd":"reset"})");
  EXPECT_EQ(sim_get("model"), "ZR501-EU");
  // A clean load writes no log line that mentions the scenario.
  EXPECT_FALSE(log_.has("scenario"));
}

// Each bad file makes the load return -1, puts the imei back to its default and logs a reason.
TEST_F(Scenario, BadFilesFallBackToDefaultsWithALogLine)
{
  const std::string defaults_imei = vant_modem_state_defaults().imei;
  struct row {
    const char *what;
    const char *text;  // nullptr: no file
    const char *log;
  } rows[] = {
      {"missing file", nullptr, "cannot open scenario"},
      {"malformed JSON", R"({"imei": "490154203237518",)", "malformed JSON"},
      {"trailing text", R"({"imei": "490154203237518"} x)", "malformed JSON"},
      {"not an object", R"(["imei"])", "not a JSON object"},
  };
  for (const row &r : rows) {
    log_.clear();
    // This moves the imei away from its default, so the check below shows that the failed load put
    // the defaults back rather than leaving the previous state.
    sim_ctl(R"({"cmd":"set","key":"imei","value":"111"})");
    if (r.text)
      write(r.text);
    else
      unlink(path.c_str());
    EXPECT_EQ(vant_modem_sim_load_scenario(path.c_str()), -1) << r.what;
    EXPECT_EQ(sim_get("imei"), defaults_imei) << r.what;
    EXPECT_TRUE(log_.has(r.log)) << r.what;
  }
}

// Bad values are dropped one key at a time and the load still returns 0. The cases are an
// over-long imei, an unknown key, an NV hex string of odd length, a band mask with non-hex digits
// and a negative number given as text.
TEST_F(Scenario, ABadKeyKeepsItsDefaultAndTheRestApplies)
{
  write(R"({"imei":"1234567890123456789012345678901234","model":"ZR501-X","no_such_key":1,
            "nv":[{"id":5,"hex":"ABC"}],"band_capability":"0x10zz","lte_band_capability":"-5"})");
  ASSERT_EQ(vant_modem_sim_load_scenario(path.c_str()), 0);
  const vant_modem_state defaults = vant_modem_state_defaults();
  EXPECT_EQ(sim_get("imei"), defaults.imei);
  // sim_get reports numeric fields as decimal text, so it is compared with to_string of the
  // default.
  EXPECT_EQ(sim_get("band_capability"), std::to_string(defaults.band_capability));
  EXPECT_EQ(sim_get("lte_band_capability"), std::to_string(defaults.lte_band_capability));
  EXPECT_EQ(sim_get("model"), "ZR501-X");
  EXPECT_TRUE(log_.has("key imei"));
  EXPECT_TRUE(log_.has("key no_such_key"));
  EXPECT_TRUE(log_.has("key nv"));
}

}  // namespace
