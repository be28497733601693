// Identity getters and setters against the simulated modem, with the files they leave in /tmp.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "qmi_dms_v01.h"
#include "vant_device_data.h"
#include "vant_device_pal_test_util.h"

namespace {

using IdentityTest = DevicePalTest;

// Each string given to the simulated modem comes back unchanged through its getter when the
// caller's buffer is larger than the text; sim_set takes JSON text, so each value carries its own
// quotes.
TEST_F(IdentityTest, GettersCopyTheModemsTexts)
{
  sim_set("manufacturer", R"("Korelis")");
  sim_set("model", R"("ZR501-GL")");
  sim_set("revision", R"("ZR501GL_V1.0.0.07")");
  sim_set("hw_version", R"("V1.0")");
  sim_set("msisdn", R"("+33612345678")");

  char buf[65] = {0};
  EXPECT_EQ(vant_device_pal_get_mfr(buf, 65), 0);
  EXPECT_STREQ(buf, "Korelis");
  char model[33] = {0};
  EXPECT_EQ(vant_device_pal_get_model(model, 33), 0);
  EXPECT_STREQ(model, "ZR501-GL");
  char hw[33] = {0};
  EXPECT_EQ(vant_device_pal_get_hw_version(hw, 33), 0);
  EXPECT_STREQ(hw, "V1.0");
  char msisdn[32] = {0};
  EXPECT_EQ(vant_deivce_pal_get_msisdn(msisdn, 32), 0);
  EXPECT_STREQ(msisdn, "+33612345678");
  char name[48] = {0};
  // vant_device_pal_get_manufacturer takes no size; the 48-byte buffer here matches the bound that
  // the long-value case shows it keeps.
  EXPECT_EQ(vant_device_pal_get_manufacturer(name), 0);
  EXPECT_STREQ(name, "Korelis");

  // The revision goes to /tmp/revid as the caller's whole buffer.
  char rev[33] = {0};
  EXPECT_EQ(vant_device_pal_get_revid(rev, 33), 0);
  EXPECT_STREQ(rev, "ZR501GL_V1.0.0.07");
  // The file is compared with all 33 bytes of the buffer, so the zeros after the revision text are
  // part of what is written.
  EXPECT_EQ(read_file("/tmp/revid"), std::string(rev, 33));
}

// Values longer than the caller's buffer or the adapter's field keep the buffer terminated.
TEST_F(IdentityTest, LongValuesAreCutInsideTheBuffer)
{
  // Each length is past its bound: 36 beyond a 33-byte buffer, 64 and 128 beyond what hw_version
  // and manufacturer keep, and 100 beyond an 8-byte buffer.
  sim_set("fsn", "\"" + std::string(36, 'F') + "\"");
  sim_set("hw_version", "\"" + std::string(64, 'H') + "\"");
  sim_set("manufacturer", "\"" + std::string(128, 'M') + "\"");
  sim_set("revision", "\"" + std::string(100, 'R') + "\"");

  char fsn[34];
  memset(fsn, 0, sizeof fsn);
  fsn[33] = 'x';  // one past the size given: never touched
  EXPECT_EQ(vant_device_pal_get_fsn(fsn, 33), 0);
  // A size of 33 yields 32 characters and the terminator, even though 36 were sent, so the cut
  // lands at size minus one.
  EXPECT_EQ(std::string(fsn), std::string(32, 'F'));
  EXPECT_EQ(fsn[33], 'x');
  EXPECT_EQ(read_file("/tmp/cfsn"), std::string(fsn, 33));

  char hw[34] = {0};
  hw[33] = 'x';
  EXPECT_EQ(vant_device_pal_get_hw_version(hw, 33), 0);
  EXPECT_EQ(std::string(hw), std::string(32, 'H'));
  EXPECT_EQ(hw[33], 'x');

  char name[49] = {0};
  name[48] = 'x';
  EXPECT_EQ(vant_device_pal_get_manufacturer(name), 0);
  // With no size argument the manufacturer name is cut to 47 characters, so at most 48 bytes are
  // written and byte 48 keeps its 'x'.
  EXPECT_EQ(std::string(name), std::string(47, 'M'));
  EXPECT_EQ(name[48], 'x');

  char rev[9] = {0};
  EXPECT_EQ(vant_device_pal_get_revid(rev, 8), 0);
  // A size of 8 gives 7 characters, the same size-minus-one rule.
  EXPECT_EQ(std::string(rev), std::string(7, 'R'));
}

// A refused answer is a failure: the caller's buffer and the /tmp files keep what they held.
TEST_F(IdentityTest, RefusedOrLostAnswersAreFailures)
{
  // Each row pairs the request that a failure is armed for with the call that sends it, and the
  // /tmp file that the call publishes on success, if it has one.
  struct Case {
    unsigned msg_id;
    std::function<int(char *)> call;
    const char *file;  // written on success, must not be rewritten on failure
  } cases[] = {
      {QMI_DMS_GET_DEVICE_MFR_REQ_V01, [](char *b) { return vant_device_pal_get_mfr(b, 33); }, nullptr},
      {QMI_DMS_GET_DEVICE_REV_ID_REQ_V01, [](char *b) { return vant_device_pal_get_revid(b, 33); },
       "/tmp/revid"},
      {QMI_DMS_GET_MSISDN_REQ_V01, [](char *b) { return vant_deivce_pal_get_msisdn(b, 33); }, nullptr},
      {QMI_DMS_GET_MODEL_ID_REQ_V01, [](char *b) { return vant_device_pal_get_model(b, 33); }, nullptr},
      {QMI_DMS_GET_FACTORY_SN_REQ_V01, [](char *b) { return vant_device_pal_get_fsn(b, 33); },
       "/tmp/cfsn"},
      {QMI_DMS_GET_HW_VERSION_REQ_V01, [](char *b) { return vant_device_pal_get_hw_version(b, 33); },
       nullptr},
      {QMI_DMS_GET_MANUFACTURER_NAME_REQ_V01,
       [](char *b) { return vant_device_pal_get_manufacturer(b); }, nullptr},
  };
  // There are two ways to fail: the modem answers with a non-success result and an error, or the
  // transport itself returns -3. Both must leave all output untouched.
  for (const char *how : {R"("result":1,"error":3)", R"("transport":-3)"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "msg 0x" << std::hex << c.msg_id << " " << how);
      if (c.file)
        std::ofstream(c.file) << "before";
      sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":)" + std::to_string(c.msg_id) + "," + how +
              "}");
      char buf[48];
      memset(buf, 0, sizeof buf);
      // Any byte copied into the buffer before the failure is noticed would change it from
      // "stale".
      strcpy(buf, "stale");
      EXPECT_NE(c.call(buf), 0);
      EXPECT_STREQ(buf, "stale");
      if (c.file) {
        EXPECT_EQ(read_file(c.file), "before");
      }
    }
  }
}

