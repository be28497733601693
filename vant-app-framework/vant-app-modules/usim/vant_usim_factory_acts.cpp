// Factory identity: the challenge that unlocks writes (+GTFTIDAUTH), and the serial number and
// IMEI pair read and written through the m2m adapter (+GTSN). The unlock is one state for the
// whole process, kept until the daemon stops; the acts run on the usim thread only.
#include <cstring>
#include <memory>
#include <string>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_rsa.h"
#include "vant_usim_internal.h"

namespace {

// CHALLENGE_SIZE also sizes the decrypt buffer, so the decrypted text and the challenge are
// compared within the same bound.
enum {
  CHALLENGE_SIZE = 512,
  CHALLENGE_DIGITS = 32,
  ANSWER_INNER_LEN = 344,  // Base64 of one 256-byte block
  SN_READ_SIZE = 37,       // 36 characters and a terminator
  SN_MAX = 10,
  IMEI_LEN = 15,
  IMEI_SIZE = 32,
  // Answered for every failed read or write of the serial number or IMEIs, including bad input to
  // a write.
  RESULT_NV_FAILED = 7,
};

// Item numbers carried in E_USIM_PARAM_GTSN_TYPE; GTSN_ITEM_NONE is accepted and answered 0
// without touching the adapter.
enum vant_gtsn_item { GTSN_ITEM_SN = 5, GTSN_ITEM_IMEI = 7, GTSN_ITEM_NONE = 9 };

// Serial numbers and IMEIs are shown in logs as the AT logs show them.
constexpr char kMasked[] = "***";

// Holds the challenge last issued and not yet answered; empty when none is outstanding, which
// check_answer refuses.
char vant_gtftidauth_challenge[CHALLENGE_SIZE];
// Set to 1 by a correct answer; nothing in this code sets it back.
int32_t vant_gtftidauth_flag;

int new_challenge(vant_act_ctx *ctx, int count)
{
  // Mode 0 carries only the mode element.
  if (count != 1) {
    VANT_LOG(VANT_LOG_ERR, "param_count not right!\r\n");
    return 3;
  }
  // The response is built before the old challenge is wiped, so a failed build leaves a pending
  // challenge in place.
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "vant_build_act_rsp_msg failed!\r\n");
    return 1;
  }
  memset(vant_gtftidauth_challenge, 0, sizeof vant_gtftidauth_challenge);
  if (vant_rand_digit_string(CHALLENGE_DIGITS, vant_gtftidauth_challenge) != 0) {
    // Cleared on failure so no partial digit string can be answered.
    memset(vant_gtftidauth_challenge, 0, sizeof vant_gtftidauth_challenge);
    VANT_LOG(VANT_LOG_ERR, "no random digits for the challenge\n");
    return -1;
  }
  return vant_add_act_data_ele_str(ctx->rsp, 0, E_USIM_PARAM_GTFTIDAUTH_VAL, vant_gtftidauth_challenge);
}

// Whether the answer decrypts to the challenge; the challenge is used up either way.
int check_answer(vant_act_ctx *ctx, int count)
{
  // Mode 1 carries the mode and the answer.
  if (count != 2) {
    VANT_LOG(VANT_LOG_ERR, "param_count not right!\r\n");
    return 3;
  }
  // The wipe comes before the format checks, so after a malformed answer a new mode 0 request is
  // needed before the next try.
  std::string challenge(vant_gtftidauth_challenge);
  memset(vant_gtftidauth_challenge, 0, sizeof vant_gtftidauth_challenge);
  const char *answer = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_GTFTIDAUTH_ANSWER);
  size_t len = answer ? strlen(answer) : 0;
  // The first and last characters are dropped as delimiters: a 346-character answer gives 344
  // inner characters and passes, 347 fails, and fewer than 3 leave nothing inside.
  if (len < 3 || len - 2 > ANSWER_INNER_LEN) {
    VANT_LOG(VANT_LOG_ERR, "The input format is incorrect.\r\n");
    return 3;
  }
  std::string inner(answer + 1, len - 2);
  // Zero-filled so the decrypted bytes are read as a terminated string in the comparison below.
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[CHALLENGE_SIZE]());
  if (!out) {
    VANT_LOG(VANT_LOG_ERR, "malloc failed.\r\n");
    return -1;
  }
  unsigned char *plain = out.get();
  int n = vant_rsa_prv_decrypt_brase64(inner.c_str(), &plain);
  if (n <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Decrypt failed.\r\n");
    return -1;
  }
  // An empty challenge never matches, so an answer with no challenge outstanding is refused.
  if (challenge.empty() || challenge != reinterpret_cast<const char *>(out.get())) {
    VANT_LOG(VANT_LOG_ERR, "Decrypt_str is not same.\r\n");
    return -1;
  }
  vant_gtftidauth_flag = 1;
  return 0;
}

