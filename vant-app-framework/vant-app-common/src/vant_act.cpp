/*
 * Builds and reads the messages act handlers exchange with the framework. A decoded request pairs
 * a kind with a data object or array handle, and the getters pass both to the id lookups. A
 * response holds one data object when count is 1 and an array of count objects otherwise, and the
 * adders, the encoder and the free function all choose by count. The rest checks and strips quotes
 * and finds or releases act entries.
 */
#include "vant_act.h"

#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_tlv.h"

namespace {

enum { KIND_OBJECT = 1, KIND_ARRAY = 2 };

// The object an adder writes to, or the adder's error code.
vant_data_object *target_object(vant_act_rsp_msg *msg, int32_t index, int *rc)
{
  // Index must lie in [0, count), so a single-object message accepts only index 0; a bad argument
  // gives 3.
  if (!msg || !msg->handle || index < 0 || index >= msg->count) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    *rc = 3;
    return nullptr;
  }
  if (msg->count == 1)
    return static_cast<vant_data_object *>(msg->handle);
  // An array slot left empty at build time yields no object and the code -1.
  auto *obj = static_cast<vant_data_object *>(
      vant_data_array_get_item(static_cast<vant_data_array *>(msg->handle), index));
  if (!obj) {
    VANT_LOG(VANT_LOG_DEBUG, "no data object\n");
    *rc = -1;
  }
  return obj;
}

bool has_request(const vant_act_data *req)
{
  return req && req->handle;
}

}  // namespace

vant_act_rsp_msg *vant_build_act_rsp_msg(int32_t count, int32_t capacity)
{
  // Both must be positive: capacity is the slot count of each object, and encoding later needs
  // every slot filled.
  if (count <= 0 || capacity <= 0)
    return nullptr;
  auto *msg = static_cast<vant_act_rsp_msg *>(calloc(1, sizeof(vant_act_rsp_msg)));
  VANT_CHECK_ALLOC(msg);
  msg->count = count;
  if (count == 1) {
    msg->handle = vant_new_data_object(capacity, nullptr);
    if (!msg->handle) {
      free(msg);
      return nullptr;
    }
    return msg;
  }
  // For count above 1, each object goes into an array of object kind; count 3 with capacity 5
  // gives three objects of five slots each.
  vant_data_array *arr = new_vant_data_array(KIND_OBJECT, count);
  if (!arr) {
    free(msg);
    return nullptr;
  }
  for (int32_t i = 0; i < count; i++) {
    vant_data_object *obj = vant_new_data_object(capacity, nullptr);
    int rc = obj ? vant_data_array_set_item(arr, i, obj) : -1;
    // A failed slot is logged and left empty while the loop goes on, so the message is still
    // returned and adders aimed at that index get -1.
    if (rc != 0) {
      VANT_LOG(VANT_LOG_DEBUG, "set_item  error:%d \n", rc);
      vant_data_destroy(KIND_OBJECT, obj);
    }
  }
  msg->handle = arr;
  return msg;
}

int vant_add_act_data_ele_int32(vant_act_rsp_msg *msg, int32_t index, uint32_t id, int32_t value)
{
  // rc is read only when target_object returned none, and on that path target_object always set
  // it.
  int rc = 0;
  vant_data_object *obj = target_object(msg, index, &rc);
  return obj ? vant_data_object_add_item_int32(obj, id, value) : rc;
}

int vant_add_act_data_ele_double(vant_act_rsp_msg *msg, int32_t index, uint32_t id, double value)
{
  int rc = 0;
  vant_data_object *obj = target_object(msg, index, &rc);
  return obj ? vant_data_object_add_item_double(obj, id, value) : rc;
}

int vant_add_act_data_ele_str(vant_act_rsp_msg *msg, int32_t index, uint32_t id, const char *text)
{
  int rc = 0;
  vant_data_object *obj = target_object(msg, index, &rc);
  return obj ? vant_data_object_add_item_str(obj, id, text) : rc;
}

int vant_add_act_data_ele_str_array(vant_act_rsp_msg *msg, int32_t index, uint32_t id,
                                    const char *const *texts, int32_t count)
{
  int rc = 0;
  vant_data_object *obj = target_object(msg, index, &rc);
  return obj ? vant_data_object_add_item_str_array(obj, id, texts, count) : rc;
}

int vant_add_act_data_ele_int32_array(vant_act_rsp_msg *msg, int32_t index, uint32_t id,
                                      const int32_t *values, int32_t count)
{
  int rc = 0;
  vant_data_object *obj = target_object(msg, index, &rc);
  return obj ? vant_data_object_add_item_int32_array(obj, id, values, count) : rc;
}

int vant_get_act_data_ele_num(const vant_act_data *req)
{
  if (!has_request(req))
    return 0;
  return vant_data_get_ele_items_num(req->kind, req->handle);
}

