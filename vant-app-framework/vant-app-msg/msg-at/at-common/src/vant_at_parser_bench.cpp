// Cost of one command line through the parser (normalization, lookup, checks, requests) and of
// formatting a one-line answer. Run by hand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"
#include "vant_tlv.h"

namespace {

// The module id is shared by the element registration and the act group, so the items' element ids
// resolve in that module's table.
constexpr uint32_t kMod = 4;
const vant_data_ele_info k_elements[] = {
    {0x40000, VANT_DATA_INT32, 0}, {0x40001, VANT_DATA_INT32, 0}, {0x40002, VANT_DATA_STRING, 0}};
// "+BQ" is accepted in the plain and set forms only.
const vant_at_cmd_row k_cmds[] = {{"+BQ", VANT_AT_FLAG_PLAIN | VANT_AT_FLAG_SET, nullptr}};
// Three parameter specs for "+BQ=": two int32 and one quoted string whose quotes are stripped.
const vant_at_param_spec k_specs[] = {
    {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
const vant_at_input_param_row k_inputs[] = {{"+BQ=", k_specs, 3}};
const vant_at_act_item k_items[] = {
    {0x40000, 0x40000, 0x1, 0x1}, {0x40000, 0x40001, 0x2, 0x2}, {0x40000, 0x40002, 0x4, 0}};
const vant_at_act_group k_groups[] = {{kMod, k_items, 3}};
// The plain key "+BQ" and the set key "+BQ=" both map to the same single group of three act items.
const vant_at_act_info_row k_acts[] = {{"+BQ", k_groups, 1}, {"+BQ=", k_groups, 1}};

void setup()
{
  // The registry is global, so the registrations run once across all benchmarks and iterations.
  static bool done = false;
  if (done)
    return;
  done = true;
  vant_log_set_level(4);
  vant_module_data_ele_info_register(kMod, k_elements, 3);
  vant_at_cmd_reg_cmd(k_cmds, 1);
  vant_at_cmd_reg_input_param(k_inputs, 1);
  vant_at_cmd_reg_act_info(k_acts, 2);
}

// No send path runs here, so each iteration frees the command and the act data of a successful
// parse itself.
void release(vant_at_parse_result &res)
{
  if (res.ctx) {
    free(res.ctx->cmd);
    vant_free_act_params(res.ctx);
  }
}

void BM_ParsePlain(benchmark::State &state)
{
  setup();
  for (auto _ : state) {
    vant_at_parse_result res = vant_at_parse_line("AT+BQ\r", 1, 1);
    benchmark::DoNotOptimize(res.ctx);
    release(res);
  }
}
BENCHMARK(BM_ParsePlain);

void BM_ParseSet(benchmark::State &state)
{
  setup();
  for (auto _ : state) {
    vant_at_parse_result res = vant_at_parse_line("AT+BQ=1,2,\"46000\"\r", 1, 1);
    benchmark::DoNotOptimize(res.ctx);
    release(res);
  }
}
BENCHMARK(BM_ParseSet);

void BM_FormatOneLine(benchmark::State &state)
{
  setup();
  // The one-line response of two int32 elements is serialized once, outside the timed loop.
  vant_data_object *obj = vant_new_data_object(2, nullptr);
  vant_data_object_add_item_int32(obj, 0x40000, 21);
  vant_data_object_add_item_int32(obj, 0x40001, 99);
  vant_tlv_buf rsp = vant_serialize_data_object(obj);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  for (auto _ : state) {
    // This relies on the plain parse succeeding, which makes res.ctx non-null.
    vant_at_parse_result res = vant_at_parse_line("AT+BQ\r", 1, 1);
    // Each iteration gets a fresh malloc'ed copy of the serialized response as the first act's
    // response.
    res.ctx->acts[0].rsp = static_cast<uint8_t *>(malloc(rsp.len));
    memcpy(res.ctx->acts[0].rsp, rsp.buf, rsp.len);
    res.ctx->acts[0].rsp_len = rsp.len;
    vant_at_rsp out;
    vant_at_rsp_init(&out);
    vant_at_format_answer(res.ctx, &out, nullptr, nullptr, 1, 0);
    benchmark::DoNotOptimize(out.chunks[0]);
    vant_at_rsp_free(&out);
    release(res);
  }
  // The serialized source buffer is freed once the loop ends.
  free(rsp.buf);
}
BENCHMARK(BM_FormatOneLine);

}  // namespace