bool unlocked()
{
  return vant_gtftidauth_flag == 1;
}

int read_sn(vant_act_ctx *ctx)
{
  char sn[SN_READ_SIZE] = {0};
  // At most 36 characters are asked for; the zero-filled 37th byte keeps the text terminated.
  if (vant_m2m_pal_get_fsn(sn, SN_READ_SIZE - 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "con't read SN.\n");
    VANT_LOG(VANT_LOG_ERR, "Can't read sn.\r\n");
    return RESULT_NV_FAILED;
  }
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "USIM read sn build act msg failed: %d\n", 1);
    VANT_LOG(VANT_LOG_ERR, "Can't read sn.\r\n");
    return RESULT_NV_FAILED;
  }
  int rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_USIM_PARAM_GTSN_VAL, sn);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Add E_USIM_PARAM_GTSN_VAL failed: %d\n", rc);
  return 0;
}

int read_imei(vant_act_ctx *ctx)
{
  char imei[IMEI_SIZE] = {0}, imei2[IMEI_SIZE] = {0};
  if (vant_m2m_pal_read_imei(imei, imei2) < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't read nv.\n");
    VANT_LOG(VANT_LOG_ERR, "Can't read imei.\r\n");
    return RESULT_NV_FAILED;
  }
  // Both buffers are cut at their last byte whatever the adapter wrote.
  imei[IMEI_SIZE - 1] = imei2[IMEI_SIZE - 1] = '\0';
  // Room for the two IMEIs, each answered as its own element.
  ctx->rsp = vant_build_act_rsp_msg(1, 2);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "USIM read imei build act msg failed: %d\n", 1);
    VANT_LOG(VANT_LOG_ERR, "Can't read imei.\r\n");
    return RESULT_NV_FAILED;
  }
  int rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_USIM_PARAM_GTSN_VAL, imei);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Add E_USIM_PARAM_GTSN_VAL failed: %d\n", rc);
  rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_USIM_PARAM_GTSN_VAL_SECOND, imei2);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Add E_USIM_PARAM_GTSN_VAL_SECOND failed: %d\n", rc);
  return 0;
}

int write_sn(vant_act_ctx *ctx)
{
  const char *sn = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_GTSN_VAL);
  // An empty serial answers 3; a missing one or one longer than 10 characters, such as 11, answers
  // 7.
  if (sn && !*sn)
    return 3;  // nothing to write
  if (!sn || strlen(sn) > SN_MAX) {
    VANT_LOG(VANT_LOG_ERR, "can't get SN string.\r\n");
    VANT_LOG(VANT_LOG_ERR, "Can't write SN to NV 50001.\r\n");
    return RESULT_NV_FAILED;
  }
  VANT_LOG(VANT_LOG_INFO, "sn: %s\n", kMasked);
  // The length is passed without the terminator.
  if (vant_m2m_pal_set_fsn(sn, static_cast<uint32_t>(strlen(sn))) != 0) {
    VANT_LOG(VANT_LOG_ERR, "con't write nv.\n");
    VANT_LOG(VANT_LOG_ERR, "Can't write SN to NV 50001.\r\n");
    return RESULT_NV_FAILED;
  }
  return 0;
}

// An IMEI is 15 decimal digits.
bool imei_form(const char *imei)
{
  // strspn counts the leading digits, so both being 15 means every character is a digit:
  // 12345678901234a has length 15 but 14 leading digits and is refused.
  return strlen(imei) == IMEI_LEN && strspn(imei, "0123456789") == IMEI_LEN;
}

