/*
 * Tests the act message helpers and registries through their public functions. The cases cover
 * response shapes and adders, a TLV round trip read back with the getters, and encoding and
 * decoding failures. They also cover quoted-string handling, the two registries, and finding and
 * releasing an AT command context. Table-driven cases label each failure with their inputs.
 */
#include "vant_act.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_act_registry.h"
#include "vant_data_find.h"
#include "vant_spine_test_util.h"
#include "vant_test_log.h"
#include "vant_tlv.h"

namespace {

// Makes the same choice of object as the adders, without the argument checks; callers pass valid
// indexes.
vant_data_object *object_at(vant_act_rsp_msg *msg, int32_t i)
{
  if (msg->count == 1)
    return static_cast<vant_data_object *>(msg->handle);
  return static_cast<vant_data_object *>(
      vant_data_array_get_item(static_cast<vant_data_array *>(msg->handle), i));
}

TEST(ActRsp, ShapesOfTheResponseMessage)
{
  struct Case {
    int32_t count;
    int32_t capacity;
    bool made;
  } cases[] = {{1, 3, true}, {3, 2, true}, {0, 3, false}, {1, 0, false}, {-1, 2, false}};
  for (const Case &c : cases) {
    vant_act_rsp_msg *msg = vant_build_act_rsp_msg(c.count, c.capacity);
    ASSERT_EQ(msg != nullptr, c.made) << c.count << "," << c.capacity;
    if (!msg)
      continue;
    EXPECT_EQ(msg->count, c.count);
    for (int32_t i = 0; i < c.count; i++) {
      vant_data_object *obj = object_at(msg, i);
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(obj->capacity, c.capacity);
    }
    if (c.count > 1) {
      EXPECT_EQ(static_cast<vant_data_array *>(msg->handle)->kind, VANT_DATA_KIND_OBJECT);
    }
    vant_free_act_rsp_msg(msg);
  }
}

TEST(ActRsp, AddersPickTheObjectByIndex)
{
  vant_act_rsp_msg *one = vant_build_act_rsp_msg(1, 1);
  {
    vant_test_log log;
    // Index 1 is out of range for a one-object message, and the rejection is logged.
    EXPECT_EQ(vant_add_act_data_ele_int32(one, 1, 0x10001, 5), 3);
    EXPECT_TRUE(log.has("invalid paramter "));
  }
  EXPECT_EQ(vant_add_act_data_ele_int32(one, -1, 0x10001, 5), 3);
  EXPECT_EQ(vant_add_act_data_ele_int32(nullptr, 0, 0x10001, 5), 3);
  EXPECT_EQ(vant_add_act_data_ele_int32(one, 0, 0x10001, 5), 0);
  // The first add uses up capacity 1, so a second element is refused with -1.
  EXPECT_EQ(vant_add_act_data_ele_int32(one, 0, 0x10002, 6), -1);  // full
  vant_free_act_rsp_msg(one);

  vant_act_rsp_msg *three = vant_build_act_rsp_msg(3, 5);
  const char *texts[] = {"a", "b"};
  const int32_t values[] = {1, -2, 3};
  // Only the third object is filled, one element per adder type; objects 0 and 1 keep their first
  // slot empty.
  EXPECT_EQ(vant_add_act_data_ele_int32(three, 2, 0x10001, 7), 0);
  EXPECT_EQ(vant_add_act_data_ele_double(three, 2, 0x10002, 2.5), 0);
  EXPECT_EQ(vant_add_act_data_ele_str(three, 2, 0x10003, "txt"), 0);
  EXPECT_EQ(vant_add_act_data_ele_str_array(three, 2, 0x10004, texts, 2), 0);
  EXPECT_EQ(vant_add_act_data_ele_int32_array(three, 2, 0x10005, values, 3), 0);
  EXPECT_EQ(object_at(three, 0)->items[0], nullptr);
  EXPECT_EQ(object_at(three, 1)->items[0], nullptr);

  // What the third object holds comes back through the getters after a TLV round trip.
  vant_tlv_buf tlv = vant_serialize_data_object(object_at(three, 2));
  ASSERT_NE(tlv.buf, nullptr);
  vant_act_data *req = vant_act_req_decode(tlv.buf, tlv.len);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->kind, VANT_DATA_KIND_OBJECT);
  // Five elements fill five slots, so the object encodes and the count reads back as 5.
  EXPECT_EQ(vant_get_act_data_ele_num(req), 5);
  int32_t i32 = 0;
  EXPECT_EQ(vant_get_act_data_ele_int32(req, 0x10001, &i32), 0);
  EXPECT_EQ(i32, 7);
  double d = 0;
  EXPECT_EQ(vant_get_act_data_ele_double(req, 0x10002, &d), 0);
  EXPECT_EQ(d, 2.5);
  EXPECT_STREQ(vant_get_act_data_ele_str(req, 0x10003), "txt");
  vant_data_str_array *sa = vant_get_act_data_ele_str_array(req, 0x10004);
  ASSERT_NE(sa, nullptr);
  ASSERT_EQ(sa->count, 2);
  EXPECT_STREQ(sa->strs[1], "b");
  vant_data_int32_array *ia = vant_get_act_data_ele_int32_array(req, 0x10005);
  ASSERT_NE(ia, nullptr);
  ASSERT_EQ(ia->count, 3);
  EXPECT_EQ(ia->values[1], -2);

