// Version files: readers, defaults, the device-pack writer and the external package version.
#include "vant_device_test_util.h"
#include "vant_device_version.h"

using namespace device_test;

namespace {

// Every test starts with the customization tree and the ext file gone and the device data cleared,
// so each pack file is absent unless the test writes it.
class VersionFiles : public ::testing::Test {
 protected:
  void SetUp() override
  {
    sim_reset();
    g_device_data = {};
    ASSERT_EQ(system("rm -rf /data/customization /data/ext_version.cfg"), 0);
  }
  void TearDown() override
  {
    remove_file(VANT_AP_VERSION_FILE);
    sim_reset();
  }
};

TEST_F(VersionFiles, PackReadersWithBackupsAndDefaults)
{
  using reader = int (*)(char *);
  struct {
    const char *name;
    reader read;
    const char *file;   // written when not none
    const char *backup; // written when not none
    const char *want;
  } cases[] = {
      {"op", get_custpackver_version_from_file, nullptr, nullptr, "000.000"},
      {"op", get_custpackver_version_from_file, "VERSION=1.2.3.45\n", nullptr, "1.2.3.4"},
      {"op", get_custpackver_version_from_file, nullptr, "VERSION=9.8.7.6", "9.8.7.6"},
      {"op", get_custpackver_version_from_file, "VERSION=1.1", "VERSION=2.2", "1.1"},
      {"oem", get_cfgelemver_vesion_form_file, nullptr, nullptr, "0000.0000.000"},
      {"oem", get_cfgelemver_vesion_form_file, nullptr, "VERSION=0101.0002.003", "0101.0002.003"},
      {"oem", get_cfgelemver_vesion_form_file, "VERSION=0101.0002.0039999", nullptr, "0101.0002.003"},
      {"dev", get_devpackver_or_template, nullptr, nullptr, VANT_DEVPACK_VERSION_TEMPLATE},
      {"dev", get_devpackver_or_template, "VERSION=0001.0002.0003.0004_05.06\nrest", nullptr,
       "0001.0002.0003.0004_05.06"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.file ? c.file : "-") + " " + (c.backup ? c.backup : "-"));
    // The tree is cleared per case so that one case's files never leak into the next.
    ASSERT_EQ(system("rm -rf /data/customization"), 0);
    // "op" selects the operator pack, any other name starting with 'o' selects the OEM pack, and
    // anything else selects the device pack.
    std::string main = c.name[0] == 'o' && c.name[1] == 'p' ? VANT_OPPACK_VERSION_FILE
                       : c.name[0] == 'o'                   ? VANT_OEMPACK_VERSION_FILE
                                                            : VANT_DEVPACK_VERSION_FILE;
    // Only "op" has 'p' second. The device-pack cases write no backup, so their OEM backup path is
    // never used.
    std::string backup = c.name[1] == 'p' ? VANT_OPPACK_VERSION_BACKUP : VANT_OEMPACK_VERSION_BACKUP;
    if (c.file)
      write_file(main, c.file);
    if (c.backup)
      write_file(backup, c.backup);
    char buf[32];
    // Because the buffer is pre-filled with 'x', a missing terminator would show up as trailing
    // 'x' characters in the comparison.
    memset(buf, 'x', sizeof buf);  // readers terminate what they read
    EXPECT_EQ(c.read(buf), 0);
    EXPECT_STREQ(buf, c.want);
  }
}

TEST_F(VersionFiles, UnreadableFilesFail)
{
  char buf[32] = {};
  // Present but empty after the prefix: nothing to read.
  write_file(VANT_OPPACK_VERSION_FILE, "VERSION=");
  // The file exists but holds nothing after the prefix, which counts as a read failure rather than
  // a fall-back to the default.
  EXPECT_EQ(get_custpackver_version_from_file(buf), -1);
  // A folder where the file should be opens but cannot be read.
  ASSERT_EQ(system("mkdir -p " VANT_OEMPACK_VERSION_FILE), 0);
  EXPECT_EQ(get_cfgelemver_vesion_form_file(buf), -1);
  // SetUp removed the device-pack file. The plain reader fails, while the act below falls back to
  // the template.
  EXPECT_EQ(get_devpackver_from_file(buf), -1);  // absent: no default
  act_call dev(vant_device_act_get_devpackver);
  EXPECT_EQ(dev.text(E_DEVICE_DEVPACK_VERSION), VANT_DEVPACK_VERSION_TEMPLATE);
  act_call oem(vant_device_act_get_cfgelemver);
  // The act passes the reader's -1 on without building a response.
  EXPECT_EQ(oem.result, -1);
}

TEST_F(VersionFiles, SapVersion)
{
  remove_file(VANT_AP_VERSION_FILE);
  // A missing file fails in the reader, so the act returns -1.
  act_call missing(vant_device_act_get_sap_ver);
  EXPECT_EQ(missing.result, -1);

  write_file(VANT_AP_VERSION_FILE, "V12_2024");
  act_call call(vant_device_act_get_sap_ver);
  EXPECT_EQ(call.result, 0);
  // Only the first three characters of "V12_2024" are kept.
  EXPECT_EQ(call.text(E_DEVICE_SAP_VERSION), "V12");
  char buf[4] = {'x', 'x', 'x', 'x'};
  write_file(VANT_AP_VERSION_FILE, "V1");
  EXPECT_EQ(vant_device_read_sap_ver(buf), 0);
  // A file shorter than three characters is still terminated, overwriting the 'x' filler.
  EXPECT_STREQ(buf, "V1");
}