// In the SVN rows, hexadecimal "10" is 16 and "63" is 99. "64" would be 100, so it counts as no
// SVN, and the two characters after the revision's last point, "34", are used instead. A revision
// with no point leaves the SVN empty.
TEST_F(IdentityTest, SerialNumbersAndSvnFallback)
{
  struct Case {
    const char *imei, *svn, *revision;
    const char *want_svn;
  } cases[] = {
      {"356938110042174", "5", "ZR501GL_V1.0.0.07", "05"},
      {"356938110042174", "10", "ZR501GL_V1.0.0.07", "16"},  // the modem's SVN is hexadecimal
      {"356938110042174", "63", "ZR501GL_V1.0.0.07", "99"},
      {"356938110042174", "", "ZR501GL_V1.0.0.34", "34"},   // none: the revision's last point
      {"356938110042174", "64", "ZR501GL_V1.0.0.34", "34"}, // 100 does not fit: as none
      {"356938110042174", "", "ZR501GL_V1", ""},            // no point: no SVN
      {"", "07", "R.1", "07"},                              // no IMEI: no /tmp/imei
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.imei << " svn " << c.svn << " rev " << c.revision);
    sim_set("imei", std::string("\"") + c.imei + "\"");
    sim_set("svn", std::string("\"") + c.svn + "\"");
    sim_set("revision", std::string("\"") + c.revision + "\"");
    // The files are removed first, so the exists checks show whether this round wrote them.
    unlink("/tmp/imei");
    unlink("/tmp/imei_svn");

    vant_device_ser_num sn;
    memset(&sn, 'z', sizeof sn);  // the old IMEI and SVN are both replaced
    ASSERT_EQ(vant_device_pal_get_dev_ser_num(&sn), 0);
    EXPECT_STREQ(sn.imei, c.imei);
    EXPECT_EQ(std::string(sn.svn, strnlen(sn.svn, sizeof sn.svn)), c.want_svn);
    // In every row, the SVN field's third byte must be the terminator, whichever path filled it.
    EXPECT_EQ(sn.svn[2], '\0');
    if (*c.imei) {
      // /tmp/imei holds the whole IMEI field, trailing zeros included; an empty IMEI writes no
      // file.
      EXPECT_EQ(read_file("/tmp/imei"), std::string(sn.imei, sizeof sn.imei));
    } else {
      EXPECT_FALSE(exists("/tmp/imei"));
    }
    if (*c.want_svn) {
      EXPECT_EQ(read_file("/tmp/imei_svn"), std::string(sn.svn, sizeof sn.svn));
    } else {
      EXPECT_FALSE(exists("/tmp/imei_svn"));
    }
  }

  // A refused answer keeps the record and writes nothing.
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":37,"result":1,"error":3})");
  // A failed request must report -1 and leave both fields of the record as they were.
  vant_device_ser_num old = {"old", "01"};
  EXPECT_EQ(vant_device_pal_get_dev_ser_num(&old), -1);
  EXPECT_STREQ(old.imei, "old");
  EXPECT_STREQ(old.svn, "01");
  // A null record is rejected with 3 before any request is made.
  EXPECT_EQ(vant_device_pal_get_dev_ser_num(nullptr), 3);
}