  // Absent ids and absent requests answer "absent" and leave the target alone.
  i32 = 99;
  // A failing lookup leaves the output value untouched, which seeding it with 99 checks.
  EXPECT_NE(vant_get_act_data_ele_int32(req, 0x10009, &i32), 0);
  EXPECT_EQ(i32, 99);
  // Element 0x10001 holds an int32, so asking for it as text finds nothing.
  EXPECT_EQ(vant_get_act_data_ele_str(req, 0x10001), nullptr);  // wrong type
  EXPECT_EQ(vant_get_act_data_ele_int32(nullptr, 0x10001, &i32), 3);
  EXPECT_EQ(vant_get_act_data_ele_int32(req, 0x10001, nullptr), 3);
  EXPECT_EQ(vant_get_act_data_ele_double(nullptr, 0x10002, &d), 3);
  EXPECT_EQ(vant_get_act_data_ele_num(nullptr), 0);
  EXPECT_EQ(vant_get_act_data_ele_str(nullptr, 0x10003), nullptr);
  EXPECT_EQ(vant_get_act_data_ele_str_array(nullptr, 0x10004), nullptr);
  EXPECT_EQ(vant_get_act_data_ele_int32_array(nullptr, 0x10005), nullptr);

  vant_free_act_req_data(req);
  free(tlv.buf);
  vant_free_act_rsp_msg(three);
}

TEST(ActRsp, EncodingNeedsEverySlotFilled)
{
  vant_act_rsp_msg *msg = vant_build_act_rsp_msg(1, 2);
  // Only one of two slots is filled, so encoding gives no buffer and length 0.
  vant_add_act_data_ele_int32(msg, 0, 0x10001, 1);
  vant_tlv_buf out = vant_act_rsp_encode(msg);
  EXPECT_EQ(out.buf, nullptr);
  EXPECT_EQ(out.len, 0u);
  vant_free_act_rsp_msg(msg);
  out = vant_act_rsp_encode(nullptr);
  EXPECT_EQ(out.buf, nullptr);

  EXPECT_EQ(vant_act_req_decode(nullptr, 0), nullptr);
  // The TLV decoder must reject these bytes, giving no request.
  const uint8_t junk[] = {0, 0, 0, 0, 1};
  EXPECT_EQ(vant_act_req_decode(junk, sizeof junk), nullptr);
}

TEST(ActStrings, QuotedParameters)
{
  // Only the first and last characters matter, so "a"b" unquotes to a"b. A lone quote, a missing
  // end, empty text and none all give 3 and no copy.
  struct Case {
    const char *text;
    int check;
    const char *unquoted;  // none: not quoted
  } cases[] = {
      {"\"\"", 0, ""},     {"\"abc\"", 0, "abc"}, {"\"a\"b\"", 0, "a\"b"},
      {"\"", 3, nullptr},  {"abc", 3, nullptr},   {"\"abc", 3, nullptr},
      {"", 3, nullptr},    {nullptr, 3, nullptr},
  };
  for (const Case &c : cases) {
    const char *label = c.text ? c.text : "(none)";
    EXPECT_EQ(vant_check_quoted_string(c.text), c.check) << label;
    char *dup = vant_dup_unquoted_string(c.text);
    if (c.unquoted) {
      ASSERT_NE(dup, nullptr) << label;
      EXPECT_STREQ(dup, c.unquoted);
    } else {
      EXPECT_EQ(dup, nullptr) << label;
    }
    // Freeing none is harmless, so failed cases need no branch.
    free(dup);
  }
}

