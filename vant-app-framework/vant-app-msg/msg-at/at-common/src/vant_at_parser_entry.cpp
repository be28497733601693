// The parser's and formatter's entry points: the AT module's settings in, frames out.
#include <cstring>

#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"

int32_t vant_at_cmd_parser(const char *text, uint32_t value, vant_cmd_q_data *node)
{
  vant_at_parse_result res = vant_at_parse_line(text, value, vant_at_get_verbose_mode());
  if (!res.ctx) {
    vant_at_rsp rsp;
    vant_at_rsp_init(&rsp);
    vant_at_rsp_add(&rsp, res.text);
    vant_at_cmd_sent_rsp_ptr(1, res.code, value, &rsp, node);
    vant_at_rsp_free(&rsp);
    return 0;
  }
  // The context and its command belong to the fan-out from here on, whatever it returns.
  char name[VANT_AT_NAME_SIZE];
  memcpy(name, res.ctx->cmd->name, sizeof name);
  int32_t rc = vant_at_act_cmd_send(res.ctx, node);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "at act cmd send failed, at cmd: %s\n", vant_at_masked(name).text);
  return 0;
}

int32_t vant_at_cmd_rsp_format(vant_module_act_data *ctx, vant_at_rsp *rsp, char **prompt_out,
                               int32_t *timeout_out)
{
  return vant_at_format_answer(ctx, rsp, prompt_out, timeout_out, vant_at_get_verbose_mode(),
                               vant_at_get_cmee_mode());
}
