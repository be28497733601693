// vant-sms-api-daemon: the daemon's real start-up, plus AT commands that reach the sms acts only
// the API front end would send, so that tests drive them over the socket like any client:
//   AT+TSMSGSET                        settings: centre address, store flag
//   AT+TSMSSSET=[<centre>],<flag>      set settings
//   AT+TSMSINFO                        unread, read, sent, unsent, total, used
//   AT+TSMSCNT=<location>              count        AT+TSMSLIST=<location>   list
//   AT+TSMSREAD=<id>                   read         AT+TSMSDEL[=<id>]        delete
//   AT+TSMSIMPORT                      SIM import   AT+TSMSSTATE             send state
//   AT+TSMSSEND[=<text>,<number>...]   send         AT+TSMSSAVE=<text>,<number>...  save
//   AT+TSMSFWD[=<id>,<number>...]      forward
// Strings are written in double quotes and reach the acts without them. A message answers
// id, address, time, status, text. In place of the front end (module 3), which the daemon does
// not hold, it passes every JSON URC on to the AT clients as "+TSMSIND: " and one JSON object of
// the URC's elements keyed by element id ("0x60014"), as a front end would write them.
// "/tmp/vant_api_daemon_ready" appears once these are registered. Like the daemon it only ever
// runs inside tests/sandbox.
#include <json-c/json.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api_daemon_ready.h"
#include "vant_app_startup.h"
#include "vant_at_info.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"
#include "vant_sms_ids.h"
#include "vant_tlv.h"

