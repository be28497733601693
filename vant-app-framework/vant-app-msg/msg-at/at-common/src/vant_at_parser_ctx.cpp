// The command context: one request data object per act, made from the parameters.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vant_abort.h"
#include "vant_act_registry.h"
#include "vant_at_info_internal.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"
#include "vant_tlv.h"

namespace {

constexpr uint32_t kMaskRest = 0x80000000u;  // every parameter after the first selected one

vant_data_ele *new_ele(uint32_t id, int32_t type, void *value)
{
  auto *e = static_cast<vant_data_ele *>(malloc(sizeof(vant_data_ele)));
  VANT_CHECK_ALLOC(e);
  *e = {id, type, value};
  return e;
}

// Starts from a zeroed element so vant_data_ele_clone fills a fresh one. The copy is destroyed
// with the data object it joins, which leaves the caller's parameters untouched.
vant_data_ele *copy_ele(const vant_data_ele &src)
{
  vant_data_ele *e = new_ele(0, 0, nullptr);
  vant_data_ele_clone(e, &src);
  return e;
}

// Indices of the parameters a mask picks: bit i picks parameter i for i below 31, and kMaskRest
// picks every parameter after the first one already picked. Example: mask 0x80000002 with 4
// parameters gives {1, 2, 3}. kMaskRest alone picks nothing, and a parameter at index 31 or above
// can only be picked through it.
std::vector<int32_t> select_params(uint32_t mask, int32_t param_count)
{
  std::vector<int32_t> sel;
  for (int32_t i = 0; i < param_count; i++)
    if ((i < 31 && (mask & (1u << i))) || ((mask & kMaskRest) && !sel.empty()))
      sel.push_back(i);
  return sel;
}

// The request value of a compare-table entry's mapped word for an element of that type.
void *mapped_value(int32_t type, const void *mapped)
{
  // For integer element types the mapped pointer itself carries the value, narrowed to the
  // element's width and stored in a new allocation; any other type clones what the pointer points
  // to.
  intptr_t word = reinterpret_cast<intptr_t>(mapped);
  void *v = nullptr;
  switch (type) {
    case VANT_DATA_INT8:
      v = malloc(sizeof(int8_t));
      VANT_CHECK_ALLOC(v);
      *static_cast<int8_t *>(v) = static_cast<int8_t>(word);
      return v;
    case VANT_DATA_INT16:
      v = malloc(sizeof(int16_t));
      VANT_CHECK_ALLOC(v);
      *static_cast<int16_t *>(v) = static_cast<int16_t>(word);
      return v;
    case VANT_DATA_INT32:
      v = malloc(sizeof(int32_t));
      VANT_CHECK_ALLOC(v);
      *static_cast<int32_t *>(v) = static_cast<int32_t>(word);
      return v;
    default:
      return vant_data_value_clone(type, mapped);
  }
}

// The value of one request element, or none. *rc becomes 306 when an input builder fails.
void *element_value(const vant_at_cmd *cmd, const vant_at_cmd_reg *reg, const vant_at_param *params,
                    uint32_t m_id, const vant_at_input_entry &in, int32_t ele_type, int32_t *rc)
{
  // The selected parameters are copied, in selection order, into one object that is handed to the
  // input builder; with nothing selected the builder gets a null object.
  std::vector<int32_t> sel = select_params(in.input_mask, cmd->param_count);
  vant_data_object *obj = nullptr;
  if (!sel.empty()) {
    obj = vant_new_data_object(static_cast<int32_t>(sel.size()), nullptr);
    VANT_CHECK_ALLOC(obj);
    for (size_t k = 0; k < sel.size(); k++) {
      VANT_LOG(VANT_LOG_DEBUG, "param idx: %d, cmd index: %d, type=%d\n", static_cast<int>(k),
               static_cast<int>(sel[k]), static_cast<int>(params[sel[k]].type));
      vant_data_ele *copy = copy_ele(params[sel[k]]);
      if (vant_data_object_set_item(obj, static_cast<int32_t>(k), VANT_DATA_KIND_ELE, copy) != 0) {
        VANT_LOG(VANT_LOG_ERR, "vant_data_object_set_item error\n");
        vant_data_destroy(VANT_DATA_KIND_ELE, copy);
      }
    }
  }

  void *value = nullptr;
  bool decided = false;
  const vant_at_param_build_row *build =
      vant_at_find_param_build_locked(VANT_AT_DIR_INPUT, m_id, in.element_id);
  // Builder status 2 declines: its value is released and the parameters are used as if no builder
  // existed. Status 1 fails the whole command. Any other status, 0 included, makes the returned
  // pointer the value, and a null pointer means the element is left out.
  if (build && build->fn) {
    int32_t status = 0;
    void *v = build->fn(obj, static_cast<int32_t>(in.element_id), reg->key, &status);
    if (status == 2) {
      vant_at_release_value(ele_type, v);  // declined: made as without a builder
    } else if (status == 1) {
      vant_at_release_value(ele_type, v);
      *rc = VANT_AT_ERR_INPUT_BUILD;
      decided = true;
    } else {
      value = v;
      decided = true;
    }
  }
  // Without a builder's decision, a value can only come from exactly one selected parameter. The
  // first equal compare-table entry gives its mapped word; with no table, a parameter of the
  // element's own type is cloned. No equal entry, a type mismatch, several parameters or none all
  // yield null.
  if (!decided && sel.size() == 1) {
    const vant_at_param &p = params[sel[0]];
    const vant_at_param_cmp_row *cmp =
        vant_at_find_param_cmp_locked(VANT_AT_DIR_INPUT, m_id, in.element_id);
    if (cmp && cmp->entries && cmp->count > 0) {
      int32_t e = 0;
      while (e < cmp->count && vant_param_val_obj_compare(&p, &cmp->entries[e]) != 0)
        e++;
      if (e < cmp->count)
        value = mapped_value(ele_type, cmp->entries[e].mapped);
      else
        VANT_LOG(VANT_LOG_ERR, "not find cmp_table: Module ID: %d, param ID: %d,%d,%d,%d\n",
                 static_cast<int>(m_id), static_cast<int>(in.element_id), static_cast<int>(sel[0]),
                 static_cast<int>(p.type), static_cast<int>(ele_type));
    } else if (p.type == ele_type) {
      value = vant_data_value_clone(ele_type, p.value);
    } else {
      VANT_LOG(VANT_LOG_ERR, "err need register parameter build callback func:Module ID: %d, param ID: %d,%d,%d\n",
               static_cast<int>(m_id), static_cast<int>(in.element_id), static_cast<int>(p.type),
               static_cast<int>(ele_type));
    }
  } else if (!decided && sel.size() > 1) {
    VANT_LOG(VANT_LOG_ERR, "err need register parameter build callback func:Module ID: %d, param ID: %d,%d,%d\n",
             static_cast<int>(m_id), static_cast<int>(in.element_id), static_cast<int>(sel.size()),
             static_cast<int>(ele_type));
  }
  // Destroying the object also releases the parameter copies, on every path.
  if (obj)
    vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  return value;
}

// Serializes the act's elements into its request. 0, or -1 when they cannot be encoded.
int32_t build_request(vant_act_req *act, std::vector<vant_data_ele *> &elements, bool secret)
{
  // An act without elements keeps a null request and still counts as built.
  if (elements.empty())
    return 0;
  vant_data_object *obj = vant_new_data_object(static_cast<int32_t>(elements.size()), nullptr);
  // The elements are destroyed here, since the caller's vector is their only owner.
  if (!obj) {
    VANT_LOG(VANT_LOG_ERR, "new data object error\n");
    for (vant_data_ele *e : elements)
      vant_data_destroy(VANT_DATA_KIND_ELE, e);
    elements.clear();
    return -1;
  }
  for (size_t k = 0; k < elements.size(); k++) {
    vant_data_ele *e = elements[k];
    // Values of secret commands are never turned into text; the log shows *** instead.
    if (vant_log_enabled(VANT_LOG_DEBUG)) {
      char *text = secret ? nullptr : vant_data_value_to_string(e->type, e->value);
      VANT_LOG(VANT_LOG_DEBUG, "add item:index %d, id 0x%x type %d value:%s\n", static_cast<int>(k),
               e->id, static_cast<int>(e->type), text ? text : "***");
      free(text);
    }
    // On success the object owns the element; a failed one is destroyed so it is not leaked.
    if (vant_data_object_set_item(obj, static_cast<int32_t>(k), VANT_DATA_KIND_ELE, e) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_data_object_set_item error\n");
      vant_data_destroy(VANT_DATA_KIND_ELE, e);
    }
  }
  // Cleared because every element now belongs to the object or is gone, and destroying the object
  // below releases them.
  elements.clear();
  vant_tlv_buf buf = vant_serialize_data_object(obj);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  if (!buf.buf)
    return -1;  // the parameters would be lost
  act->req = buf.buf;
  act->req_len = buf.len;
  return 0;
}

}  // namespace

