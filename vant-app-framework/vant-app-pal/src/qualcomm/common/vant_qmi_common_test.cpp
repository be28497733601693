/*
 * Tests the shared QMI helpers against a simulated modem. One group covers the response check,
 * which turns a transport code and a response result into a return value and log lines. The other
 * covers registering and releasing a client record for the m2m service. Each test starts from a
 * reset simulator and an empty captured log. Teardown releases any client the record still holds
 * and brings the m2m service back, so a test that removes the service does not affect the next
 * one. A model-name request that returns QMI_NO_ERR is the proof that a client works.
 */
#include "vant_qmi_common.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "qmi_test_util.h"
#include "vant_m2m_v01.h"
#include "vant_test_log.h"

namespace {

class QmiCommon : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A reset simulator per test, so service presence and delayed switches never carry over from
    // another test.
    sim_ctl(R"({"cmd":"reset"})");
    log_.clear();
  }
  void TearDown() override
  {
    // Runs even when nothing was registered: UnregisterReleasesOnce shows that unregistering a
    // record without a client returns 0.
    vant_qmi_unregister(&info);
    sim_ctl(R"({"cmd":"service","service":"m2m","present":true})");
  }
  // A request the m2m service answers when the client works.
  static int ask_model(qmi_client_type client)
  {
    vant_m2m_model_name_resp_msg_v01 resp{};
    return qmi_client_send_msg_sync(client, QMI_VANT_M2M_MODEL_NAME_REQ_V01, nullptr, 0, &resp,
                                    sizeof resp, 3000);
  }

  // Only the service object is set; registration fills in the client that the tests read back.
  vant_qmi_info info{vant_m2m_get_service_object_v01(), nullptr, nullptr, nullptr, 0};
  vant_test_log log_;
};

TEST_F(QmiCommon, CheckResponseNamesTheTransportResult)
{
  // One row per transport code and response pair: the expected return, the expected failure text,
  // and whether the incompatible-version line should follow. Every failing row returns -6. The
  // response part appears in the text only in the rows whose result is 1.
  struct row {
    int rc;
    uint32_t result, error;
    int expect;
    const char *line;  // the failure line from "rc=" on (NULL: success)
    bool incompatible;
  } rows[] = {
      {0, 0, 5, 0, nullptr, false},  // the error field alone does not fail a request
      {0, 1, 3, -6, "rc=0 (), resp.result=1.[0x01], resp.error=3.[0x03]\n", false},
      {-1, 0, 0, -6, "rc=-1 (Internal)", false},
      {-2, 0, 0, -6, "rc=-2 (Service)", false},
      {-3, 0, 0, -6, "rc=-3 (Timeout)", false},
      {-4, 0, 0, -6, "rc=-4 (x)", false},
      {-43, 0, 0, -6, "rc=-43 (x)", true},
      {-48, 0, 0, -6, "rc=-48 (x)", true},
      {-50, 1, 0x5e, -6, "rc=-50 (x), resp.result=1.[0x01], resp.error=94.[0x5e]\n", true},
  };
  for (const row &r : rows) {
    // Tags each failed expectation with the row's rc, so the failing row can be found.
    SCOPED_TRACE(r.rc);
    // Cleared per row, so level_of sees only this row's lines.
    log_.clear();
    EXPECT_EQ(vantQmi_CheckResponse("QMI_TEST_REQ_V01", r.rc, {r.result, r.error}), r.expect);
    if (!r.line) {
      EXPECT_EQ(log_.level_of("QMI_TEST_REQ_V01 sent to Modem\n"), VANT_LOG_DEBUG);
      // level_of gives -2 for a line that was never logged.
      EXPECT_EQ(log_.level_of("failed"), -2);
      continue;
    }
    EXPECT_EQ(log_.level_of(std::string("Sending QMI_TEST_REQ_V01 failed: ") + r.line),
              VANT_LOG_CRIT);
    // Only the rows for -43, -48 and -50 carry the incompatible flag; every other row expects the
    // line to be absent.
    EXPECT_EQ(log_.level_of("Modem is running an incompatible version of client library!\n"),
              r.incompatible ? VANT_LOG_CRIT : -2);
  }
}

TEST_F(QmiCommon, RegisterRefusesARecordWithoutService)
{
  // A null record and a record without a service object are both refused with -1, and the client
  // stays null.
  EXPECT_EQ(vant_qmi_register(nullptr, 0), -1);
  vant_qmi_info empty{};
  EXPECT_EQ(vant_qmi_register(&empty, 0), -1);
  EXPECT_EQ(empty.client, nullptr);
  EXPECT_EQ(log_.level_of("Error, param pointer is NULL.!\r\n"), VANT_LOG_DEBUG);
}

TEST_F(QmiCommon, RegisterUsesAServiceThatIsUp)
{
  // A limit of 1 is enough while the service is present, and no time-limit message is logged.
  ASSERT_EQ(vant_qmi_register(&info, 1), 0);
  ASSERT_NE(info.client, nullptr);
  EXPECT_EQ(ask_model(info.client), QMI_NO_ERR);
  EXPECT_EQ(log_.level_of("time limit exceeded"), -2);
}

TEST_F(QmiCommon, RegisterGivesUpAfterItsTries)
{
  sim_ctl(R"({"cmd":"service","service":"m2m","present":false})");
  // With the service absent and a limit of 1, registration stops with -6 and logs the time-limit
  // line at error level.
  EXPECT_EQ(vant_qmi_register(&info, 1), -6);
  EXPECT_EQ(info.client, nullptr);
  EXPECT_EQ(log_.level_of("qmi_client_get_service_list time limit exceeded\n"), VANT_LOG_ERR);
}

TEST_F(QmiCommon, RegisterWithoutLimitWaitsForALateService)
{
  sim_ctl(R"({"cmd":"service","service":"m2m","present":false})");
  // The service comes back 300 ms later; a limit of 0 keeps waiting until it does.
  sim_ctl(R"({"cmd":"service","service":"m2m","present":true,"after_ms":300})");
  ASSERT_EQ(vant_qmi_register(&info, 0), 0);
  EXPECT_EQ(ask_model(info.client), QMI_NO_ERR);
}

TEST_F(QmiCommon, UnregisterReleasesOnce)
{
  ASSERT_EQ(vant_qmi_register(&info, 0), 0);
  qmi_client_type client = info.client;
  EXPECT_EQ(vant_qmi_unregister(&info), 0);
  EXPECT_EQ(info.client, nullptr);
  // The handle copied before the release is rejected afterwards, so the client really was
  // released.
  EXPECT_EQ(ask_model(client), QMI_CLIENT_INVALID_CLNT);
  EXPECT_EQ(vant_qmi_unregister(&info), 0);  // nothing left to release
  EXPECT_EQ(vant_qmi_unregister(nullptr), 0);
}

}  // namespace
