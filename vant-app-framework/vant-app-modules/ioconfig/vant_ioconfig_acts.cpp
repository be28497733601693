// The I/O configuration acts: assign and release interface groups, and the pin and function
// queries.
#include <fcntl.h>
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_dm_setting.h"
#include "vant_ioconfig_internal.h"
#include "vant_log.h"

namespace {

// This is the size limit for the JSON file that vant_ioconfig_mask_from_file reads.
constexpr off_t kJsonFileMax = 64 * 1024;

int read_pin(vant_act_ctx *ctx, int32_t *pin)
{
  // The result is 3 without a request or without a readable pin element. The acts here return 3
  // for any bad input.
  return ctx->req && vant_get_act_data_ele_int32(ctx->req, E_IOCONFIG_PARAM_PIN, pin) == 0 ? 0 : 3;
}

using pin_table = vant_ioconfig_pin_cfg[IOCONFIG_PIN_COUNT];

// The pin record of pin in table, or none.
vant_ioconfig_pin_cfg *find_pin_in(pin_table &table, int32_t pin)
{
  // The search is linear over all records, and the first record with the pin wins.
  for (auto &rec : table)
    if (rec.pin == pin)
      return &rec;
  return nullptr;
}

vant_ioconfig_pin_cfg *find_pin(int32_t pin)
{
  return find_pin_in(g_ioconfig_pin_cfg, pin);
}

const vant_ioconfig_group *find_group(int32_t func, int32_t pin)
{
  // A group matches when its func equals func and its pin list contains pin. The first such group
  // in table order is returned.
  for (const auto &g : vant_ioconfig_groups) {
    if (g.func != func)
      continue;
    for (int32_t i = 0; i < g.pin_count; i++)
      if (g.pins[i] == pin)
        return &g;
  }
  return nullptr;
}

int group_index(const vant_ioconfig_group *g)
{
  // The group's position in the table is its bit in g_ioconfig_group_mask; for example, index 3 is
  // bit 0x8.
  return static_cast<int>(g - vant_ioconfig_groups);
}

void set_mask(uint32_t mask)
{
  g_ioconfig_group_mask = mask;
  VANT_LOG(VANT_LOG_INFO, "ioconfig data %d .\n", static_cast<int>(mask));
}

// Stores the changed pin table, then puts it and the group mask in effect. 0, or -1 when the
// store refuses it (nothing changed).
int store_pin_cfg(const pin_table &table, uint32_t mask)
{
  const vant_dm_write_item items[] = {{IOCONFIG_DATA_PIN_CFG_ID, table, sizeof(pin_table)}};
  // The live table and the mask change only inside the callback handed to the write.
  int rc = vant_dm_write_setting(&g_ioconfig_dm, items, 1, [&] {
    memcpy(g_ioconfig_pin_cfg, table, sizeof g_ioconfig_pin_cfg);
    set_mask(mask);
    return 0;
  });
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Write ioconfig data to database failed.\n");
    return -1;
  }
  return 0;
}

int answer_str(vant_act_ctx *ctx, uint32_t id, const std::string &text)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  return ctx->rsp ? vant_add_act_data_ele_str(ctx->rsp, 0, id, text.c_str()) : 1;
}

}  // namespace

int vant_ioconfig_act_set_ioconfig(vant_act_ctx *ctx)
{
  int32_t pin = 0;
  if (read_pin(ctx, &pin) != 0)
    return 3;
  // A func id of 0 means the name is unknown, and then no group is looked up.
  int32_t func = vant_ioconfig_func_id(vant_get_act_data_ele_str(ctx->req, E_IOCONFIG_PARAM_FUNC));
  const vant_ioconfig_group *g = func ? find_group(func, pin) : nullptr;
  if (!g)
    return 3;
  // Check the whole group before changing anything.
  for (int32_t i = 0; i < g->pin_count; i++) {
    const vant_ioconfig_pin_cfg *rec = find_pin(g->pins[i]);
    // A missing pin, or one already assigned (state 1), refuses the whole group.
    if (!rec || rec->state == 1)
      return 3;
  }
  pin_table table;
  // The changes go to a copy, so the live table stays as it is if the store refuses the write.
  memcpy(table, g_ioconfig_pin_cfg, sizeof table);
  for (int32_t i = 0; i < g->pin_count; i++) {
    // This lookup finds a record, because the check above ran on the same table contents.
    vant_ioconfig_pin_cfg *rec = find_pin_in(table, g->pins[i]);
    rec->func = g->func;
    rec->channel = static_cast<uint8_t>(g->instance);
    rec->state = 1;
  }
  // The group's bit is set on top of the current mask.
  return store_pin_cfg(table, g_ioconfig_group_mask | (1u << group_index(g)));
}

int vant_ioconfig_act_clear_ioconfig(vant_act_ctx *ctx)
{
  int32_t pin = 0;
  if (read_pin(ctx, &pin) != 0)
    return 3;
  // Only an assigned pin can be released, and its stored func picks the group.
  const vant_ioconfig_pin_cfg *named = find_pin(pin);
  if (!named || named->state != 1)
    return 3;
  const vant_ioconfig_group *g = find_group(named->func, pin);
  if (!g)
    return 3;
  for (int32_t i = 0; i < g->pin_count; i++)
    if (!find_pin(g->pins[i]))
      return 3;
  pin_table table;
  memcpy(table, g_ioconfig_pin_cfg, sizeof table);
  for (int32_t i = 0; i < g->pin_count; i++) {
    vant_ioconfig_pin_cfg *rec = find_pin_in(table, g->pins[i]);
    // Every pin of the group goes back to func 1, channel 0 and state 0.
    rec->func = 1;
    rec->channel = 0;
    rec->state = 0;
  }
  // The group's bit is cleared and the other bits stay.
  return store_pin_cfg(table, g_ioconfig_group_mask & ~(1u << group_index(g)));
}