int vant_get_act_data_ele_int32(const vant_act_data *req, uint32_t id, int32_t *out)
{
  // 3 is the same bad-argument code the adders use; the target is not written then.
  if (!has_request(req) || !out)
    return 3;
  return vant_data_get_item_int32_byid(req->kind, req->handle, id, out);
}

int vant_get_act_data_ele_double(const vant_act_data *req, uint32_t id, double *out)
{
  if (!has_request(req) || !out)
    return 3;
  return vant_data_get_item_double_byid(req->kind, req->handle, id, out);
}

const char *vant_get_act_data_ele_str(const vant_act_data *req, uint32_t id)
{
  if (!has_request(req))
    return nullptr;
  return vant_data_get_item_str_byid(req->kind, req->handle, id);
}

vant_data_str_array *vant_get_act_data_ele_str_array(const vant_act_data *req, uint32_t id)
{
  if (!has_request(req))
    return nullptr;
  return vant_data_get_item_str_array_byid(req->kind, req->handle, id);
}

vant_data_int32_array *vant_get_act_data_ele_int32_array(const vant_act_data *req, uint32_t id)
{
  if (!has_request(req))
    return nullptr;
  return vant_data_get_item_int32_array_byid(req->kind, req->handle, id);
}

int vant_check_quoted_string(const char *text)
{
  size_t n = text ? strlen(text) : 0;
  // Only the two ends are checked, so inner quotes pass: "a"b" is accepted.
  if (n < 2 || text[0] != '"' || text[n - 1] != '"') {
    VANT_LOG(VANT_LOG_DEBUG, "invalid quoted string \n");
    return 3;
  }
  return 0;
}

char *vant_dup_unquoted_string(const char *text)
{
  if (vant_check_quoted_string(text) != 0)
    return nullptr;
  // The copy drops both quotes: the 5-character "abc" gives 3 characters plus a NUL, and "" gives
  // an empty string.
  size_t n = strlen(text) - 2;
  auto *out = static_cast<char *>(malloc(n + 1));
  VANT_CHECK_ALLOC(out);
  memcpy(out, text + 1, n);
  out[n] = '\0';
  return out;
}

vant_act_data *vant_act_req_decode(const uint8_t *buf, uint32_t len)
{
  int32_t kind = 0;
  // The deserializer reports whether the buffer held an object or an array; when decoding fails,
  // nothing is allocated.
  void *handle = vant_deserialize_tlv_data(buf, len, &kind);
  if (!handle)
    return nullptr;
  auto *req = static_cast<vant_act_data *>(calloc(1, sizeof(vant_act_data)));
  VANT_CHECK_ALLOC(req);
  req->kind = kind;
  req->handle = handle;
  return req;
}

vant_tlv_buf vant_act_rsp_encode(const vant_act_rsp_msg *msg)
{
  // count picks the encoder: one object for count 1, the whole array otherwise.
  if (!msg || msg->count < 1 || !msg->handle)
    return {nullptr, 0};
  if (msg->count == 1)
    return vant_serialize_data_object(static_cast<const vant_data_object *>(msg->handle));
  return vant_serialize_data_array(static_cast<const vant_data_array *>(msg->handle));
}

void vant_free_act_req_data(vant_act_data *req)
{
  if (!req)
    return;
  vant_data_destroy(req->kind, req->handle);
  free(req);
}

void vant_free_act_rsp_msg(vant_act_rsp_msg *msg)
{
  if (!msg)
    return;
  // The kind to destroy follows count as vant_build_act_rsp_msg set it; a count below 1 frees only
  // the struct.
  if (msg->count == 1)
    vant_data_destroy(KIND_OBJECT, msg->handle);
  else if (msg->count > 1)
    vant_data_destroy(KIND_ARRAY, msg->handle);
  free(msg);
}

vant_act_req *vant_find_act_req(vant_act_req *reqs, int32_t count, uint32_t m_id, uint32_t act_id)
{
  if (!reqs)
    return nullptr;
  // Linear scan that returns the first entry matching both ids; count bounds the search, so
  // entries past it are never seen.
  for (int32_t i = 0; i < count; i++) {
    if (reqs[i].m_id == m_id && reqs[i].act_id == act_id)
      return &reqs[i];
  }
  return nullptr;
}

int vant_free_act_req_buffers(vant_act_req *req)
{
  VANT_CHECK_ALLOC(req);
  // Pointers are cleared after freeing, so a second call frees nothing more.
  free(req->req);
  req->req = nullptr;
  free(req->rsp);
  req->rsp = nullptr;
  return 0;
}

void vant_free_act_params(vant_module_act_data *ctx)
{
  VANT_CHECK_ALLOC(ctx);
  // Each act's buffers go first, then the mutex, the array and the context; the mutex must not be
  // locked when this runs.
  for (int32_t i = 0; i < ctx->total; i++) {
    VANT_CHECK_ALLOC(ctx->acts);
    vant_free_act_req_buffers(&ctx->acts[i]);
  }
  pthread_mutex_destroy(&ctx->mutex);
  free(ctx->acts);
  free(ctx);
}
