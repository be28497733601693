// Logical channels to card applications (+CCHO, +CCHC) and APDUs on them (+CGLA).
#include <cstring>
#include <memory>

#include "vant_log.h"
#include "vant_usim_internal.h"

namespace {

// Bytes offered to the back-end for the card's answer text.
enum { CGLA_ANSWER_SIZE = 10240 };

// A channel a client may name; never cut to 8 bits, which could name another channel or the
// basic one.
bool channel_ok(int32_t channel)
{
  if (channel >= VANT_USIM_CHANNEL_MIN && channel <= VANT_USIM_CHANNEL_MAX)
    return true;
  VANT_LOG(VANT_LOG_ERR, "channel id %d outside %d..%d\r\n", channel, VANT_USIM_CHANNEL_MIN,
           VANT_USIM_CHANNEL_MAX);
  return false;
}

}  // namespace

int vant_usim_act_open_logical_channel(vant_act_ctx *ctx)
{
  const char *aid = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_CCHO_AID);
  VANT_LOG(VANT_LOG_INFO, "aidPtr:[%s]\n", aid ? aid : "");
  uint8_t channel = 0;
  int rc = vant_usim_pal_open_channel(aid, &channel);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't open channel.\r\n");
    return rc == 3 ? 3 : -1;  // 3: no AID to send
  }
  // The channel number the back-end chose is the only element of the answer.
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  if (!ctx->rsp)
    return 1;
  rc = vant_add_act_data_ele_int32(ctx->rsp, 0, E_USIM_PARAM_CHANNEL_ID, channel);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "USIM get channel id para failed\n");
  return rc;
}

int vant_usim_act_close_logical_channel(vant_act_ctx *ctx)
{
  int32_t channel = -1;
  // A missing channel element answers 3 before the range check.
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_CHANNEL_ID, &channel) != 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid channel id  = %d\r\n", channel);
    return 3;
  }
  if (!channel_ok(channel))
    return 3;
  // The cast is reached only after channel_ok, so the 8-bit value is the channel the client named.
  if (vant_usim_pal_close_channel(static_cast<uint8_t>(channel)) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't close channel.\r\n");
    return -1;
  }
  ctx->rsp = vant_build_act_rsp_msg(1, 1);  // no element: OK alone
  return ctx->rsp ? 0 : 1;
}

int vant_usim_act_apdu_data_send(vant_act_ctx *ctx)
{
  int32_t channel = -1, len = -1;
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_CHANNEL_ID, &channel) != 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid cgla channel id  = %d\r\n", channel);
    return 3;
  }
  if (!channel_ok(channel))
    return 3;
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_CGLA_LEN, &len) != 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid cgla input len  = %d\r\n", len);
    return 3;
  }
  // cmd may be null; it goes to the back-end together with len as the client gave it.
  const char *cmd = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_CGLA_CMD);
  // Zero-filled, so the answer reads as an empty string wherever the back-end wrote nothing.
  std::unique_ptr<char[]> answer(new (std::nothrow) char[CGLA_ANSWER_SIZE]());
  // A failed allocation takes the same -1 path as a failed send.
  int rc = answer ? vant_usim_pal_send_apdu(static_cast<uint8_t>(channel), cmd, len, answer.get(),
                                            CGLA_ANSWER_SIZE)
                  : -1;
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't send apdu.\r\n");
    return rc == 3 ? 3 : -1;  // 3: shorter than an APDU header
  }
  ctx->rsp = vant_build_act_rsp_msg(1, 2);
  if (!ctx->rsp)
    return 1;
  // The length answered is that of the answer text, counted by strlen, not len from the request.
  rc = vant_add_act_data_ele_int32(ctx->rsp, 0, E_USIM_PARAM_CGLA_OUTLEN, static_cast<int32_t>(strlen(answer.get())));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, " E_USIM_PARAM_CGLA_OUTLEN get failed: %d\n", rc);
  rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_USIM_PARAM_CGLA_EID, answer.get());
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "E_USIM_PARAM_CGLA_EID get failed: %d\n", rc);
  return rc;
}
