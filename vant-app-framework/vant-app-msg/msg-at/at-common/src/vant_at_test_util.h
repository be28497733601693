// Helpers of the AT engine's tests: parsing a line into its command context, reading an act's
// request, and giving an act a response.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_data_find.h"
#include "vant_tlv.h"

namespace at_test {

// A line's command context, freed with everything it holds.
struct Parsed {
  vant_at_parse_result res{};
  explicit Parsed(const char *line, uint32_t verbose = 1) : res(vant_at_parse_line(line, 0x55, verbose)) {}
  ~Parsed()
  {
    if (res.ctx) {
      free(res.ctx->cmd);
      vant_free_act_params(res.ctx);
    }
  }
  Parsed(const Parsed &) = delete;
  Parsed &operator=(const Parsed &) = delete;
  vant_module_act_data *ctx() const { return res.ctx; }
};

// The decoded request of act k (an object), or none.
struct Request {
  vant_data_object *obj = nullptr;
  Request(const vant_module_act_data *ctx, int k)
  {
    int32_t kind = 0;
    if (ctx && k < ctx->total && ctx->acts[k].req_len > 0)
      obj = static_cast<vant_data_object *>(
          vant_deserialize_tlv_data(ctx->acts[k].req, ctx->acts[k].req_len, &kind));
  }
  ~Request()
  {
    if (obj)
      vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  }
  Request(const Request &) = delete;
  Request &operator=(const Request &) = delete;
  int count() const { return vant_data_get_ele_items_num(VANT_DATA_KIND_OBJECT, obj); }
};

// One response element.
struct Ele {
  uint32_t id;
  bool is_string;
  int32_t number;
  std::string text;
};
inline Ele num(uint32_t id, int32_t v) { return {id, false, v, ""}; }
inline Ele str(uint32_t id, const char *s) { return {id, true, 0, s}; }

inline vant_data_object *make_object(const std::vector<Ele> &row)
{
  vant_data_object *obj = vant_new_data_object(static_cast<int32_t>(row.size()), nullptr);
  for (const Ele &e : row) {
    if (e.is_string)
      vant_data_object_add_item_str(obj, e.id, e.text.c_str());
    else
      vant_data_object_add_item_int32(obj, e.id, e.number);
  }
  return obj;
}

// Gives act k the response made of these rows: one object, or an array of objects.
inline void respond(vant_module_act_data *ctx, int k, const std::vector<std::vector<Ele>> &rows)
{
  vant_tlv_buf buf{};
  if (rows.size() == 1) {
    vant_data_object *obj = make_object(rows[0]);
    buf = vant_serialize_data_object(obj);
    vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  } else {
    vant_data_array *arr = new_vant_data_array(VANT_DATA_KIND_OBJECT, static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); i++)
      vant_data_array_set_item(arr, static_cast<int32_t>(i), make_object(rows[i]));
    buf = vant_serialize_data_array(arr);
    vant_data_destroy(VANT_DATA_KIND_ARRAY, arr);
  }
  ASSERT_NE(nullptr, buf.buf);
  free(ctx->acts[k].rsp);
  ctx->acts[k].rsp = buf.buf;
  ctx->acts[k].rsp_len = buf.len;
}

// The answer text of a formatted context (NUL bytes kept).
inline std::string text_of(const vant_at_rsp &rsp)
{
  std::string s;
  for (int32_t i = 0; i < rsp.count; i++)
    s.append(rsp.chunks[i], rsp.lengths[i]);
  return s;
}

}  // namespace at_test
