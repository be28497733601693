/*
 * Registers the AT module's own commands: echo (E, E0, E1, E?), verbose V0/V1, +CMEE=, +GTURCMODE
 * and S3–S5. Command rows, parameter specs and act rows link each command form to the module's
 * acts and elements. An output table gives the echo element its answer text. Key builders derive
 * the echo and verbose values from the command key. vant_at_at_info_init registers all of these in
 * one go.
 */
#include "vant_at_at_info.h"

#include <strings.h>

#include <cstdlib>

#include "vant_abort.h"
#include "vant_at_info.h"
#include "vant_at_process.h"
#include "vant_at_table_reg.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"

namespace {

constexpr uint32_t M = VANT_AT_MODULE_ID;

const vant_at_cmd_row k_cmds[] = {
    {"E", VANT_AT_FLAG_NO_PREFIX | VANT_AT_FLAG_READ | VANT_AT_FLAG_PLAIN, nullptr},
    {"E0", VANT_AT_FLAG_PLAIN, nullptr},
    {"E1", VANT_AT_FLAG_PLAIN, nullptr},
    {"+GTURCMODE", VANT_AT_FLAG_TEST | VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, "(0,1)"},
    {"V0", VANT_AT_FLAG_PLAIN, nullptr},
    {"V1", VANT_AT_FLAG_PLAIN, nullptr},
    {"+CMEE", VANT_AT_FLAG_SET, nullptr},
    {"S3", VANT_AT_FLAG_REFUSED | VANT_AT_FLAG_FORMS, nullptr},
    {"S4", VANT_AT_FLAG_REFUSED | VANT_AT_FLAG_FORMS, nullptr},
    {"S5", VANT_AT_FLAG_REFUSED | VANT_AT_FLAG_FORMS, nullptr},
};

const vant_at_param_spec k_urcmode_specs[] = {{VANT_DATA_INT32, 0},
                                              {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED}};
const vant_at_param_spec k_cmee_specs[] = {{VANT_DATA_INT32, 0}};
const vant_at_input_param_row k_inputs[] = {
    {"+GTURCMODE=", k_urcmode_specs, 2},
    {"+CMEE=", k_cmee_specs, 1},
};

// Set acts take their element from the command (third column), get acts give it back in the answer
// (fourth column).
const vant_at_act_item k_get_echo[] = {{VANT_AT_ACT_GET_ECHO, VANT_AT_ELE_ECHO, 0, 0x1}};
const vant_at_act_item k_set_echo[] = {{VANT_AT_ACT_SET_ECHO, VANT_AT_ELE_ECHO, 0x1, 0}};
// Both +GTURCMODE= parameters, the mode (0x1) and the quoted filter (0x2), go to the same act as
// two elements.
const vant_at_act_item k_set_urc[] = {{VANT_AT_ACT_SET_URC_MODE, VANT_AT_ELE_URC_MODE, 0x1, 0},
                                      {VANT_AT_ACT_SET_URC_MODE, VANT_AT_ELE_URC_FILTER, 0x2, 0}};
const vant_at_act_item k_get_urc[] = {{VANT_AT_ACT_GET_URC_MODE, VANT_AT_ELE_URC_MODE, 0, 0x1},
                                      {VANT_AT_ACT_GET_URC_MODE, VANT_AT_ELE_URC_FILTER, 0, 0x2}};
const vant_at_act_item k_set_verbose[] = {{VANT_AT_ACT_SET_VERBOSE, VANT_AT_ELE_VERBOSE, 0x1, 0}};
const vant_at_act_item k_set_cmee[] = {{VANT_AT_ACT_SET_CMEE, VANT_AT_ELE_CMEE, 0x1, 0}};

const vant_at_act_group k_get_echo_g[] = {{M, k_get_echo, 1}};
const vant_at_act_group k_set_echo_g[] = {{M, k_set_echo, 1}};
const vant_at_act_group k_set_urc_g[] = {{M, k_set_urc, 2}};
const vant_at_act_group k_get_urc_g[] = {{M, k_get_urc, 2}};
const vant_at_act_group k_set_verbose_g[] = {{M, k_set_verbose, 1}};
const vant_at_act_group k_set_cmee_g[] = {{M, k_set_cmee, 1}};

// E, E0 and E1 share one set-echo act and carry no parameters.
const vant_at_act_info_row k_acts[] = {
    {"E?", k_get_echo_g, 1},
    {"E", k_set_echo_g, 1},
    {"E0", k_set_echo_g, 1},
    {"E1", k_set_echo_g, 1},
    {"+GTURCMODE=", k_set_urc_g, 1},
    {"+GTURCMODE?", k_get_urc_g, 1},
    {"V0", k_set_verbose_g, 1},
    {"V1", k_set_verbose_g, 1},
    {"+CMEE=", k_set_cmee_g, 1},
};

// On output, echo value 0 is written as "000" and 1 as "001".
const vant_at_param_cmp_entry k_echo_texts[] = {{0, "000"}, {1, "001"}};
const vant_at_param_cmp_row k_output_cmp[] = {{VANT_AT_ELE_ECHO, k_echo_texts, 2}};

const vant_at_param_build_row k_input_builders[] = {
    {VANT_AT_ELE_ECHO, param_ate_mode_build},
    {VANT_AT_ELE_VERBOSE, param_atv_mode_build},
};

// Returns a malloc'd int32 owned by the caller, or null for a null key. The match ignores case, so
// "e1" gives 1 and any other key, such as "E0", gives 0. The log line names the echo builder even
// when called for V.
void *mode_from_key(const char *key, const char *one)
{
  VANT_LOG(VANT_LOG_DEBUG, "param_ate_mode_build:%s.\n", key ? key : "");
  if (!key)
    return nullptr;
  auto *v = static_cast<int32_t *>(malloc(sizeof(int32_t)));
  VANT_CHECK_ALLOC(v);
  *v = strcasecmp(key, one) == 0 ? 1 : 0;
  return v;
}

}  // namespace

void *param_ate_mode_build(vant_data_object *, int32_t, const char *key, int32_t *)
{
  return mode_from_key(key, "E1");
}

void *param_atv_mode_build(vant_data_object *, int32_t, const char *key, int32_t *)
{
  return mode_from_key(key, "V1");
}

void vant_at_at_info_init(void)
{
  // Command, input and act tables go in one call, and its result is not checked here.
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs), k_acts,
                         vant_at_count_of(k_acts));
  // Failures of the comparison and builder registrations are only logged at debug level, and init
  // goes on.
  int32_t rc =
      vant_at_cmd_reg_param_cmp_table(VANT_AT_DIR_OUTPUT, M, k_output_cmp, vant_at_count_of(k_output_cmp));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_param_cmp_table err: %d", rc);
  rc = vant_at_reg_param_build_funcs(VANT_AT_DIR_INPUT, M, k_input_builders,
                                     vant_at_count_of(k_input_builders));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_param_build_func err: %d", rc);
}