TEST(ActRegistry, DataElementTablesMustBeIndexedByRow)
{
  static const vant_data_ele_info good[] = {{0x1b0000, 2, 0}, {0x1b0001, 4, 0}, {0x1b0002, 5, 0}};
  // The third row carries module 9 and index 3 at position 2, so its low bits fail; (9<<16)|3 is
  // 589827 in the log.
  static const vant_data_ele_info bad[] = {
      {0x1b0000, 2, 0}, {0x1b0001, 4, 0}, {(9u << 16) | 3, 6, 0}};
  ASSERT_EQ(vant_module_data_ele_info_register(27, good, 3), 0);
  {
    vant_test_log log;
    EXPECT_EQ(vant_module_data_ele_info_register(27, bad, 3), 3);
    EXPECT_TRUE(log.has("Module ele id err:module_id=27,index=2,id=589827,type=6 "));
    EXPECT_TRUE(log.has("Module ele id reg err:module_id=27"));
  }
  // The failed registration left the earlier good table in place.
  const vant_data_ele_info_row *row = vant_module_param_info_get(27);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->m_id, 27u);
  EXPECT_EQ(row->table, good);
  EXPECT_EQ(row->count, 3);
  // The low 16 bits of an id index its row: 0x1b0001 reads row 1.
  EXPECT_EQ(row->table[0x1b0001 & 0xFFFF].type, 4u);

  EXPECT_EQ(vant_module_data_ele_info_register(31, good, 3), 100);
  EXPECT_EQ(vant_module_data_ele_info_register(27, nullptr, 3), 3);
  EXPECT_EQ(vant_module_param_info_get(31), nullptr);
  // Module 23 is never registered here, so its row stays all zero.
  const vant_data_ele_info_row *empty = vant_module_param_info_get(23);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->table, nullptr);
  EXPECT_EQ(empty->count, 0);
}

TEST(ActRegistry, ActInformationByModuleAndActId)
{
  static const vant_act_info_row rows[] = {{0x90001, {1, 2, 3, 4}}, {0x90002, {5, 6, 7, 8}}};
  EXPECT_EQ(vant_module_reg_act_info(9, rows, 2), 0);
  EXPECT_EQ(vant_module_get_act_info(9, 0x90002), &rows[1]);
  EXPECT_EQ(vant_module_get_act_info(9, 0x90001), &rows[0]);
  vant_test_log log;
  // Module 4 has no such act; the log shows the key built for the lookup, with 0x90001 written as
  // 589825.
  EXPECT_EQ(vant_module_get_act_info(4, 0x90001), nullptr);
  EXPECT_TRUE(log.has("symLookup failed: M4A589825"));
}

TEST(ActContext, FindAndReleaseTheCommandContext)
{
  auto *ctx = static_cast<vant_module_act_data *>(calloc(1, sizeof(vant_module_act_data)));
  pthread_mutex_init(&ctx->mutex, nullptr);
  ctx->total = 3;
  ctx->cme_code = -1;
  ctx->acts = static_cast<vant_act_req *>(calloc(3, sizeof(vant_act_req)));
  for (uint32_t i = 0; i < 3; i++) {
    ctx->acts[i].m_id = 9;
    ctx->acts[i].act_id = 0x90000 + i;
    ctx->acts[i].req = static_cast<uint8_t *>(malloc(8));
    // Act 1 gets no response buffer, so release must cope with a missing buffer.
    if (i != 1)
      ctx->acts[i].rsp = static_cast<uint8_t *>(malloc(8));
  }
  EXPECT_EQ(vant_find_act_req(ctx->acts, 3, 9, 0x90002), &ctx->acts[2]);
  EXPECT_EQ(vant_find_act_req(ctx->acts, 3, 4, 0x90002), nullptr);
  // A count of 2 hides the third entry from the search.
  EXPECT_EQ(vant_find_act_req(ctx->acts, 2, 9, 0x90002), nullptr);
  EXPECT_EQ(vant_find_act_req(nullptr, 3, 9, 0x90002), nullptr);
  vant_free_act_params(ctx);  // every buffer, the array and the context (LeakSanitizer)
}

}  // namespace
