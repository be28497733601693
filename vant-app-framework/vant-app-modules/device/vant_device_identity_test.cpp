// Identity acts against the simulated modem.
#include "vant_device_test_util.h"
#include "qmi_dms_v01.h"
#include "vant_app_device.h"
#include "vant_device_pal.h"

using namespace device_test;

namespace {

// With no setup, the simulated modem reports kImei for the first slot. kImei2 is only what these
// tests put into the second slot.
constexpr char kImei[] = "356938110042174";
constexpr char kImei2[] = "356938110042182";

// Each test starts from a reset simulator and an empty g_device_data, so no version, model or
// serial number cached by an earlier test is reused.
class Identity : public ::testing::Test {
 protected:
  void SetUp() override
  {
    sim_reset();
    g_device_data = {};
  }
  void TearDown() override { sim_reset(); }
};

TEST(DeviceSvn, PaddedToTwoDigits)
{
  // Pins the padding rule: only nothing, or a single character at or below '9', gets the leading
  // zero.
  struct {
    const char svn[3];
    const char *want;
  } cases[] = {{"5", "05"}, {"", "0"}, {"07", "07"}, {"12", "12"}, {"A", "A"}, {"AB", "AB"}};
  for (const auto &c : cases) {
    char out[4];
    vant_device_pad_svn(c.svn, out);
    EXPECT_STREQ(out, c.want) << c.svn;
  }
}

TEST_F(Identity, SerialNumberTypes)
{
  struct {
    std::vector<param> params;
    int result;
    int32_t type;
    const char *text;
  } cases[] = {
      {{}, 0, 0, kImei},
      {{num(E_DEVICE_SN_TYPE, 0)}, 0, 0, kImei},
      {{num(E_DEVICE_SN_TYPE, 1)}, 0, 1, kImei},
      {{num(E_DEVICE_SN_TYPE, 2)}, 0, 2, "3569381100421707"},  // 14 digits, then the SVN
      {{num(E_DEVICE_SN_TYPE, 3)}, 0, 3, "07"},
      {{num(E_DEVICE_SN_TYPE, 4)}, 3, 4, nullptr},
      {{num(E_DEVICE_SN_TYPE, -1)}, 3, -1, nullptr},
      // One element, but not the type: a missing parameter, and the kept type stays.
      {{str(E_DEVICE_IMEI, "x")}, 502, -1, nullptr},
  };
  // The rows run in order on shared state. The 502 row expects -1 only because the row before it
  // left that type stored.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    act_call call(vant_device_get_imei, c.params);
    EXPECT_EQ(call.result, c.result);
    // The type is answered and kept even for a type that is then refused.
    EXPECT_EQ(vant_device_get_last_sn_type(), c.type);
    // Rows with no text are refused, so only successful calls are checked for their encoded
    // answer.
    if (c.text) {
      EXPECT_TRUE(call.encoded);
      // Seeded with a value no row uses, so a missing element cannot pass unnoticed.
      int32_t type = -9;
      EXPECT_TRUE(call.int_of(E_DEVICE_SN_TYPE, &type));
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(call.text(E_DEVICE_IMEI), c.text);
    }
  }
}

// With slot 0 the first IMEI is reported and with slot 1 the second. When the second is empty, the
// first is not used in its place.
TEST_F(Identity, ImeiFollowsTheSelectedSlot)
{
  struct {
    int slot;
    const char *imei2;
    const char *want;
  } cases[] = {
      {0, kImei2, kImei},
      {1, kImei2, kImei2},
      {1, "", ""},  // the second slot has no IMEI: none is reported
  };
  for (const auto &c : cases) {
    sim_set("uim_select", std::to_string(c.slot));
    // Simulator values are given as quoted strings.
    sim_set("imei2", std::string("\"") + c.imei2 + "\"");
    act_call call(vant_device_get_imei);
    ASSERT_EQ(call.result, 0);
    EXPECT_EQ(call.text(E_DEVICE_IMEI), c.want) << c.slot << " " << c.imei2;
  }
  // IMEISV of an empty IMEI is empty.
  act_call sv(vant_device_get_imei, {num(E_DEVICE_SN_TYPE, 2)});
  // The last slot row left slot 1 with no IMEI, so this checks the IMEISV of an empty IMEI.
  EXPECT_EQ(sv.text(E_DEVICE_IMEI), "");
}

