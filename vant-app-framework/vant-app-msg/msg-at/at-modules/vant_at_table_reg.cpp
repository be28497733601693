/*
 * Registers one module's AT tables in a fixed order: commands first, then their input parameters,
 * then their acts. A nonzero return from any step is logged, and the remaining steps still run, so
 * one bad table does not stop the others.
 */
#include "vant_at_table_reg.h"

#include "vant_log.h"

void vant_at_reg_cmd_tables(const vant_at_cmd_row *cmds, int32_t cmd_count,
                            const vant_at_input_param_row *inputs, int32_t input_count,
                            const vant_at_act_info_row *acts, int32_t act_count)
{
  int32_t rc = vant_at_cmd_reg_cmd(cmds, cmd_count);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_reg_cmd failed:ret=%d.\n", rc);
  rc = vant_at_cmd_reg_input_param(inputs, input_count);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_reg_input_param failed:ret=%d.\n", rc);
  rc = vant_at_cmd_reg_act_info(acts, act_count);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_reg_act_info failed:ret=%d.\n", rc);
}
