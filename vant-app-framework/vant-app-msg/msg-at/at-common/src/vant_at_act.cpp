// Sends the acts of an AT command to their modules and answers the command once all have finished.
#include "vant_at_act.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_abort.h"
#include "vant_act.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_at_process_internal.h"
#include "vant_ipc_server.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"

namespace {

constexpr int32_t kNotHandled = VANT_AT_ERR_NOT_HANDLED;

// Frame 2: {u32 module, u32 time-out, prompt, NUL}.
void send_prompt(uint32_t m_id, int32_t timeout, const char *prompt, uint32_t value,
                 const vant_cmd_q_data *client)
{
  size_t n = strlen(prompt);
  std::string payload(8 + n + 1, '\0');
  auto *p = reinterpret_cast<uint8_t *>(&payload[0]);
  vant_at_put_u32(p, m_id);
  vant_at_put_u32(p + 4, static_cast<uint32_t>(timeout));
  memcpy(p + 8, prompt, n);
  vant_at_cmd_sent_rsp(VANT_AT_FRAME_DATA_PROMPT, 0, value, payload.data(),
                       static_cast<int32_t>(payload.size()), client);
}

// Formats and sends the answer of a command whose acts have all finished, then frees the context.
// with_acts: the command had acts (data mode possible; the frame code follows the acts' error).
int answer(vant_module_act_data *ctx, const vant_cmd_q_data *client, bool with_acts)
{
  const uint32_t value = ctx->cmd ? ctx->cmd->value : 0;  // the formatter frees the command
  const int32_t error = ctx->error;
  vant_at_rsp rsp;
  vant_at_rsp_init(&rsp);
  char *prompt = nullptr;
  int32_t timeout = 0;
  int32_t r = vant_at_cmd_rsp_format(ctx, &rsp, with_acts ? &prompt : nullptr,
                                     with_acts ? &timeout : nullptr);
  if (!with_acts)
    VANT_LOG(VANT_LOG_DEBUG, "ret=%d,atrsp :\n", r);
  if (prompt) {
    uint32_t m_id = ctx->total == 1 ? ctx->acts[0].m_id : 0;
    send_prompt(m_id, timeout, prompt, value, client);
    free(prompt);
  } else if (r != 0) {
    int16_t code = static_cast<int16_t>(with_acts && error == kNotHandled ? kNotHandled : r);
    std::string text = vant_at_error_answer(ctx->cme_code, r, vant_at_get_verbose_mode(),
                                            vant_at_get_cmee_mode());
    vant_at_cmd_sent_rsp(VANT_AT_FRAME_RESULT, code, value, text.c_str(),
                         static_cast<int32_t>(text.size() + 1), client);
  } else {
    int16_t code = static_cast<int16_t>(error == kNotHandled ? kNotHandled : (error & 0xFFFF));
    vant_at_cmd_sent_rsp_ptr(VANT_AT_FRAME_RESULT, code, value, &rsp, client);
  }
  vant_at_rsp_free(&rsp);
  free(ctx->cmd);  // normally already freed by the formatter
  ctx->cmd = nullptr;
  if (ctx->holds_slot)
    vant_ipc_request_done(ctx->slot_fd, ctx->slot_gen);
  vant_free_act_params(ctx);
  return 0;
}

// Under the context mutex: one more act has finished with result and detail.
void count_done(vant_module_act_data *ctx, int32_t result, int32_t detail)
{
  ctx->done++;
  if (detail != -1)
    ctx->cme_code = detail;
  if (result != 0 && ctx->error != kNotHandled)
    ctx->error = result;
}

}  // namespace

int32_t vant_at_act_cmd_send(vant_module_act_data *ctx, vant_cmd_q_data *node)
{
  if (!ctx) {
    VANT_LOG(VANT_LOG_ERR, "Invalid parameter p_module_act_data is NULL.\n");
    return 3;
  }
  if (ctx->total <= 0)
    return answer(ctx, node, false);

  int32_t failure = 0;
  pthread_mutex_lock(&ctx->mutex);
  // The client's request counts as in flight until it is answered, not just until its frame is
  // handled: the command takes the frame's slot over.
  if (node && node->holds_slot) {
    ctx->slot_fd = node->client_fd;
    ctx->slot_gen = node->client_gen;
    ctx->holds_slot = 1;
    node->holds_slot = 0;
  }
  const int32_t total = ctx->total;
  // Nothing can complete, answer or free the context before every act is queued: completions
  // wait for this mutex.
  for (int32_t i = 0; i < total; i++) {
    vant_act_req *act = &ctx->acts[i];
    VANT_LOG(VANT_LOG_DEBUG, "before vant_build_cmd_q_data:%d,%d.\n", static_cast<int>(act->m_id),
             static_cast<int>(act->act_id));
    vant_cmd_q_data *n = vant_build_cmd_q_data(VANT_CMD_ACT, act, reinterpret_cast<uintptr_t>(ctx),
                                               vant_act_process_cb, node, VANT_AT_MODULE_ID);
    int rc = n ? vant_thread_send_cmd(n) : 200;
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "at act cmd send failed, module: %d, act: %d, error: %d.\n",
               static_cast<int>(act->m_id), static_cast<int>(act->act_id), rc);
      if (n)
        vant_free_cmd_q_data(n);
      // The act will never report: it counts as finished with the queueing error.
      act->result = rc;
      count_done(ctx, rc, -1);
      failure = rc;
    }
  }
  const bool none_queued = ctx->done == total;
  pthread_mutex_unlock(&ctx->mutex);
  if (none_queued)
    answer(ctx, node, true);
  return failure;
}

int vant_act_process_cb(vant_cmd_q_data *node, int32_t result, const char *msg, int32_t detail)
{
  VANT_CHECK_ALLOC(node);
  auto *ctx = reinterpret_cast<vant_module_act_data *>(node->context);
  auto *act = static_cast<vant_act_req *>(node->payload);
  VANT_CHECK_ALLOC(ctx);
  VANT_CHECK_ALLOC(act);

  // Read what the logs need while the context surely lives: once the mutex is released, the
  // last completion may free it.
  const int m_id = static_cast<int>(act->m_id);
  const int act_id = static_cast<int>(act->act_id);
  pthread_mutex_lock(&ctx->mutex);
  count_done(ctx, result, detail);
  const int32_t done = ctx->done;
  const int32_t total = ctx->total;
  VANT_LOG(VANT_LOG_DEBUG, "act_done_count: %d, total act count: %d\n", done, total);
  pthread_mutex_unlock(&ctx->mutex);

  if (msg)
    VANT_LOG(VANT_LOG_ERR, "Error msg:%s!\n", msg);
  if (result != 0)
    VANT_LOG(VANT_LOG_ERR,
             "vant_act_process_cb act process failed, module: %d, act: %d, result: %d\n", m_id,
             act_id, result);
  if (done < total)
    return 0;
  VANT_LOG(VANT_LOG_DEBUG, "All act done, act_done_count: %d, total act count: %d\n", done, total);
  return answer(ctx, node, true);
}