int write_imei(vant_act_ctx *ctx)
{
  const char *imei = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_GTSN_VAL);
  const char *imei2 = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_GTSN_VAL_SECOND);
  // Either IMEI may be left out, but not both; each one present must be 15 digits, and only the
  // first fault found is logged.
  const char *fault = !imei && !imei2       ? "can't get IMEI string.\r\n"
                      : imei && !imei_form(imei)   ? "can't get IMEI1 string.\r\n"
                      : imei2 && !imei_form(imei2) ? "can't get IMEI2 string.\r\n"
                                                   : nullptr;
  if (fault) {
    VANT_LOG(VANT_LOG_ERR, "%s", fault);
    VANT_LOG(VANT_LOG_ERR, "Can't write imei to NV 550.\r\n");
    return RESULT_NV_FAILED;
  }
  if (imei)
    VANT_LOG(VANT_LOG_INFO, "imei1: %s\n", kMasked);
  if (imei2)
    VANT_LOG(VANT_LOG_INFO, "imei2: %s\n", kMasked);
  // An IMEI left out reaches the adapter as null.
  if (vant_m2m_pal_write_imei(imei, imei2) < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't write nv.\n");
    VANT_LOG(VANT_LOG_ERR, "Can't write imei to NV 550.\r\n");
    return RESULT_NV_FAILED;
  }
  return 0;
}

// The item of a +GTSN request once its element count and mode passed; 3 (after the log line)
// when they did not.
int gtsn_item(vant_act_ctx *ctx, int32_t want_mode, int32_t *item)
{
  int count = vant_get_act_data_ele_num(ctx->req);
  VANT_LOG(VANT_LOG_INFO, "param count = %d\n", count);
  // The item is read before the count check, because a write of the IMEI item may carry one
  // element more.
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_GTSN_TYPE, item) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't operator\r\n");
    return 3;
  }
  VANT_LOG(VANT_LOG_INFO, "Get type = %d\n", *item);
  // A read takes the mode and the item; a write one value more, or two for the IMEI pair.
  bool count_ok = want_mode == 0 ? count == 2 : count == 3 || (*item == GTSN_ITEM_IMEI && count == 4);
  if (!count_ok) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param count.\n");
    return 3;
  }
  int32_t mode = -1;
  // The mode must match the act, 0 for the read act and 1 for the write act; a missing mode stays
  // -1 and fails.
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_GTSN_MODE, &mode) != 0 || mode != want_mode) {
    VANT_LOG(VANT_LOG_ERR, "Can't operator. mode = %d\r\n", mode);
    return 3;
  }
  return 0;
}

}  // namespace

int vant_usim_act_gtftidauth_set(vant_act_ctx *ctx)
{
  // The element count is checked inside each mode, since each mode takes a different number.
  int count = vant_get_act_data_ele_num(ctx->req);
  int32_t mode = -1;
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_GTFTIDAUTH_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't get type\r\n");
    return 3;
  }
  switch (mode) {
  case 0:
    return new_challenge(ctx, count);
  case 1:
    return check_answer(ctx, count);
  case 2:
    if (count != 1) {
      VANT_LOG(VANT_LOG_ERR, "param_count not right!\r\n");
      return 3;
    }
    // Mode 2 only reports the unlock: 0 once a correct answer has been given since the daemon
    // started, else -1.
    return unlocked() ? 0 : -1;
  default:
    return 3;
  }
}

int vant_usim_act_gtsn_get(vant_act_ctx *ctx)
{
  int32_t item = 0;
  if (gtsn_item(ctx, 0, &item) != 0)
    return 3;
  switch (item) {
  case GTSN_ITEM_IMEI:
    return read_imei(ctx);
  case GTSN_ITEM_SN:
    return read_sn(ctx);
  // GTSN_ITEM_NONE answers 0 with no response built.
  case GTSN_ITEM_NONE:
    return 0;
  default:
    return 3;
  }
}

int vant_usim_act_gtsn_set(vant_act_ctx *ctx)
{
  int32_t item = 0;
  if (gtsn_item(ctx, 1, &item) != 0)
    return 3;
  // Item checks come before the unlock check, so GTSN_ITEM_NONE answers 0 and unknown items 3 even
  // while locked.
  if (item == GTSN_ITEM_NONE)
    return 0;
  if (item != GTSN_ITEM_SN && item != GTSN_ITEM_IMEI)
    return 3;
  // Serial and IMEI writes need a correct challenge answer first; without one the act answers -1.
  if (!unlocked())
    return -1;
  return item == GTSN_ITEM_SN ? write_sn(ctx) : write_imei(ctx);
}