// The files are shared with other users of /tmp: a link planted there is never followed.
TEST_F(IdentityTest, TmpFilesDoNotFollowLinks)
{
  // All four published files are planted as symbolic links to one file; after the getters run,
  // that file must still read "keep".
  std::ofstream("/tmp/victim") << "keep";
  for (const char *f : {"/tmp/imei", "/tmp/imei_svn", "/tmp/revid", "/tmp/cfsn"})
    ASSERT_EQ(symlink("/tmp/victim", f), 0);
  vant_device_ser_num sn{};
  EXPECT_EQ(vant_device_pal_get_dev_ser_num(&sn), 0);
  char rev[33] = {0}, fsn[33] = {0};
  EXPECT_EQ(vant_device_pal_get_revid(rev, 33), 0);
  EXPECT_EQ(vant_device_pal_get_fsn(fsn, 33), 0);
  EXPECT_EQ(read_file("/tmp/victim"), "keep");
  unlink("/tmp/victim");
}

// A rewrite replaces a file whole: a reader that has it open keeps the complete old content.
TEST_F(IdentityTest, TmpFilesAreReplacedWhole)
{
  std::ofstream("/tmp/revid") << "old revision";
  // The reader is opened before the rewrite. It keeps the old text only if the rewrite puts a new
  // file at the path instead of truncating the open one.
  std::ifstream reader("/tmp/revid", std::ios::binary);
  char rev[33] = {0};
  EXPECT_EQ(vant_device_pal_get_revid(rev, 33), 0);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old revision");
  EXPECT_EQ(read_file("/tmp/revid"), std::string(rev, 33));
  struct stat st;
  ASSERT_EQ(stat("/tmp/revid", &st), 0);
  // The replacement is readable by all and writable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(IdentityTest, SetFactorySerialNumber)
{
  // The FSN goes to the modem with its length as given, 17 here.
  EXPECT_EQ(vant_device_pal_set_fsn("ZR501GL2599000042", 17), 0);
  EXPECT_EQ(sim_get("fsn"), "ZR501GL2599000042");
  dms_set_factory_sn_req_msg_v01 sent;
  ASSERT_GT(vant_modem_sim_last_request("dms", QMI_DMS_SET_FACTORY_SN_REQ_V01, &sent, sizeof sent), 0);
  EXPECT_EQ(sent.factory_sn_len, 17u);

  // A zero length or a null text is rejected with 3, and a refused request returns -1.
  EXPECT_EQ(vant_device_pal_set_fsn("X", 0), 3);
  EXPECT_EQ(vant_device_pal_set_fsn(nullptr, 4), 3);
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":123,"result":1,"error":48})");
  EXPECT_EQ(vant_device_pal_set_fsn("ABC", 3), -1);
}

TEST_F(IdentityTest, MacAddressAndImeiGoThroughTheM2mService)
{
  const char mac[] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  // The MAC is six raw bytes; reading it back into a larger buffer matches in the first six.
  EXPECT_EQ(vant_device_pal_set_mac_addr(mac, 6), 0);
  char buf[8] = {0};
  EXPECT_EQ(vant_device_pal_get_mac_addr(buf, 8), 0);
  EXPECT_EQ(memcmp(buf, mac, 6), 0);
  char small[3] = {0};
  EXPECT_EQ(vant_device_pal_get_mac_addr(small, 2), 0);  // cut to the caller's size
  EXPECT_EQ(memcmp(small, mac, 2), 0);
  // The byte past the given size stays zero.
  EXPECT_EQ(small[2], 0);

  // The IMEI that is set can be read back from the simulated modem as given; a null text returns
  // -1.
  EXPECT_EQ(vant_device_pal_set_dev_ser_num("861234567890128"), 0);
  EXPECT_EQ(sim_get("imei"), "861234567890128");
  EXPECT_EQ(vant_device_pal_set_dev_ser_num(nullptr), -1);
}

TEST_F(IdentityTest, ApplicationVersionIsSentLineByLine)
{
  // A missing file and an empty file both fail with -1.
  EXPECT_EQ(odm_set_app_version_to_modem("/tmp/no-such-version", 4), -1);
  std::ofstream("/tmp/apver-empty").close();
  EXPECT_EQ(odm_set_app_version_to_modem("/tmp/apver-empty", 4), -1);

  std::ofstream("/tmp/apver") << "1.2.3\n";
  EXPECT_EQ(odm_set_app_version_to_modem("/tmp/apver", 4), 0);
  // With a limit of 4, the modem ends up holding "1.2.".
  EXPECT_EQ(sim_get("ap_version"), "1.2.");

  // 40 characters go in two pieces: 31, then 9.
  std::ofstream("/tmp/apver") << std::string(31, 'a') << "bbbbbbbbb\n";
  EXPECT_EQ(odm_set_app_version_to_modem("/tmp/apver", 32), 0);
  EXPECT_EQ(sim_get("ap_version"), "bbbbbbbbb");

  // The result is the last line's: a refused line is a failure.
  std::ofstream("/tmp/apver") << "1.2.3\n";
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":86,"result":1,"error":3})");
  EXPECT_EQ(odm_set_app_version_to_modem("/tmp/apver", 4), -1);
  for (const char *f : {"/tmp/apver", "/tmp/apver-empty"})
    unlink(f);
}

}  // namespace