int vant_ioconfig_act_get_ioconfig(vant_act_ctx *ctx)
{
  int32_t pin = 0;
  if (read_pin(ctx, &pin) != 0)
    return 3;
  const vant_ioconfig_pin_cfg *rec = find_pin(pin);
  const char *name = rec ? vant_ioconfig_func_name_of(rec->func) : nullptr;
  if (!name)
    return 3;
  // The three elements are the pin, its state and the function name. The first failing add's code
  // is returned.
  ctx->rsp = vant_build_act_rsp_msg(1, 3);
  if (!ctx->rsp)
    return 1;
  int rc = vant_add_act_data_ele_int32(ctx->rsp, 0, E_IOCONFIG_PARAM_PIN, pin);
  if (rc == 0)
    rc = vant_add_act_data_ele_int32(ctx->rsp, 0, E_IOCONFIG_PARAM_STATE, rec->state);
  if (rc == 0)
    rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_IOCONFIG_PARAM_FUNC, name);
  return rc;
}

int vant_ioconfig_act_get_pin_info(vant_act_ctx *ctx)
{
  int32_t pin = 0;
  if (read_pin(ctx, &pin) != 0)
    return 3;
  std::string text;
  // Function names from the pin's capability records are joined by commas. An unknown pin gives an
  // empty text.
  for (const auto &cap : vant_ioconfig_pin_caps) {
    if (cap.pin != pin)
      continue;
    for (int32_t i = 0; i < cap.count; i++) {
      if (i)
        text += ",";
      text += vant_ioconfig_func_name_of(cap.caps[i].func);
    }
  }
  // The text is cut to 127 characters.
  return answer_str(ctx, E_IOCONFIG_PARAM_PIN_INFO, text.substr(0, 127));
}

int vant_ioconfig_act_get_func_info(vant_act_ctx *ctx)
{
  int32_t func = ctx->req ? vant_ioconfig_func_id(vant_get_act_data_ele_str(ctx->req, E_IOCONFIG_PARAM_FUNC)) : 0;
  if (!func)
    return 3;
  std::string text;
  for (const auto &g : vant_ioconfig_groups) {
    if (g.func != func)
      continue;
    // Each group of the function gives one line of its name and pins, for example "name,3,4"
    // followed by LF.
    text += g.name;
    for (int32_t i = 0; i < g.pin_count; i++)
      text += "," + std::to_string(g.pins[i]);
    text += "\n";
  }
  // The text is cut to 255 characters.
  return answer_str(ctx, E_IOCONFIG_PARAM_FUNC_INFO, text.substr(0, 255));
}

int vant_ioconfig_act_get_all_pincfg(vant_act_ctx *ctx)
{
  std::string text;
  for (const auto &rec : g_ioconfig_pin_cfg) {
    const char *name = vant_ioconfig_func_name_of(rec.func);
    // Each record gives "pin,name,state"; the name is empty when unknown.
    text += std::to_string(rec.pin) + "," + (name ? name : "") + "," + std::to_string(rec.state) + "\n";
  }
  // The text is cut to 1023 characters.
  return answer_str(ctx, E_IOCONFIG_PARAM_ALL_PINCFG, text.substr(0, 1023));
}

int vant_ioconfig_mask_from_file(const char *path, uint32_t *mask)
{
  // Non-blocking and regular files only, so a FIFO or device named by a client never stalls the
  // module thread; the size bound keeps the parse small.
  int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "read json file fail: cannot open %s\n", path ? path : "");
    return -1;
  }
  struct stat st {};
  std::string body;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kJsonFileMax) {
    body.resize(static_cast<size_t>(st.st_size));
    // There is a single read. A short read keeps what arrived, and a failed read leaves the body
    // empty for the parser.
    ssize_t n = st.st_size ? read(fd, &body[0], body.size()) : 0;
    body.resize(n > 0 ? static_cast<size_t>(n) : 0);
  } else {
    close(fd);
    VANT_LOG(VANT_LOG_ERR, "read json file fail: %s is not a regular file of at most 64 KiB\n", path);
    return -1;
  }
  close(fd);
  json_object *root = json_tokener_parse(body.c_str());
  if (!root || !json_object_is_type(root, json_type_array)) {
    VANT_LOG(VANT_LOG_ERR, "read json file fail: %s\n", root ? "not an array" : "parse error");
    json_object_put(root);
    return -1;
  }
  uint32_t out = 0;
  size_t n = json_object_array_length(root);
  // Only the first 32 elements count, and element i sets bit i from its "status". For example,
  // [{"status":1},{},{"status":1}] gives 5.
  for (size_t i = 0; i < n && i < 32; i++) {
    json_object *status = nullptr;
    json_object *el = json_object_array_get_idx(root, i);
    if (el && json_object_object_get_ex(el, "status", &status))
      out |= static_cast<uint32_t>(json_object_get_int(status)) << i;
  }
  json_object_put(root);
  *mask = out;
  return 0;
}

int vant_ioconfig_act_set_all_info(vant_act_ctx *ctx)
{
  const char *path = ctx->req ? vant_get_act_data_ele_str(ctx->req, E_IOCONFIG_PARAM_FILE_PATH) : nullptr;
  uint32_t mask = 0;
  if (vant_ioconfig_mask_from_file(path, &mask) != 0)
    return -1;
  // The old mask is logged before set_mask logs the new one. The file's mask replaces the whole
  // mask and leaves the pin table and the store untouched.
  VANT_LOG(VANT_LOG_INFO, "ioconfig data %d .\n", static_cast<int>(g_ioconfig_group_mask));
  set_mask(mask);
  return 0;
}
