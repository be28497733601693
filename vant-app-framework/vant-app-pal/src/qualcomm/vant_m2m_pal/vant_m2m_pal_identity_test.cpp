#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "vant_m2m_pal_test_util.h"

namespace {

using M2mIdentity = M2m;

std::string read_file(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(M2mIdentity, ImeiReadFillsOnlyWhatIsThere)
{
  sim_ctl(R"({"cmd":"set","key":"imei","value":"356938110042174"})");
  sim_ctl(R"({"cmd":"set","key":"imei2","value":""})");
  char imei[32], imei2[32];
  memset(imei, '.', sizeof imei);
  memset(imei2, '.', sizeof imei2);
  ASSERT_EQ(vant_m2m_pal_read_imei(imei, imei2), 0);
  EXPECT_STREQ(imei, "356938110042174");
  EXPECT_EQ(std::string(imei2, sizeof imei2), std::string(32, '.'));
  EXPECT_EQ(vant_m2m_pal_read_imei(imei, nullptr), -1);
  EXPECT_EQ(log_.level_of("Input param error!.\n"), VANT_LOG_ERR);
}

TEST_F(M2mIdentity, ImeiWrite)
{
  ASSERT_EQ(vant_m2m_pal_write_imei("490154203237518", nullptr), 0);
  std::vector<uint8_t> req = last_request(QMI_VANT_M2M_IMEI_REQ_V01);
  ASSERT_EQ(req.size(), sizeof(vant_m2m_imei_req_msg_v01));
  EXPECT_EQ(req[0], 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(&req[1]), "490154203237518");
  EXPECT_EQ(req[33], 0);  // second IMEI left empty
  char imei[32] = {0}, imei2[32] = {0};
  ASSERT_EQ(vant_m2m_pal_read_imei(imei, imei2), 0);
  EXPECT_STREQ(imei, "490154203237518");
  EXPECT_STRNE(imei2, "");  // the modem kept its second IMEI

  sim_ctl(R"({"cmd":"reset"})");
  EXPECT_EQ(vant_m2m_pal_write_imei(nullptr, nullptr), -1);
  EXPECT_EQ(vant_m2m_pal_write_imei(std::string(32, '1').c_str(), nullptr), -1);  // no room for NUL
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_IMEI_REQ_V01));
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":32,"result":1,"error":48})");
  EXPECT_EQ(vant_m2m_pal_write_imei("490154203237518", "490154203237526"), -1);
}

TEST_F(M2mIdentity, FactorySerialNumberAndItsCache)
{
  if (!in_sandbox())
    GTEST_SKIP() << "writes /tmp/cfsn; runs inside tests/sandbox";
  unlink("/tmp/cfsn");
  sim_ctl(R"({"cmd":"set","key":"fsn","value":"FSN0123456"})");
  char buf[32] = {0};
  ASSERT_EQ(vant_m2m_pal_get_fsn(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "FSN0123456");
  EXPECT_EQ(read_file("/tmp/cfsn"), std::string("FSN0123456") + std::string(22, '\0'));

  // A size below the value's length bounds the copy. The cache is replaced whole, never in
  // place: a reader that has it open keeps the complete old content.
  std::ifstream reader("/tmp/cfsn", std::ios::binary);
  char small[4];
  memset(small, '.', sizeof small);
  ASSERT_EQ(vant_m2m_pal_get_fsn(small, 3), 0);
  EXPECT_EQ(std::string(small, 4), "FSN.");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}),
            std::string("FSN0123456") + std::string(22, '\0'));

  // An empty value leaves the cache as it was.
  sim_ctl(R"({"cmd":"set","key":"fsn","value":""})");
  char empty[32] = {0};
  ASSERT_EQ(vant_m2m_pal_get_fsn(empty, sizeof empty), 0);
  EXPECT_EQ(read_file("/tmp/cfsn"), "FSN");

  // A link planted at the cache's name is not followed.
  unlink("/tmp/cfsn");
  std::ofstream("/tmp/cfsn-target") << "keep";
  ASSERT_EQ(symlink("/tmp/cfsn-target", "/tmp/cfsn"), 0);
  sim_ctl(R"({"cmd":"set","key":"fsn","value":"FSN9"})");
  ASSERT_EQ(vant_m2m_pal_get_fsn(buf, sizeof buf), 0);
  EXPECT_EQ(read_file("/tmp/cfsn-target"), "keep");
  unlink("/tmp/cfsn");
  unlink("/tmp/cfsn-target");

  EXPECT_EQ(vant_m2m_pal_get_fsn(nullptr, 32), 3);
}

