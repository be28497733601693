// Logical channels and APDUs of the simulated card, and the SIM-lock requests, which it takes
// without a lock engine of its own.
#include <algorithm>
#include <cstring>

#include "modem_sim_core.h"
#include "modem_sim_uim.h"
#include "qmi_uim_v01.h"

namespace {

// True only when the request marks the id valid, the id lies in 1 to 3 and that channel is open.
// Index 0 of channel_open is never set in this file, so channel 0 can't be closed or used for
// APDUs.
bool channel_ok(const vant_sim_card &c, uint8_t valid, uint8_t id)
{
  return valid && id >= 1 && id <= VANT_SIM_CHANNELS && c.channel_open[id];
}

}  // namespace

std::string vant_sim_apdu_key(const uint8_t *cmd, size_t len)
{
  std::vector<uint8_t> v(cmd, cmd + len);
  // Classes 0x01 to 0x03 fold to 0x00 and 0x41 to 0x4F fold to 0x40. So 02 A4 .. and 00 A4 ..
  // share one key, and one table row answers on every channel. Other class bytes, such as 0x80,
  // stay as they are.
  if (!v.empty()) {
    if (v[0] >= 0x01 && v[0] <= 0x03)
      v[0] = 0x00;
    else if (v[0] >= 0x41 && v[0] <= 0x4F)
      v[0] = 0x40;
  }
  return vant_modem_hex_encode(v.data(), v.size());
}

bool vant_sim_card_apdu_cmd(vant_sim_card &c, json_object *req, std::string &err)
{
  json_object *cmd = nullptr, *rsp = nullptr;
  std::vector<uint8_t> command, response;
  auto hex_of = [](json_object *o, std::vector<uint8_t> &out) {
    return o && json_object_is_type(o, json_type_string) &&
           vant_modem_hex_decode(json_object_get_string(o), size_t(json_object_get_string_len(o)), out);
  };
  json_object_object_get_ex(req, "command", &cmd);
  json_object_object_get_ex(req, "response", &rsp);
  // A response shorter than two bytes is refused. A command that folds to an existing key
  // overwrites that row, so rows given as 01 A4 .. and 00 A4 .. end up as one.
  if (!hex_of(cmd, command) || command.empty() || command.size() > QMI_UIM_APDU_DATA_MAX_V01 ||
      !hex_of(rsp, response) || response.size() < 2 || response.size() > QMI_UIM_APDU_DATA_MAX_V01) {
    err = "command (1 to 1024 bytes) and response (2 to 1024 bytes) must be hex texts";
    return false;
  }
  c.apdu[vant_sim_apdu_key(command.data(), command.size())] =
      vant_modem_hex_encode(response.data(), response.size());
  return true;
}

void vant_sim_uim_open_channel(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const uim_open_logical_channel_req_msg_v01 *>(req);
  auto *r = static_cast<uim_logical_channel_resp_msg_v01 *>(resp);
  vant_sim_card &c = ctx.st.sim;
  // Only the first aid_len bytes, capped at 32, are hex-encoded and compared with the stored AIDs.
  // A request without an AID becomes an empty text, which matches no entry that set_aids accepts.
  uint32_t n = q->aid_valid ? std::min<uint32_t>(q->aid_len, QMI_UIM_AID_MAX_V01) : 0;
  std::string aid = vant_modem_hex_encode(q->aid, n);
  bool known = false;
  for (const std::string &a : c.aids)
    known = known || a == aid;
  if (c.card != UIM_CARD_STATE_PRESENT_V01 || !known) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  // The lowest free id wins: with 1 and 3 open, the next open returns 2.
  for (uint8_t id = 1; id <= VANT_SIM_CHANNELS; id++)
    if (!c.channel_open[id]) {
      c.channel_open[id] = true;
      r->channel_id_valid = 1;
      r->channel_id = id;
      return;
    }
  vant_sim_fail(resp, QMI_ERR_INTERNAL_V01);  // every channel in use
}

void vant_sim_uim_close_channel(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const uim_logical_channel_req_msg_v01 *>(req);
  vant_sim_card &c = ctx.st.sim;
  if (!channel_ok(c, q->channel_id_valid, q->channel_id)) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  c.channel_open[q->channel_id] = false;
}

void vant_sim_uim_send_apdu(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const uim_send_apdu_req_msg_v01 *>(req);
  auto *r = static_cast<uim_send_apdu_resp_msg_v01 *>(resp);
  const vant_sim_card &c = ctx.st.sim;
  // The length is capped at the buffer size, and an empty APDU is refused just like a closed
  // channel.
  uint32_t n = std::min<uint32_t>(q->apdu_len, QMI_UIM_APDU_DATA_MAX_V01);
  if (!channel_ok(c, q->channel_id_valid, q->channel_id) || n == 0) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  auto it = c.apdu.find(vant_sim_apdu_key(q->apdu, n));
  // When no row matches, the answer is this fixed two-byte status.
  std::vector<uint8_t> answer{0x6D, 0x00};
  if (it != c.apdu.end())
    vant_modem_hex_decode(it->second.data(), it->second.size(), answer);
  r->apdu_valid = 1;
  r->apdu_len = uint32_t(answer.size());
  memcpy(r->apdu, answer.data(), answer.size());
}

void vant_sim_uim_accept(vant_sim_ctx &, const void *, uint32_t, void *)
{
}
