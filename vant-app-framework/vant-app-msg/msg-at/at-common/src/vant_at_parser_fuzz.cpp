// Any line a client can send goes through the parser, and every context it builds through the
// formatter, without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"

namespace {

// Module id under which setup registers the element table and to which every act group below
// points, so all element lookups stay inside that one table.
constexpr uint32_t kModule = 21;

const vant_data_ele_info k_elements[] = {
    {0x150000, VANT_DATA_INT32, 0},
    {0x150001, VANT_DATA_STRING, 0},
    {0x150002, VANT_DATA_INT32_ARRAY, 0},
};
// Mixes a forms row with a test range, a set/read row, a plain "+FZB=1" row beside its set/read
// "+FZB", the secret "+CPIN" so masking runs on fuzzed lines, and a refused forms row.
const vant_at_cmd_row k_cmds[] = {
    {"+FZA", VANT_AT_FLAG_FORMS, "(0-1)"},
    {"+FZB", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
    {"+FZB=1", VANT_AT_FLAG_PLAIN, nullptr},
    {"+CPIN", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
    {"S7", VANT_AT_FLAG_FORMS | VANT_AT_FLAG_REFUSED, nullptr},
};
const vant_at_param_spec k_int_str[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
const vant_at_param_spec k_ints[] = {{VANT_DATA_INT32, VANT_AT_PARAM_REPEAT}};
const vant_at_param_spec k_quoted[] = {{VANT_DATA_STRING, VANT_AT_PARAM_QUOTED}};
const vant_at_input_param_row k_inputs[] = {
    {"+FZA=", k_int_str, 2},
    {"+FZB=", k_ints, 1},
    {"+FZB=1", k_quoted, 1},
    {"+CPIN=", k_int_str, 2},
};
const vant_at_act_item k_set_items[] = {
    {0x150000, 0x150000, 0x1, 0x1},
    {0x150000, 0x150001, 0x2, 0x4},
};
// Points at the int32-array element that setup registers as an integer-list input, so fuzzed
// parameters can also reach the list builder.
const vant_at_act_item k_list_items[] = {{0x150001, 0x150002, 0x80000001, 0x1}};
const vant_at_act_group k_set_group[] = {{kModule, k_set_items, 2}};
const vant_at_act_group k_list_group[] = {{kModule, k_list_items, 1}};
const vant_at_act_info_row k_acts[] = {
    {"+FZA=", k_set_group, 1},
    {"+FZA?", k_set_group, 1},
    {"+FZB=", k_list_group, 1},
    {"+CPIN=", k_set_group, 1},
};

void setup()
{
  vant_log_set_level(4);
  vant_module_data_ele_info_register(kModule, k_elements, 3);
  vant_at_cmd_reg_cmd(k_cmds, sizeof k_cmds / sizeof k_cmds[0]);
  vant_at_cmd_reg_input_param(k_inputs, sizeof k_inputs / sizeof k_inputs[0]);
  vant_at_cmd_reg_act_info(k_acts, sizeof k_acts / sizeof k_acts[0]);
  vant_at_reg_int_list_input_param(kModule, 0x150002);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // A function-local static is initialized once, so the tables are registered on the first input
  // only.
  static bool ready = (setup(), true);
  (void)ready;
  if (size == 0)
    return 0;
  // Byte 0 selects the modes: bit 0 verbose, bit 1 a set error, bit 2 a CME code taken from bits 3
  // and up; the rest of the input is the line.
  uint32_t modes = data[0];
  std::string line(reinterpret_cast<const char *>(data + 1), size - 1);  // cut at the first NUL

  char mask[64];
  vant_at_log_mask(line.c_str(), mask, sizeof mask);

  vant_at_parse_result res = vant_at_parse_line(line.c_str(), 7, modes & 1);
  if (!res.ctx)
    return 0;
  // Every act "answers" with its own request, so the formatter sees what the parser built.
  for (int32_t i = 0; i < res.ctx->total; i++) {
    vant_act_req &act = res.ctx->acts[i];
    if (act.req_len > 0) {
      act.rsp = static_cast<uint8_t *>(malloc(act.req_len));
      memcpy(act.rsp, act.req, act.req_len);
      act.rsp_len = act.req_len;
    }
  }
  res.ctx->error = (modes & 2) ? 10 : 0;
  // For modes 45 (0b101101): verbose, no error, cme_code 45 >> 3 = 5, and the CMEE mode passed
  // below is (45 >> 1) % 3 = 1.
  res.ctx->cme_code = (modes & 4) ? static_cast<int32_t>(modes >> 3) : -1;
  vant_at_rsp rsp;
  vant_at_rsp_init(&rsp);
  char *prompt = nullptr;
  int32_t timeout = 0;
  vant_at_format_answer(res.ctx, &rsp, &prompt, &timeout, modes & 1, (modes >> 1) % 3);
  free(prompt);
  vant_at_rsp_free(&rsp);
  vant_free_act_params(res.ctx);
  return 0;
}
