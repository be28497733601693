// The device AT tables as registered, and the text builders of the device answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "vant_app_device.h"
#include "vant_at_info.h"
#include "vant_device_at_info.h"
#include "vant_device_version.h"

namespace {

// Runs at static initialisation, before any test, and exits with code 2 outside the sandbox. The
// tests delete /data/customization and write version files.
const bool g_in_sandbox = [] {
  struct stat st;
  if (stat("/.sandbox", &st) != 0) {
    fprintf(stderr, "these tests run inside tests/sandbox only (ctest does it)\n");
    _exit(2);
  }
  return true;
}();

using builder = char *(*)(vant_data_object *, int32_t, const char *, int32_t *);

struct object_deleter {
  // Frees the test objects through the data library's own destroy call for objects.
  void operator()(vant_data_object *o) const { vant_data_destroy(VANT_DATA_KIND_OBJECT, o); }
};
using object_ptr = std::unique_ptr<vant_data_object, object_deleter>;

// The object is sized exactly: one slot per text, plus one when the SN type is added. Each add is
// checked.
object_ptr line_with(std::initializer_list<std::pair<uint32_t, const char *>> texts, bool with_type = false,
                     int32_t type = 0)
{
  object_ptr o(vant_new_data_object(static_cast<int32_t>(texts.size()) + (with_type ? 1 : 0), nullptr));
  for (const auto &t : texts) {
    EXPECT_EQ(vant_data_object_add_item_str(o.get(), t.first, t.second), 0);
  }
  if (with_type) {
    EXPECT_EQ(vant_data_object_add_item_int32(o.get(), E_DEVICE_SN_TYPE, type), 0);
  }
  return o;
}

// The builder's text ("<none>" for no text) and its status.
std::string run(builder fn, vant_data_object *line, const char *key, int32_t *status = nullptr)
{
  int32_t st = 0;
  char *text = fn(line, 0, key, &st);
  if (status)
    *status = st;
  std::string out = text ? text : "<none>";
  free(text);
  return out;
}

void write_file(const std::string &path, const std::string &text)
{
  // Creates the parent directory first. A failed ASSERT returns only from this helper, not from
  // the test.
  ASSERT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(DeviceAtBuilders, IdentityTexts)
{
  // 200 characters is over the limit. The expected answer is "+CGMR: \"" (8 characters), then
  // 127-9 = 118 'S', then the closing quote: 127 in all.
  const std::string long_sw(200, 'S');
  object_ptr all = line_with({{E_DEVICE_MANUFACTURER, "Korelis Wireless S.a.r.l."},
                              {E_DEVICE_SW_VERSION, "ZR501GL_V1.0.0.07"},
                              {E_DEVICE_SAP_VERSION, "V12"},
                              {E_DEVICE_HW_VERSION, "V1.0"},
                              {E_DEVICE_PKG_VERSION_EXT, "REV_ext3"}});
  object_ptr empty = line_with({});
  object_ptr too_long = line_with({{E_DEVICE_SW_VERSION, long_sw.c_str()}});
  struct {
    builder fn;
    vant_data_object *line;
    std::string want;
  } cases[] = {
      {param_cgmi_response_build, all.get(), "+CGMI: \"Korelis Wireless S.a.r.l.\""},
      {param_gmi_response_build, all.get(), "+GMI: \"Korelis Wireless S.a.r.l.\""},
      {param_cgmr_qm_response_build, all.get(), "+CGMR: \"ZR501GL_V1.0.0.07\""},
      {param_gmr_qm_response_build, all.get(), "+GMR: \"ZR501GL_V1.0.0.07\""},
      {param_gtsapfwver_qm_response_build, all.get(), "+GTSAPFWVER: \"V12\""},
      {param_ati8_response_build, all.get(), "\"ZR501GL_V1.0.0.07\""},
      {param_ati9_response_build, all.get(), "Hardware version: \"V1.0\""},
      {param_gtpkgver_set_response_build, all.get(), "\"REV_ext3\""},
      // Missing elements print nothing.
      {param_cgmi_response_build, empty.get(), "<none>"},
      {param_cgmr_qm_response_build, nullptr, "<none>"},
      {param_ati9_response_build, empty.get(), "<none>"},
      {param_gtpkgver_set_response_build, empty.get(), "<none>"},
      // Texts are bounded to 127 characters and keep their closing quote.
      {param_cgmr_qm_response_build, too_long.get(),
       "+CGMR: \"" + std::string(127 - 9, 'S') + "\""},
  };
  for (const auto &c : cases) {
    // These builders never read the key, so any key will do.
    EXPECT_EQ(run(c.fn, c.line, "+X"), c.want);
  }
}

TEST(DeviceAtBuilders, ModelWithItsShortName)
{
  struct {
    const char *model;
    std::string want;
  } cases[] = {
      {"TQ880A-GL", "+CGMM: \"TQ880A-GL\",\"TQ880A\""},
      {"ZR501", "+CGMM: \"ZR501\",\"ZR501\""},
      {"A-B-C", "+CGMM: \"A-B-C\",\"A\""},
      {"0123456789012345678901234567890123456789",
       "+CGMM: \"0123456789012345678901234567890123456789\",\"0123456789012345678901234567890\""},
  };
  for (const auto &c : cases) {
    object_ptr line = line_with({{E_DEVICE_MODEL_NAME, c.model}});
    EXPECT_EQ(run(param_cgmm_response_build, line.get(), "+CGMM?"), c.want);
  }
  object_ptr line = line_with({{E_DEVICE_MODEL_NAME, "TQ880A-GL"}});
  EXPECT_EQ(run(param_gmm_response_build, line.get(), "+GMM?"), "+GMM: \"TQ880A-GL\",\"TQ880A\"");
}

TEST(DeviceAtBuilders, SerialNumberForms)
{
  struct {
    builder fn;
    const char *key;
    int32_t type;
    std::string want;
  } cases[] = {
      {param_cgsn_response_build, "+CGSN?", 0, "+CGSN: \"TEXT\""},
      {param_cgsn_response_build, "+CGSN=", 0, "TEXT"},
      {param_cgsn_response_build, "+CGSN=", 1, "+CGSN: TEXT"},
      {param_cgsn_response_build, "+CGSN=", 3, "+CGSN: TEXT"},
      {param_cgsn_response_build, "+GSN=", 2, ""},
      {param_gsn_response_build, "+GSN?", 2, "+GSN: \"TEXT\""},
      {param_gsn_response_build, "+GSN=", 2, "+GSN: TEXT"},
  };
  for (const auto &c : cases) {
    // Every case stores a type, so sn_build never falls back to the last stored type. status only
    // checks that the builder leaves 0.
    object_ptr line = line_with({{E_DEVICE_IMEI, "TEXT"}}, true, c.type);
    int32_t status = -1;
    EXPECT_EQ(run(c.fn, line.get(), c.key, &status), c.want) << c.key << " " << c.type;
    EXPECT_EQ(status, 0);
  }
  // Without a text the whole answer fails.
  object_ptr no_text = line_with({}, true, 0);
  // The type is present but the IMEI is not, which is the one case that sets status 1.
  int32_t status = 0;
  EXPECT_EQ(run(param_cgsn_response_build, no_text.get(), "+CGSN=", &status), "<none>");
  EXPECT_EQ(status, 1);
}

TEST(DeviceAtBuilders, PackageVersionFromFiles)
{
  // Removes the OEM and operator pack files so the first calls see them absent.
  ASSERT_EQ(system("rm -rf /data/customization"), 0);
  object_ptr line = line_with({{E_DEVICE_SW_VERSION, "REV"}});
  unlink(VANT_AP_VERSION_FILE);
  // With no AP version file, the whole answer is null even though the software version is present.
  EXPECT_EQ(run(param_gtpkgver_get_response_build, line.get(), "+GTPKGVER"), "<none>");

  // With only the AP file present, the test expects "V12" taken from "V12_2024" and zero-filled
  // pack versions in place of the absent files.
  write_file(VANT_AP_VERSION_FILE, "V12_2024");
  EXPECT_EQ(run(param_gtpkgver_get_response_build, line.get(), "+GTPKGVER"),
            "\"REV_0000.0000.000.000.000_V12\"");
  write_file(VANT_OEMPACK_VERSION_FILE, "VERSION=0101.0002.003");
  write_file(VANT_OPPACK_VERSION_BACKUP, "VERSION=1.2.3.45");
  EXPECT_EQ(run(param_gtpkgver_get_response_build, line.get(), "+GTPKGVER?"),
            "\"REV_0101.0002.003.1.2.3.4_V12\"");
  object_ptr empty = line_with({});
  // All files are present but the line lacks a software version, so there is still no answer.
  EXPECT_EQ(run(param_gtpkgver_get_response_build, empty.get(), "+GTPKGVER"), "<none>");
  unlink(VANT_AP_VERSION_FILE);
  ASSERT_EQ(system("rm -rf /data/customization"), 0);
}

TEST(DeviceAtTables, RegisterCompletely)
{
  // The rows name elements of the device element table, so that table must exist first.
  ASSERT_EQ(vant_app_device_early_init(), 0);  // the element table the rows name
  vant_device_at_info_init();
  EXPECT_EQ(vant_at_cmd_check_all_reg(), 0);

  struct {
    const char *key;
    int32_t acts;
    int32_t params;
    bool builder;
    const char *test_text;
  } cases[] = {
      {"+CGSN=", 1, 1, true, nullptr},   {"+CGSN=?", 0, 0, false, "(0-3)"},
      {"+CGSN", 1, 0, false, nullptr},   {"I", 1, 0, false, nullptr},
      {"I9", 1, 0, true, nullptr},       {"+GTPKGVER=1", 1, 1, true, nullptr},
      {"+GTPKGVER", 1, 0, true, nullptr}, {"+GTDLMODE=", 1, 1, false, nullptr},
      {"+GTDLMODE=?", 0, 0, false, "Set Download Mode"},
      {"+CLAC?", 0, 0, false, nullptr},  {"+CGMR=", 0, 1, false, nullptr},
      {"+DISK=", 1, 3, false, nullptr},  {"+GTLWMCONF=", 1, 2, false, nullptr},
      {"+GTDEVPACKVER=?", 1, 0, false, nullptr},
  };
  // act_count counts groups, not items: "+DISK=" has three items in its one group and expects 1.
  // params comes from k_inputs, and builder from k_outputs.
  for (const auto &c : cases) {
    const vant_at_cmd_reg *rec = vant_at_get_cmd_reg(c.key);
    ASSERT_NE(rec, nullptr) << c.key;
    EXPECT_EQ(rec->act_count, c.acts) << c.key;
    EXPECT_EQ(rec->param_count, c.params) << c.key;
    EXPECT_EQ(rec->output_count > 0 && rec->outputs[0].fn != nullptr, c.builder) << c.key;
    if (c.test_text) {
      EXPECT_STREQ(rec->test_text, c.test_text) << c.key;
    }
  }
  // Forms a row does not register stay unknown.
  EXPECT_EQ(vant_at_get_cmd_reg("+CFUN?"), nullptr);
  EXPECT_EQ(vant_at_get_cmd_reg("I9?"), nullptr);
  EXPECT_EQ(vant_at_get_cmd_reg("+PCIELP"), nullptr);
  // The bare texts.
  for (uint32_t e : {E_DEVICE_MANUFACTURER, E_DEVICE_IMEI, E_DEVICE_ATI, E_DEVICE_SW_VERSION}) {
    EXPECT_NE(vant_at_get_param_build_func(VANT_AT_DIR_OUTPUT, VANT_DEVICE_MODULE_ID, e), nullptr);
  }
}

}  // namespace