TEST_F(M2mIdentity, FactorySerialNumberWrite)
{
  ASSERT_EQ(vant_m2m_pal_set_fsn("NEWFSN42", 8), 0);
  EXPECT_EQ(sim_get("fsn"), "NEWFSN42");
  // Bad arguments answer 3, after the client was made.
  ASSERT_EQ(drop_client(), 0);
  EXPECT_EQ(vant_m2m_pal_set_fsn("X", 0), 3);
  EXPECT_NE(vant_m2m_client_ready(), nullptr);
  EXPECT_EQ(vant_m2m_pal_set_fsn(nullptr, 4), 3);
  EXPECT_EQ(vant_m2m_pal_set_fsn(std::string(37, 'F').c_str(), 37), 3);
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":37,"result":1,"error":3})");
  EXPECT_EQ(vant_m2m_pal_set_fsn("NEWFSN43", 8), -1);
}

// Texts without NUL go to the caller's buffer as far as it and their field allow.
TEST_F(M2mIdentity, DeviceTexts)
{
  sim_ctl(R"({"cmd":"set","key":"manufacturer","value":"Short"})");
  char mfr[64];
  memset(mfr, 0, sizeof mfr);
  strcpy(mfr, "Much longer old text");
  ASSERT_EQ(vant_m2m_pal_get_manufacturer(mfr), 0);
  EXPECT_STREQ(mfr, "Shortlonger old text");  // no NUL written: the old tail stays
  sim_ctl(R"({"cmd":"set","key":"manufacturer","value":")" + std::string(60, 'M') + "\"}");
  memset(mfr, 0, sizeof mfr);
  ASSERT_EQ(vant_m2m_pal_get_manufacturer(mfr), 0);
  EXPECT_EQ(strlen(mfr), 47u);

  sim_ctl(R"({"cmd":"set","key":"hw_version","value":")" + std::string(64, 'H') + "\"}");
  char hw[40];
  memset(hw, '.', sizeof hw);
  ASSERT_EQ(vant_m2m_pal_get_hw_version(hw, 32), 0);
  EXPECT_EQ(std::string(hw, 33), std::string(32, 'H') + ".");

  sim_ctl(R"({"cmd":"set","key":"model","value":")" + std::string(32, 'Z') + "\"}");
  char model[40];
  memset(model, '.', sizeof model);
  ASSERT_EQ(vant_m2m_pal_get_model(model, 32), 0);
  EXPECT_EQ(std::string(model, 33), std::string(32, 'Z') + ".");
  memset(model, '.', sizeof model);
  ASSERT_EQ(vant_m2m_pal_get_model(model, 4), 0);
  EXPECT_EQ(std::string(model, 5), "ZZZZ.");

  sim_ctl(R"({"cmd":"set","key":"sn","value":"SN12345"})");
  uint8_t sn[16] = {0};
  int32_t sn_len = -1;
  ASSERT_EQ(vant_qmi_m2m_pal_get_sn(sn, &sn_len), 0);
  EXPECT_EQ(sn_len, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(sn)), "SN12345");

  EXPECT_EQ(vant_m2m_pal_get_manufacturer(nullptr), 3);
  EXPECT_EQ(vant_m2m_pal_get_hw_version(nullptr, 8), 3);
  EXPECT_EQ(vant_m2m_pal_get_model(nullptr, 8), -1);
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":33,"transport":-1})");
  EXPECT_EQ(vant_m2m_pal_get_manufacturer(mfr), -1);
  EXPECT_TRUE(log_.has("Error, m2mms get manufacturer\r\n"));
}

TEST_F(M2mIdentity, RenameAndMaintenanceRequests)
{
  sim_ctl(R"({"cmd":"nv_set","path":"/policyman/a.xml","hex":"01"})");
  EXPECT_EQ(vant_m2m_pal_efs_rename("/policyman/a.xml", "/policyman/b.xml"), 0);
  ctl_reply moved(vant_modem_sim_control(R"({"cmd":"nv_get","path":"/policyman/b.xml"})"));
  EXPECT_EQ(moved.str("hex"), "01");
  // The modem's refusal is a failure, not a success.
  EXPECT_EQ(vant_m2m_pal_efs_rename("/policyman/absent.xml", "/policyman/c.xml"), -1);
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":41,"transport":-3})");
  EXPECT_EQ(vant_m2m_pal_efs_rename("/policyman/b.xml", "/policyman/a.xml"), -3);
  EXPECT_TRUE(log_.has("EFS file rename failed! qmi_err:-3\n"));
  // A path that does not fit its field is refused before anything is sent.
  sim_ctl(R"({"cmd":"reset"})");
  EXPECT_EQ(vant_m2m_pal_efs_rename(("/" + std::string(127, 'r')).c_str(), "/x"), -1);
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_EFS_RENAME_REQ_V01));

  EXPECT_EQ(vant_m2m_pal_otalog_rm(), 0);
  EXPECT_EQ(vant_m2m_pal_backup_device_data(), 0);
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":42,"result":1,"error":3})");
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":50,"result":1,"error":3})");
  EXPECT_EQ(vant_m2m_pal_otalog_rm(), -1);
  EXPECT_EQ(vant_m2m_pal_backup_device_data(), -1);
}

}  // namespace