// Any characters are accepted outside positions 4, 9, 14, 19 and 22, and position 19 takes either
// '.' or '_'. A wrong separator, a length of 24, 26 or 27 (the quoted form) or an empty string
// gives 3.
TEST_F(VersionFiles, DevicePackWrite)
{
  ASSERT_EQ(system("mkdir -p /data/customization/devicepack"), 0);
  struct {
    const char *ver;
    int result;
  } cases[] = {
      {"0001.0002.0003.0004_05.06", 0},
      {"0001.0002.0003.0004.05.06", 0},
      {"abcd.efgh.ijkl.mnop_qr.st", 0},
      {"0001-0002.0003.0004_05.06", 3},
      {"0001.0002.0003.0004-05.06", 3},
      {"0001.0002.0003.0004_05.0", 3},    // 24 characters
      {"0001.0002.0003.0004_05.067", 3},  // 26
      {"\"0001.0002.0003.0004_05.06\"", 3},
      {"", 3},
  };
  for (const auto &c : cases) {
    act_call call(vant_device_act_set_devpackver_version, {str(E_DEVICE_DEVPACK_VERSION_SET, c.ver)});
    EXPECT_EQ(call.result, c.result) << c.ver;
  }
  act_call missing(vant_device_act_set_devpackver_version);
  // With no version element in the request, the act returns 3.
  EXPECT_EQ(missing.result, 3);

  // Written over the start of a longer old file, whose tail the reader ignores.
  write_file(VANT_DEVPACK_VERSION_FILE, "VERSION=9999.9999.9999.9999_99.99\nOLD TAIL");
  act_call set(vant_device_act_set_devpackver_version,
               {str(E_DEVICE_DEVPACK_VERSION_SET, "0001.0002.0003.0004_05.06")});
  ASSERT_EQ(set.result, 0);
  EXPECT_EQ(read_file(VANT_DEVPACK_VERSION_FILE), "VERSION=0001.0002.0003.0004_05.06\nOLD TAIL");
  act_call get(vant_device_act_get_devpackver);
  EXPECT_EQ(get.text(E_DEVICE_DEVPACK_VERSION), "0001.0002.0003.0004_05.06");
  act_call test(vant_device_act_test_devpackver);
  EXPECT_EQ(test.text(E_DEVICE_DEVPACK_TEMPLATE), VANT_DEVPACK_VERSION_TEMPLATE);

  // No folder to write into.
  ASSERT_EQ(system("rm -rf /data/customization"), 0);
  act_call failed(vant_device_act_set_devpackver_version,
                  {str(E_DEVICE_DEVPACK_VERSION_SET, "0001.0002.0003.0004_05.06")});
  // With the folder gone, the writer's open fails and its code 4 comes back unchanged.
  EXPECT_EQ(failed.result, 4);
}

// The answer is the simulated revision id plus "_ext" and the index. Index 1 adds no number, 99 is
// the highest index, and 100, 0, non-numeric text or a missing file all give -1.
TEST_F(VersionFiles, ExternalPackageVersion)
{
  struct {
    const char *ext;  // none: no file
    int result;
    const char *want;
  } cases[] = {
      {"1", 0, "ZR501GL_V1.0.0.07_ext"},
      {"3\n", 0, "ZR501GL_V1.0.0.07_ext3"},
      {"99", 0, "ZR501GL_V1.0.0.07_ext99"},
      {"100", -1, nullptr},
      {"0", -1, nullptr},
      {"abc", -1, nullptr},
      {nullptr, -1, nullptr},
  };
  for (const auto &c : cases) {
    remove_file(VANT_EXT_VERSION_FILE);
    if (c.ext)
      write_file(VANT_EXT_VERSION_FILE, c.ext);
    act_call call(vant_device_act_gtpkgver_set, {num(E_DEVICE_PKG_OP_ID, 99)});
    EXPECT_EQ(call.result, c.result) << (c.ext ? c.ext : "none");
    if (c.want) {
      EXPECT_EQ(call.text(E_DEVICE_PKG_VERSION_EXT), c.want);
    }
  }
  write_file(VANT_EXT_VERSION_FILE, "1");
  // Op id checks: a wrong id, a missing id, and a correct id with a second element all give 3.
  act_call other_op(vant_device_act_gtpkgver_set, {num(E_DEVICE_PKG_OP_ID, 2)});
  EXPECT_EQ(other_op.result, 3);
  act_call no_op(vant_device_act_gtpkgver_set);
  EXPECT_EQ(no_op.result, 3);
  act_call two(vant_device_act_gtpkgver_set, {num(E_DEVICE_PKG_OP_ID, 99), num(E_DEVICE_SN_TYPE, 1)});
  EXPECT_EQ(two.result, 3);
  // Without a hardware version there is no package version.
  sim_set("hw_version", "\"\"");
  act_call no_hw(vant_device_act_gtpkgver_set, {num(E_DEVICE_PKG_OP_ID, 99)});
  EXPECT_EQ(no_hw.result, -1);
}

}  // namespace