int32_t vant_at_construct_act_data(const vant_at_cmd *cmd, const vant_at_cmd_reg *reg,
                                   const vant_at_param *params, vant_module_act_data **out)
{
  VANT_LOG(VANT_LOG_DEBUG, "enter vant_construct_module_act_data.\n");
  auto *ctx = static_cast<vant_module_act_data *>(calloc(1, sizeof(vant_module_act_data)));
  VANT_CHECK_ALLOC(ctx);
  pthread_mutex_init(&ctx->mutex, nullptr);
  // -1 means no CME code is set, so the error answer falls back on mapping the result.
  ctx->cme_code = -1;
  ctx->total = reg->act_count;
  VANT_LOG(VANT_LOG_DEBUG, "Total act count is: %d\n", static_cast<int>(ctx->total));
  // With no acts, acts stays null, the loop is skipped and the empty context is returned as
  // success.
  if (ctx->total > 0) {
    ctx->acts = static_cast<vant_act_req *>(calloc(ctx->total, sizeof(vant_act_req)));
    VANT_CHECK_ALLOC(ctx->acts);
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "empty act_info_q:%s,%p,%p\n", cmd->name,
             static_cast<const void *>(reg), static_cast<const void *>(reg->acts));
  }
  const bool secret = vant_at_is_secret(reg->key);

  int32_t rc = 0;
  int32_t processed = 0;
  // Acts are built in registry order, and the loop stops at the first failure.
  for (int32_t k = 0; k < ctx->total && rc == 0; k++) {
    const vant_at_act_node &node = reg->acts[k];
    const vant_data_ele_info_row *info = vant_module_param_info_get(node.m_id);
    if (!info || !info->table) {
      VANT_LOG(VANT_LOG_ERR, "not find module param info:Module ID: %d\n", static_cast<int>(node.m_id));
      rc = -1;
      break;
    }
    VANT_LOG(VANT_LOG_DEBUG, "Module ID: %d, ACT ID: %d\n", static_cast<int>(node.m_id),
             static_cast<int>(node.act_id));
    ctx->acts[k].m_id = node.m_id;
    ctx->acts[k].act_id = node.act_id;
    std::vector<vant_data_ele *> elements;
    for (int32_t i = 0; i < node.input_count && rc == 0; i++) {
      const vant_at_input_entry &in = node.inputs[i];
      // The low 16 bits of an element id index the module's element table: 0x170001 gives entry 1
      // and its type. Ids beyond the table are skipped without error.
      int32_t idx = static_cast<int32_t>(in.element_id & 0xffff);
      if (idx >= info->count)
        continue;
      int32_t ele_type = static_cast<int32_t>(info->table[idx].type);
      void *value = element_value(cmd, reg, params, node.m_id, in, ele_type, &rc);
      if (rc != 0)
        break;
      // An element with no value is left out of the request rather than failing the act.
      if (!value) {
        VANT_LOG(VANT_LOG_DEBUG, "can not construct item:index %d, id 0x%x type %d\n",
                 static_cast<int>(i), in.element_id, static_cast<int>(ele_type));
        continue;
      }
      elements.push_back(new_ele(in.element_id, ele_type, value));
    }
    // Only this act's collected elements need freeing here; earlier acts' requests go with the
    // context below.
    if (rc != 0) {
      for (vant_data_ele *e : elements)
        vant_data_destroy(VANT_DATA_KIND_ELE, e);
      break;
    }
    // Counted before serializing, so an act whose request fails to encode still counts in the log
    // of processed acts.
    processed++;
    rc = build_request(&ctx->acts[k], elements, secret);
  }
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "build act data failed, %d.\n", static_cast<int>(rc));
    if (processed < ctx->total)
      VANT_LOG(VANT_LOG_ERR, "Actual act count is: %d,%d\n", static_cast<int>(processed),
               static_cast<int>(ctx->total));
    // Any failure discards the whole context, so the caller gets nullptr and the error code.
    vant_free_act_params(ctx);
    *out = nullptr;
    return rc;
  }
  *out = ctx;
  return 0;
}