namespace {

constexpr int32_t kFrontEndModule = VANT_JSON_URC_MODULE_ID;

// The front end's side of a JSON URC: its elements as JSON text, strings written as they came.
int json_urc_to_at(vant_cmd_q_data *node)
{
  if (node->type != VANT_CMD_JSON_URC || !node->payload)
    return VANT_CMD_HOOK_CONTINUE;
  const auto *urc = static_cast<const vant_cmd_json_urc *>(node->payload);
  int32_t kind = -1;
  void *item = vant_deserialize_tlv_data(urc->buf, urc->len, &kind);
  if (!item || kind != VANT_DATA_KIND_OBJECT) {
    vant_data_destroy(kind, item);
    return 0;
  }
  const auto *obj = static_cast<const vant_data_object *>(item);
  json_object *json = json_object_new_object();
  for (int32_t i = 0; i < obj->capacity; i++) {
    const auto *ele = static_cast<const vant_data_ele *>(obj->items[i]);
    if (obj->kinds[i] != VANT_DATA_KIND_ELE || !ele || !ele->value)
      continue;
    char key[16];
    snprintf(key, sizeof key, "0x%x", static_cast<unsigned>(ele->id));
    if (ele->type == VANT_DATA_STRING)
      json_object_object_add(json, key, json_object_new_string(static_cast<const char *>(ele->value)));
    else if (ele->type == VANT_DATA_INT32)
      json_object_object_add(json, key, json_object_new_int(*static_cast<const int32_t *>(ele->value)));
  }
  std::string text = std::string("+TSMSIND: ") + json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
  vant_module_send_at_urc(text.c_str(), 0);
  json_object_put(json);
  vant_data_destroy(kind, item);
  return 0;
}

void front_end_init()
{
  if (vant_module_create(kFrontEndModule, "frontend", 0x10000, nullptr, 0, nullptr, 0) != 0) {
    fprintf(stderr, "vant-sms-api-daemon: no front end\n");
    exit(1);
  }
  vant_module_set_cmd_hook(kFrontEndModule, json_urc_to_at);
}

constexpr uint32_t M = VANT_SMS_MODULE_ID;
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10, P5 = 0x20;
constexpr uint32_t kRest = 0x80000000u;  // the parameter and every later one

#define A(slot) SMS_ACT(slot)
#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
ITEMS(i_gset, {A(1), E_SMS_PARAM_SMS_CENTER, 0, P0}, {A(1), E_SMS_PARAM_SMS_STOREFLAG, 0, P1});
ITEMS(i_sset, {A(2), E_SMS_PARAM_SMS_CENTER, P0, 0}, {A(2), E_SMS_PARAM_SMS_STOREFLAG, P1, 0});
ITEMS(i_save, {A(3), E_SMS_PARAM_SMS_CONTENT, P0, 0}, {A(3), E_SMS_PARAM_SMS_PHONENUMBER_LIST, P1 | kRest, 0},
      {A(3), E_SMS_PARAM_SMS_ID, 0, P0});
ITEMS(i_send, {A(4), E_SMS_PARAM_SMS_CONTENT, P0, 0}, {A(4), E_SMS_PARAM_SMS_PHONENUMBER_LIST, P1 | kRest, 0});
ITEMS(i_info, {A(5), E_SMS_PARAM_SMS_UNREAD_NUM, 0, P0}, {A(5), E_SMS_PARAM_SMS_READ_NUM, 0, P1},
      {A(5), E_SMS_PARAM_SMS_SENT_NUM, 0, P2}, {A(5), E_SMS_PARAM_SMS_UNSENT_NUM, 0, P3},
      {A(5), E_SMS_PARAM_SMS_TOTAL_NUM, 0, P4}, {A(5), E_SMS_PARAM_SMS_USED_NUM, 0, P5});
ITEMS(i_del, {A(6), E_SMS_PARAM_SMS_ID, P0, 0});
ITEMS(i_state, {A(7), E_SMS_PARAM_SEND_STATE, 0, P0});
ITEMS(i_cnt, {A(8), E_SMS_PARAM_SMS_LOCATION, P0, 0}, {A(8), E_SMS_PARAM_SMS_COUNT, 0, P0});
#define MESSAGE(slot)                                                                                  \
  {A(slot), E_SMS_PARAM_SMS_ID, 0, P0}, {A(slot), E_SMS_PARAM_SMS_PHONENUMBER_ONE, 0, P1},             \
      {A(slot), E_SMS_PARAM_SMS_TIME, 0, P2}, {A(slot), E_SMS_PARAM_SMS_STATUS, 0, P3},                 \
      {A(slot), E_SMS_PARAM_SMS_CONTENT, 0, P4}
ITEMS(i_list, {A(9), E_SMS_PARAM_SMS_LOCATION, P0, 0}, MESSAGE(9));
ITEMS(i_import, {A(10), E_SMS_PARAM_SMS_COUNT, 0, P0});
ITEMS(i_fwd, {A(11), E_SMS_PARAM_SMS_ID, P0, 0}, {A(11), E_SMS_PARAM_SMS_PHONENUMBER_LIST, P1 | kRest, 0});
ITEMS(i_read, {A(44), E_SMS_PARAM_SMS_ID, P0, 0}, MESSAGE(44));
#undef MESSAGE
#undef ITEMS
#undef A

#define GROUP(items) const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
GROUP(i_gset);
GROUP(i_sset);
GROUP(i_save);
GROUP(i_send);
GROUP(i_info);
GROUP(i_del);
GROUP(i_state);
GROUP(i_cnt);
GROUP(i_list);
GROUP(i_import);
GROUP(i_fwd);
GROUP(i_read);
#undef GROUP

void sms_api_tables_init()
{
  constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN, kSet = VANT_AT_FLAG_SET;
  static const vant_at_cmd_row cmds[] = {
      {"+TSMSGSET", kPlain, nullptr},         {"+TSMSSSET", kSet, nullptr},
      {"+TSMSSAVE", kSet, nullptr},           {"+TSMSSEND", kPlain | kSet, nullptr},
      {"+TSMSINFO", kPlain, nullptr},         {"+TSMSDEL", kPlain | kSet, nullptr},
      {"+TSMSSTATE", kPlain, nullptr},        {"+TSMSCNT", kSet, nullptr},
      {"+TSMSLIST", kSet, nullptr},           {"+TSMSIMPORT", kPlain, nullptr},
      {"+TSMSFWD", kPlain | kSet, nullptr},   {"+TSMSREAD", kSet, nullptr},
  };
  constexpr vant_at_param_spec S = {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP};
  constexpr vant_at_param_spec SS = {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP | VANT_AT_PARAM_REPEAT};
  constexpr vant_at_param_spec I = {VANT_DATA_INT32, 0};
  static const vant_at_param_spec text_numbers[] = {S, SS};
  static const vant_at_param_spec id_numbers[] = {I, SS};
  static const vant_at_param_spec centre_flag[] = {S, I};
  static const vant_at_param_spec one_int[] = {I};
  static const vant_at_input_param_row inputs[] = {
      {"+TSMSSSET=", centre_flag, 2}, {"+TSMSSAVE=", text_numbers, 2}, {"+TSMSSEND=", text_numbers, 2},
      {"+TSMSDEL=", one_int, 1},      {"+TSMSCNT=", one_int, 1},       {"+TSMSLIST=", one_int, 1},
      {"+TSMSFWD=", id_numbers, 2},   {"+TSMSREAD=", one_int, 1},
  };
  static const vant_at_act_info_row rows[] = {
      {"+TSMSGSET", g_i_gset, 1},    {"+TSMSSSET=", g_i_sset, 1},  {"+TSMSSAVE=", g_i_save, 1},
      {"+TSMSSEND=", g_i_send, 1},   {"+TSMSSEND", g_i_send, 1},   {"+TSMSINFO", g_i_info, 1},
      {"+TSMSDEL=", g_i_del, 1},     {"+TSMSDEL", g_i_del, 1},     {"+TSMSSTATE", g_i_state, 1},
      {"+TSMSCNT=", g_i_cnt, 1},     {"+TSMSLIST=", g_i_list, 1},  {"+TSMSIMPORT", g_i_import, 1},
      {"+TSMSFWD=", g_i_fwd, 1},     {"+TSMSFWD", g_i_fwd, 1},     {"+TSMSREAD=", g_i_read, 1},
  };
  constexpr int32_t kCmds = sizeof cmds / sizeof cmds[0];
  constexpr int32_t kInputs = sizeof inputs / sizeof inputs[0];
  constexpr int32_t kRows = sizeof rows / sizeof rows[0];
  if (vant_at_cmd_reg_cmd(cmds, kCmds) != 0 || vant_at_cmd_reg_input_param(inputs, kInputs) != 0 ||
      vant_at_cmd_reg_act_info(rows, kRows) != 0 ||
      vant_at_reg_string_list_input_param(M, int32_t(E_SMS_PARAM_SMS_PHONENUMBER_LIST)) != 0) {
    fprintf(stderr, "vant-sms-api-daemon: tables refused\n");
    exit(1);
  }
}

}  // namespace

int main()
{
  vant_app_startup();
  sms_api_tables_init();
  front_end_init();
  e2e::api_daemon_mark_ready();
  for (;;)
    sleep(5);
}