// The answer is the fixed name even when the modem names someone else, but a failed modem request
// fails the act.
TEST_F(Identity, ManufacturerIsTheModulesOwnButNeedsTheModem)
{
  sim_set("manufacturer", "\"Someone Else\"");
  act_call ok(vant_device_act_manufacturer);
  EXPECT_EQ(ok.result, 0);
  EXPECT_EQ(ok.text(E_DEVICE_MANUFACTURER), "Korelis Wireless S.a.r.l.");

  // From here on, the manufacturer request fails for the rest of the test.
  sim_fail("m2m", QMI_VANT_M2M_MANUFACTURER_REQ_V01);
  act_call failed(vant_device_act_manufacturer);
  EXPECT_EQ(failed.result, -1);
}

TEST_F(Identity, AtiText)
{
  // A one-character SVN should appear padded to "05" on its line.
  sim_set("svn", "\"5\"");
  act_call call(vant_device_act_ati);
  ASSERT_EQ(call.result, 0);
  EXPECT_EQ(call.text(E_DEVICE_ATI),
            "Manufacturer: Korelis Wireless S.a.r.l.\r\n"
            "Model: TQ880A-GL\r\n"
            "Revision: ZR501GL_V1.0.0.07\r\n"
            "SVN: 05\r\n"
            "IMEI: 356938110042174\r\n"
            "+GCAP: +CGSM");

  // A revision too long for its line is cut to 55 characters, and the line keeps its end.
  sim_set("revision", "\"" + std::string(60, 'R') + "\"");
  act_call cut(vant_device_act_ati);
  ASSERT_EQ(cut.result, 0);
  std::string text = cut.text(E_DEVICE_ATI);
  // "Revision: " is 10 characters, so 55 - 2 - 10 leaves 43 of the 60 R's, and the SVN line
  // follows unchanged.
  EXPECT_NE(text.find("\r\nRevision: " + std::string(43, 'R') + "\r\nSVN: 05\r\n"), std::string::npos)
      << text;

  // A failing revision request fails the whole ATI act, not just its line.
  sim_fail("dms", QMI_DMS_GET_DEVICE_REV_ID_REQ_V01);
  act_call failed(vant_device_act_ati);
  EXPECT_EQ(failed.result, -1);
}

// Checks the length limit of each act. A 32-character model comes through whole, while a
// 64-character hardware version and a 36-character serial number are cut to 32.
TEST_F(Identity, VersionsModelAndSerialNumber)
{
  // Texts as long as the modem allows still end inside their buffers.
  const std::string model32(32, 'M');
  sim_set("model", "\"" + model32 + "\"");
  sim_set("hw_version", "\"" + std::string(64, 'H') + "\"");
  sim_set("fsn", "\"" + std::string(36, 'F') + "\"");

  act_call sw(vant_device_get_swverion);
  EXPECT_EQ(sw.result, 0);
  EXPECT_EQ(sw.text(E_DEVICE_SW_VERSION), "ZR501GL_V1.0.0.07");

  act_call model(vant_device_get_model_name);
  EXPECT_EQ(model.result, 0);
  EXPECT_EQ(model.text(E_DEVICE_MODEL_NAME), model32);

  act_call hw(vant_device_get_hwverion);
  EXPECT_EQ(hw.result, 0);
  EXPECT_EQ(hw.text(E_DEVICE_HW_VERSION), std::string(32, 'H'));

  act_call sn(vant_device_get_sn);
  EXPECT_EQ(sn.result, 0);
  EXPECT_EQ(sn.text(E_DEVICE_SN), std::string(32, 'F'));
  // The serial number act also leaves its value in g_device_data.fsn.
  EXPECT_STREQ(g_device_data.fsn, std::string(32, 'F').c_str());

  // The cached hardware version is preferred over the modem's.
  strcpy(g_device_data.hw_version, "CACHED");
  // The simulator still holds the 64 H's, so getting "CACHED" shows the cache was read.
  act_call cached(vant_device_get_hwverion);
  EXPECT_EQ(cached.text(E_DEVICE_HW_VERSION), "CACHED");

  // The failure stays in force, so the serial number act returns -1.
  sim_fail("m2m", QMI_VANT_M2M_GET_FSN_REQ_V01);
  act_call failed(vant_device_get_sn);
  EXPECT_EQ(failed.result, -1);
}

// The bundle answers every item even when the serial number request fails and the web UI version
// file is missing.
TEST_F(Identity, DeviceInfoGoesOnAfterFailures)
{
  // With the file gone, the act falls back to its built-in version text.
  remove_file("/webs/web/webui_version");
  sim_fail("m2m", QMI_VANT_M2M_GET_FSN_REQ_V01);
  act_call call(vant_device_get_dev_info);
  ASSERT_EQ(call.result, 0);
  EXPECT_TRUE(call.encoded);
  EXPECT_EQ(call.text(E_DEVICE_IMEI), kImei);
  EXPECT_EQ(call.text(E_DEVICE_SW_VERSION), "ZR501GL_V1.0.0.07");
  // A failed serial number read leaves an empty item, not a missing one.
  EXPECT_EQ(call.text(E_DEVICE_SN), "");
  EXPECT_EQ(call.text(E_DEVICE_WEBUI_VERSION), "vant_webV1.0");
  EXPECT_EQ(call.text(E_DEVICE_JSON_API_VERSION), "json_rpcV2.0");
  EXPECT_EQ(call.text(E_DEVICE_OEM_CONFIG_VERSION), "VANT_OEM_CONFIG_V1.0.0");
  EXPECT_EQ(call.text(E_DEVICE_MAC_ADDR), "");
}

