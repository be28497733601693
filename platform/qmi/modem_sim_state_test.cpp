// Scenario files and the defaults the simulated modem falls back on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "diag_lsm.h"
#include "modem_sim_state.h"
#include "qmi_dms_v01.h"
#include "qmi_test_util.h"
#include "vant_log.h"
#include "vant_modem_sim.h"

namespace {

std::mutex g_log_mu;
std::vector<std::string> g_log;

void record_log(const diag_msg_const_type *, const char *text)
{
  std::lock_guard<std::mutex> lock(g_log_mu);
  g_log.push_back(text);
}

class Scenario : public ::testing::Test {
protected:
  void SetUp() override
  {
    vant_modem_sim_start();
    vant_log_set_diag_mode(1);
    g_log.clear();
    diag_set_sink(record_log);
    char tmpl[] = "/tmp/scenario-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
  }
  void TearDown() override
  {
    diag_set_sink(nullptr);
    unlink(path.c_str());
    // Later tests start from the defaults again.
    vant_modem_sim_load_scenario("/nonexistent");
    sim_ctl(R"({"cmd":"reset"})");
  }
  void write(const std::string &text) { std::ofstream(path) << text; }
  std::string get(const char *key)
  {
    ctl_reply r(vant_modem_sim_control(std::string(R"({"cmd":"get","key":")") + key + "\"}"));
    return r.str("value");
  }
  bool logged(const std::string &part)
  {
    std::lock_guard<std::mutex> lock(g_log_mu);
    for (const std::string &l : g_log)
      if (l.find(part) != std::string::npos)
        return true;
    return false;
  }
  std::string path;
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

TEST_F(Scenario, GoodFileSetsStateNvAndServices)
{
  write(R"({"imei":"490154203237518","model":"ZR501-EU","operating_mode":1,
            "nv":[{"path":"/nv/item_files/odm/mac_addr","hex":"0A0B0C0D0E0F"},
                  {"id":71,"text":"hello"}],
            "services":{"dms":{"present":false}}})");
  ASSERT_EQ(vant_modem_sim_load_scenario(path.c_str()), 0);
  EXPECT_EQ(get("imei"), "490154203237518");
  EXPECT_EQ(get("model"), "ZR501-EU");
  EXPECT_EQ(get("operating_mode"), "1");
  EXPECT_EQ(get("manufacturer"), "Korelis Wireless S.a.r.l.");  // not named: default
  ctl_reply mac(vant_modem_sim_control(R"({"cmd":"nv_get","path":"/nv/item_files/odm/mac_addr"})"));
  EXPECT_EQ(mac.str("hex"), "0A0B0C0D0E0F");
  ctl_reply item(vant_modem_sim_control(R"({"cmd":"nv_get","id":71})"));
  EXPECT_EQ(item.str("hex"), "68656C6C6F");
  unsigned n = 9;
  EXPECT_EQ(qmi_client_get_service_list(dms_get_service_object_v01(), nullptr, nullptr, &n),
            QMI_SERVICE_ERR);

  // A reset goes back to the scenario, not to the defaults.
  sim_ctl(R"({"cmd":"set","key":"model","value":"other"})");
  sim_ctl(R"({"cmd":"reset"})");
  EXPECT_EQ(get("model"), "ZR501-EU");
  EXPECT_FALSE(logged("scenario"));
}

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
    g_log.clear();
    sim_ctl(R"({"cmd":"set","key":"imei","value":"111"})");
    if (r.text)
      write(r.text);
    else
      unlink(path.c_str());
    EXPECT_EQ(vant_modem_sim_load_scenario(path.c_str()), -1) << r.what;
    EXPECT_EQ(get("imei"), defaults_imei) << r.what;
    EXPECT_TRUE(logged(r.log)) << r.what;
  }
}

TEST_F(Scenario, ABadKeyKeepsItsDefaultAndTheRestApplies)
{
  write(R"({"imei":"1234567890123456789012345678901234","model":"ZR501-X","no_such_key":1,
            "nv":[{"id":5,"hex":"ABC"}]})");
  ASSERT_EQ(vant_modem_sim_load_scenario(path.c_str()), 0);
  EXPECT_EQ(get("imei"), vant_modem_state_defaults().imei);
  EXPECT_EQ(get("model"), "ZR501-X");
  EXPECT_TRUE(logged("key imei"));
  EXPECT_TRUE(logged("key no_such_key"));
  EXPECT_TRUE(logged("key nv"));
}

}  // namespace