TEST_F(Identity, Language)
{
  // Names are matched exactly. "EN" and "" are refused, and the previous language stays.
  struct {
    const char *name;
    int result;
    const char *after;
  } cases[] = {{"en", 0, "en"}, {"EN", -1, "en"}, {"ch", 0, "ch"}, {"", -1, "ch"}};
  for (const auto &c : cases) {
    act_call set(vant_device_act_set_language, {str(E_DEVICE_LANGUAGE, c.name)});
    EXPECT_EQ(set.result, c.result) << c.name;
    act_call get(vant_device_act_get_language);
    EXPECT_EQ(get.text(E_DEVICE_LANGUAGE), c.after) << c.name;
  }
  // No element and two elements are both refused with 3.
  act_call none(vant_device_act_set_language);
  EXPECT_EQ(none.result, 3);
  act_call two(vant_device_act_set_language,
               {str(E_DEVICE_LANGUAGE, "en"), num(E_DEVICE_LOG_LEVEL, 1)});
  EXPECT_EQ(two.result, 3);
}

TEST_F(Identity, DownloadModeByPrefix)
{
  // Quotes around the name are stripped, and a prefix of a known mode is accepted. "edlx" is no
  // prefix, so it is refused and nothing is run.
  struct {
    const char *mode;
    int result;
    const char *command;
  } cases[] = {
      {"e", 0, "sys_reboot edl"},
      {"\"fast\"", 0, "sys_reboot bootloader"},
      {"recovery", 0, "sys_reboot recovery"},
      {"boot", 3, nullptr},
      {"", 3, nullptr},      // an empty name would match the first row
      {"\"\"", 3, nullptr},  // so would empty quotes
      {"edlx", 3, nullptr},
  };
  for (const auto &c : cases) {
    // The command log's size before the call lets a refused row prove that no command was run.
    size_t before = read_file("/.sandbox/commands.log").size();
    act_call call(vant_device_act_set_gtdlmode, {str(E_DEVICE_DL_MODE, c.mode)});
    EXPECT_EQ(call.result, c.result) << c.mode;
    if (c.command)
      EXPECT_TRUE(file_gets("/.sandbox/commands.log", c.command)) << c.mode;
    else
      EXPECT_EQ(read_file("/.sandbox/commands.log").size(), before) << c.mode;
  }
  act_call missing(vant_device_act_set_gtdlmode);
  EXPECT_EQ(missing.result, 3);
}

// Serial numbers of 1 to 36 characters are accepted. Longer, empty, numeric, repeated or missing
// values are refused with 3.
TEST_F(Identity, FactorySerialNumberWrite)
{
  struct {
    std::vector<param> params;
    int result;
  } cases[] = {
      {{str(E_DEVICE_SN_VAL, "SN0001")}, 0},
      {{str(E_DEVICE_SN_VAL, std::string(36, 'S'))}, 0},
      {{str(E_DEVICE_SN_VAL, std::string(37, 'S'))}, 3},  // longer than the modem's field
      {{str(E_DEVICE_SN_VAL, "")}, 3},
      {{num(E_DEVICE_SN_VAL, 5)}, 3},
      {{str(E_DEVICE_SN_VAL, "A"), str(E_DEVICE_SN_VAL, "B")}, 3},
      {{}, 3},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    act_call call(vant_device_act_set_sn_val, cases[i].params);
    EXPECT_EQ(call.result, cases[i].result) << i;
  }
}

TEST_F(Identity, SdCardAndFixedNames)
{
  act_call sd(vant_device_act_check_sd);
  // The expectation follows the host: 0 when the device node exists, 1 when it does not.
  EXPECT_EQ(sd.result, exists("/dev/mmcblk0") ? 0 : 1);
  act_call model(vant_device_act_get_default_model);
  EXPECT_EQ(model.text(E_DEVICE_DEFAULT_MODEL), "TQ880A");
  act_call variant(vant_device_act_get_default_model_variant);
  EXPECT_EQ(variant.text(E_DEVICE_DEFAULT_MODEL_VARIANT), "TQ880A-GL-00");
}

}  // namespace
