/*
 * Tests the TLV encoder and decoder of data trees: the exact bytes of small reference examples,
 * round trips of every value type, refusal of every truncation, of malformed buffers and of values
 * too big for their fields, and the nesting-depth bound. Expected wire bytes are built by hand
 * with cat, u32 and object_of, and compared with what the serializers produce. Every decode goes
 * through decode(), which hands the decoder an exact-size heap copy. Failing paths are checked
 * both by their null or empty result and by the exact lines they logged into the fixture's log.
 */
#include "vant_tlv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_data_find.h"
#include "vant_data_ops.h"
#include "vant_test_log.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every level is logged while a test runs.
class TlvTest : public ::testing::Test {
 protected:
  // Gathers the log lines of the running test; texts() and count() let a test check which messages
  // an encode or decode logged, and clear() drops lines from earlier steps before the step under
  // check.
  vant_test_log log_;
};

// Takes over the serializer's malloc'd buffer: copies its len bytes, then frees it. A failed
// serialize (null buf, len 0) yields an empty vector, which the tests use as the sign of failure.
Bytes take(vant_tlv_buf b)
{
  Bytes out(b.buf, b.buf + b.len);
  free(b.buf);
  return out;
}

// Decodes from a heap copy of exactly the given size, so that a read past the end is caught.
void *decode(const Bytes &b, int32_t *kind = nullptr)
{
  // At least one byte is allocated so that malloc is never asked for zero; an empty input reaches
  // the decoder as a null pointer with size 0.
  void *copy = malloc(b.empty() ? 1 : b.size());
  if (!b.empty())
    memcpy(copy, b.data(), b.size());
  // The copy is freed straight after, so the returned tree must not point into the input buffer;
  // kind may be null when the caller does not need it.
  void *tree = vant_deserialize_tlv_data(b.empty() ? nullptr : copy, b.size(), kind);
  free(copy);
  return tree;
}

// Concatenates the parts in the order given.
Bytes cat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes &p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Big-endian, as the wire's u32 fields are: u32(11) gives 00 00 00 0B.
Bytes u32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Prefixes that tell an encoded object from an encoded array.
const Bytes kObjectMagic = {0xAA, 0x11, 0x22, 0xBB};
const Bytes kArrayMagic = {0xBB, 0x33, 0x44, 0xCC};
// Int32 element 0x00040001 = 5, and the one-slot object holding it.
const Bytes kInt32Ele = {0x00, 0x04, 0x00, 0x01, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05};
// 21 bytes: 4 magic, slot count 1, slot kind 0 (element), u32 payload size 11, then the element:
// id 00 04 00 01, type 02, u16 L 4, value 00 00 00 05 (4 + 1 + 2 + 4 = 11).
const Bytes kObject21 = cat({kObjectMagic, {0x01, 0x00}, u32(11), kInt32Ele});

// A one-slot object of the given slot kind (0 element, 1 object in these tests) wrapping child,
// with child's size as the payload size; 10 header bytes precede the payload.
Bytes object_of(uint8_t kind, const Bytes &child)
{
  return cat({kObjectMagic, {0x01, kind}, u32(uint32_t(child.size())), child});
}

TEST_F(TlvTest, BytesOfTheReferenceExamples)
{
  vant_data_object *o = vant_new_data_object(1, nullptr);
  vant_data_object_add_item_int32(o, 0x00040001, 5);
  // Encoding a one-slot object holding id 0x00040001 = 5 must give exactly kObject21.
  EXPECT_EQ(take(vant_serialize_data_object(o)), kObject21);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);

  int32_t kind = 0;
  auto *back = static_cast<vant_data_object *>(decode(kObject21, &kind));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(kind, VANT_DATA_KIND_OBJECT);
  // The decoded object has one slot, of element kind, as the header's count and kind bytes said.
  EXPECT_EQ(back->capacity, 1);
  EXPECT_EQ(back->kinds[0], VANT_DATA_KIND_ELE);
  int32_t v = 0;
  EXPECT_EQ(vant_data_object_get_item_int32_byid(back, 0x00040001, &v), 0);
  EXPECT_EQ(v, 5);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, back);

  // A string element: 12 bytes, measured and written alike.
  vant_data_ele ele{0x00090002, VANT_DATA_STRING, const_cast<char *>("OK")};
  // Id 00 09 00 02, type 04, L 5, then the string value: u16 3 (two letters and the NUL), 'O',
  // 'K', NUL; 4 + 1 + 2 + 5 = 12.
  const Bytes want = {0x00, 0x09, 0x00, 0x02, 0x04, 0x00, 0x05, 0x00, 0x03, 'O', 'K', 0x00};
  uint32_t used = 0;
  // A null output buffer only measures: used is set to 12 and nothing is written.
  ASSERT_EQ(vant_data_ele_serialize(&ele, nullptr, 0, &used), 0);
  EXPECT_EQ(used, 12u);
  Bytes out(12);
  ASSERT_EQ(vant_data_ele_serialize(&ele, out.data(), 12, &used), 0);
  EXPECT_EQ(out, want);
  // One byte short of the 12 needed is refused.
  EXPECT_NE(vant_data_ele_serialize(&ele, out.data(), 11, &used), 0);
  auto *e = static_cast<vant_data_ele *>(vant_data_ele_deserialize(want.data(), 12, &used));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(used, 12u);
  EXPECT_STREQ(static_cast<char *>(e->value), "OK");
  vant_data_destroy(VANT_DATA_KIND_ELE, e);

  // An array of one int32 element: magic, count, member kind, payload size.
  vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_ELE, 1);
  vant_data_array_add_item_int32(a, 0x00040001, 5);
  // 11 header bytes: magic, u16 member count 1, member kind 0, u32 payload size 11.
  const Bytes array_bytes = cat({kArrayMagic, {0x00, 0x01, 0x00}, u32(11), kInt32Ele});
  EXPECT_EQ(take(vant_serialize_data_array(a)), array_bytes);
  vant_data_destroy(VANT_DATA_KIND_ARRAY, a);
  void *arr = decode(array_bytes, &kind);
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(kind, VANT_DATA_KIND_ARRAY);
  vant_data_destroy(VANT_DATA_KIND_ARRAY, arr);

  // Doubles travel little-endian.
  double one = 1.0;
  Bytes d(8);
  ASSERT_EQ(vant_data_value_serialize(VANT_DATA_DOUBLE, &one, d.data(), 8, &used), 0);
  // 1.0 is 0x3FF0000000000000, written low byte first.
  EXPECT_EQ(d, (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  auto *back_d = static_cast<double *>(vant_data_value_deserialize(VANT_DATA_DOUBLE, d.data(), 8, &used));
  ASSERT_NE(back_d, nullptr);
  EXPECT_EQ(*back_d, 1.0);
  free(back_d);
}

// Every value type, a nested object and an array of objects, as act responses carry them.
vant_data_object *full_tree()
{
  // The empty text and INT32_MAX check that edge values survive the trip.
  const char *texts[] = {"first", "", "third"};
  const int32_t values[] = {1, -2, 0x7FFFFFFF};
  // Nine slots, filled by the nine adds below (seven elements, the inner object, the array), since
  // a free slot cannot be encoded.
  vant_data_object *o = vant_new_data_object(9, nullptr);
  vant_data_object_add_item_int8(o, 1, -8);
  vant_data_object_add_item_int16(o, 2, -1600);
  vant_data_object_add_item_int32(o, 3, -320000);
  vant_data_object_add_item_double(o, 4, -2.75);
  vant_data_object_add_item_str(o, 5, "hello");
  vant_data_object_add_item_str_array(o, 6, texts, 3);
  vant_data_object_add_item_int32_array(o, 7, values, 3);
  vant_data_object *inner = vant_new_data_object(1, nullptr);
  vant_data_object_add_item_str(inner, 8, "");
  vant_data_object_add_item(o, VANT_DATA_KIND_OBJECT, inner);
  vant_data_array *rows = new_vant_data_array(VANT_DATA_KIND_OBJECT, 2);
  for (int i = 0; i < 2; i++) {
    vant_data_object *row = vant_new_data_object(1, nullptr);
    vant_data_object_add_item_int32(row, 9, i);
    vant_data_array_add_item(rows, row);
  }
  vant_data_object_add_item(o, VANT_DATA_KIND_ARRAY, rows);
  return o;
}

TEST_F(TlvTest, RoundTripKeepsEveryValue)
{
  vant_data_object *o = full_tree();
  Bytes bytes = take(vant_serialize_data_object(o));
  ASSERT_FALSE(bytes.empty());
  auto *back = static_cast<vant_data_object *>(decode(bytes));
  ASSERT_NE(back, nullptr);
  // Re-encoding the decoded tree must reproduce the same bytes, so nothing was lost or reordered.
  EXPECT_EQ(take(vant_serialize_data_object(back)), bytes);

  int8_t i8;
  int16_t i16;
  int32_t i32;
  double d;
  EXPECT_EQ(vant_data_object_get_item_int8_byid(back, 1, &i8), 0);
  EXPECT_EQ(i8, -8);
  EXPECT_EQ(vant_data_object_get_item_int16_byid(back, 2, &i16), 0);
  EXPECT_EQ(i16, -1600);
  EXPECT_EQ(vant_data_object_get_item_int32_byid(back, 3, &i32), 0);
  EXPECT_EQ(i32, -320000);
  EXPECT_EQ(vant_data_object_get_item_double_byid(back, 4, &d), 0);
  EXPECT_EQ(d, -2.75);
  EXPECT_STREQ(vant_data_object_get_item_str_byid(back, 5), "hello");
  for (uint32_t id = 6; id <= 7; id++) {
    int32_t type = id == 6 ? VANT_DATA_STR_ARRAY : VANT_DATA_INT32_ARRAY;
    // Array values are compared against the original tree's, element by element, through
    // vant_data_value_compare.
    auto *a = static_cast<vant_data_ele *>(vant_data_object_get_item_byid(o, id));
    auto *b = static_cast<vant_data_ele *>(vant_data_object_get_item_byid(back, id));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(vant_data_value_compare(type, a->value, b->value), 0) << id;
  }
  EXPECT_STREQ(vant_data_object_get_item_str_byid(back, 8), "");
  // Id 9 at index 1 is the second row, whose value is i = 1.
  EXPECT_EQ(vant_data_object_get_item_int32_byidindex(back, 9, 1, &i32), 0);
  EXPECT_EQ(i32, 1);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, back);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST_F(TlvTest, EveryTruncationIsRefused)
{
  vant_data_object *o = full_tree();
  Bytes bytes = take(vant_serialize_data_object(o));
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
  // Every proper prefix, down to the empty buffer passed as null, must be refused.
  for (size_t n = 0; n < bytes.size(); n++)
    EXPECT_EQ(decode(Bytes(bytes.begin(), bytes.begin() + n)), nullptr) << n;
}

// A free slot has no kind to encode; the failure travels up three levels, each logging its own
// line.
TEST_F(TlvTest, AnObjectWithAFreeSlotCannotBeEncoded)
{
  vant_data_object *o = vant_new_data_object(2, nullptr);
  vant_data_object_add_item_int32(o, 1, 1);
  // Drops the lines logged while the object was built, so only the encoder's lines remain.
  log_.clear();
  vant_tlv_buf b = vant_serialize_data_object(o);
  EXPECT_EQ(b.buf, nullptr);
  EXPECT_EQ(b.len, 0u);
  // The free slot's kind is logged as -1.
  EXPECT_EQ(log_.texts(), (std::vector<std::string>{"invalid data type error:-1\n",
                                                    "serialize error3\n",
                                                    "data object serialize err:3, 0\n"}));
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);

  // A typed but empty element slot fails in the element encoder.
  const int32_t kinds[] = {0};
  // The slot is typed as an element (kind 0) but holds nothing, so it fails one level lower, in
  // the element encoder.
  o = vant_new_data_object(1, kinds);
  EXPECT_EQ(vant_serialize_data_object(o).buf, nullptr);
  EXPECT_EQ(log_.count("serialize error-1\n"), 1);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST_F(TlvTest, TrailingByteIsRefusedAndDumped)
{
  Bytes b = kObject21;
  b.push_back(0x00);
  int32_t kind = 0;
  // The object parses to 21 bytes while 22 were given, so it is refused; kind is still reported as
  // object, read from the magic.
  EXPECT_EQ(decode(b, &kind), nullptr);
  EXPECT_EQ(kind, VANT_DATA_KIND_OBJECT);
  // The whole input is dumped in hex, 16 bytes a line, after the length mismatch.
  EXPECT_EQ(log_.texts(), (std::vector<std::string>{
                         "invalid parse len:21,22\n",
                         "data:aa 11 22 bb 01 00 00 00 00 0b 00 04 00 01 02 00 \n",
                         "data:04 00 00 00 05 00 \n",
                     }));
}

TEST_F(TlvTest, MalformedBuffersAreRefused)
{
  // An int32 element whose L says 8, while an int32 value takes 4.
  const Bytes int32_l8 = {0x00, 0x04, 0x00, 0x01, 0x02, 0x00, 0x08, 0, 0, 0, 5, 0, 0, 0, 0};
  // Each case's message carries its numbers: "payload past the end" needs 10 + 12 = 22 of 21
  // bytes, and "huge payload" gives 10 + 0xFFFFFFFF = 4294967305, showing the sum is not wrapped
  // to 32 bits.
  struct {
    const char *what;
    Bytes bytes;
    const char *message;
  } cases[] = {
      {"no magic", {0, 0, 0, 0}, "invalid hdr magic:0x0 0xbb3344cc 0xaa1122bb\n"},
      {"too short", {0xAA, 0x11, 0x22}, "invalid data len:3 \n"},
      {"object without slots", cat({kObjectMagic, {0}, u32(0)}), "no member count\n"},
      {"array without members", cat({kArrayMagic, {0, 0, 0}, u32(0)}), "no member count\n"},
      {"object head cut", cat({kObjectMagic, {2, 0, 0}, {0, 0, 0}}), "invalid data len:5 \n"},
      {"slot kind 3", cat({kObjectMagic, {1, 3}, u32(0)}), "invalid data type:0,3 \n"},
      {"member kind 3", cat({kArrayMagic, {0, 1, 3}, u32(0)}), "item type error:3\n"},
      {"payload past the end", cat({kObjectMagic, {1, 0}, u32(12), kInt32Ele}),
       "invalid data len:22,21 \n"},
      {"huge payload", cat({kObjectMagic, {1, 0}, u32(0xFFFFFFFF), kInt32Ele}),
       "invalid data len:4294967305,21 \n"},
      {"element type 7", object_of(0, {0, 0, 0, 1, 7, 0, 1, 0}), "invalid ele type:7 \n"},
      {"value length past the end", object_of(0, {0, 0, 0, 1, 0, 0, 2, 9}),
       "invalid data len:9,8 \n"},
      {"value shorter than its L", object_of(0, int32_l8),
       "ele val deserialize len error:0x40001 2 4,8\n"},
      {"string past the end", object_of(0, {0, 0, 0, 1, 4, 0, 3, 0, 5, 'a'}),
       "invalid data len:1 5 \n"},
      {"int32 array past the end", object_of(0, {0, 0, 0, 1, 6, 0, 4, 0, 2, 0, 0}),
       "less data len:2,2 \n"},
      {"payload smaller than the child", cat({kObjectMagic, {1, 0}, u32(10), kInt32Ele}),
       "parsed obj val len error:11,10\n"},
      {"nested object cut", object_of(1, cat({kObjectMagic, {1, 0}, u32(11)})),
       "invalid data len:21,10 \n"},
  };
  for (const auto &c : cases) {
    log_.clear();
    // The empty log before each case makes the count of 1 prove that this case produced the
    // message.
    EXPECT_EQ(decode(c.bytes), nullptr) << c.what;
    EXPECT_EQ(log_.count(c.message), 1) << c.what;
  }
}

TEST_F(TlvTest, StringValuesOnTheWire)
{
  // A string value is a u16 n followed by n bytes; used is n + 2 whether or not the n bytes end in
  // a NUL.
  struct {
    Bytes bytes;
    const char *text;
    uint32_t used;
  } cases[] = {
      {{0, 3, 'a', 'b', 0}, "ab", 5},
      {{0, 0}, "", 2},            // no room for a NUL: still terminated
      {{0, 2, 'a', 'b'}, "ab", 4},  // last byte not NUL: terminated after it
  };
  for (const auto &c : cases) {
    Bytes heap = c.bytes;
    uint32_t used = 0;
    char *s = static_cast<char *>(
        vant_data_ele_string_val_deserialize(heap.data(), uint32_t(heap.size()), &used));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, c.text);
    EXPECT_EQ(used, c.used);
    free(s);
  }
}

TEST_F(TlvTest, StringArrayCountAndSizeMustAgree)
{
  uint32_t used = 0;
  // Count 0 and text size 0: an empty array with no text pointer, using the 6 header bytes.
  const Bytes empty = {0, 0, 0, 0, 0, 0};
  auto *a = static_cast<vant_data_str_array *>(
      vant_data_ele_string_array_val_deserialize(empty.data(), 6, &used));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(a->strs, nullptr);
  EXPECT_EQ(used, 6u);
  vant_data_str_array_release(a);

  // Count 0 but a text size of 3; the three trailing bytes are not read as texts, so the sizes
  // disagree.
  const Bytes extra = {0, 0, 0, 0, 0, 3, 0, 1, 0};
  EXPECT_EQ(vant_data_ele_string_array_val_deserialize(extra.data(), 9, &used), nullptr);
  EXPECT_EQ(log_.count("parsed obj val len error:3,0\n"), 1);

  // Two texts announced, one present.
  const Bytes short_by_one = {0, 2, 0, 0, 0, 6, 0, 2, 'a', 0, 0, 1};
  EXPECT_EQ(vant_data_ele_string_array_val_deserialize(short_by_one.data(), 12, &used), nullptr);
  EXPECT_EQ(log_.count("deserialize error\n"), 1);
}

TEST_F(TlvTest, EncodersRefuseWhatDoesNotFitTheirFields)
{
  // 65532 characters encode to 2 + 65532 + 1 = 65535 bytes, the largest L; one more character is
  // over.
  std::string at_limit(65532, 'x'), over(65533, 'x');
  std::vector<int32_t> values(16384, 1);
  // 16383 values take 2 + 4 * 16383 = 65534 bytes; 16384 would take 65538.
  vant_data_int32_array ints_ok{16383, values.data()}, ints_over{16384, values.data()},
      ints_negative{-1, values.data()};
  // One text of 65526 characters gives 6 + 65526 + 3 = 65535; 65527 gives 65536.
  std::string long_text(65526, 'y'), longer_text(65527, 'y');
  char *one_ok[] = {&long_text[0]};
  char *one_over[] = {&longer_text[0]};
  // A count of 2 with a null second text pointer is refused rather than skipped.
  char *with_missing[] = {&long_text[0], nullptr};
  vant_data_str_array strs_ok{1, one_ok}, strs_over{1, one_over}, strs_missing{2, with_missing};
  struct {
    const char *what;
    int type;
    const void *value;
    bool ok;
    uint32_t used;
  } cases[] = {
      {"string at limit", VANT_DATA_STRING, at_limit.c_str(), true, 65535},
      {"string over", VANT_DATA_STRING, over.c_str(), false, 0},
      {"int32 array at limit", VANT_DATA_INT32_ARRAY, &ints_ok, true, 65534},
      {"int32 array over", VANT_DATA_INT32_ARRAY, &ints_over, false, 0},
      {"int32 array negative count", VANT_DATA_INT32_ARRAY, &ints_negative, false, 0},
      {"string array at limit", VANT_DATA_STR_ARRAY, &strs_ok, true, 65535},
      {"string array over", VANT_DATA_STR_ARRAY, &strs_over, false, 0},
      {"string array missing text", VANT_DATA_STR_ARRAY, &strs_missing, false, 0},
  };
  for (const auto &c : cases) {
    uint32_t used = 0;
    // Measure only (null output), so no buffer of this size is needed.
    int rc = vant_data_value_serialize(c.type, c.value, nullptr, 0, &used);
    EXPECT_EQ(rc == 0, c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(used, c.used) << c.what;
    }
  }

  // 255 slots and 65535 members fit; one more does not.
  for (int32_t cap : {255, 256}) {
    vant_data_object *o = vant_new_data_object(cap, nullptr);
    // Repeating id 1 is accepted; only the number of slots matters here.
    for (int32_t i = 0; i < cap; i++)
      vant_data_object_add_item_int8(o, 1, 1);
    vant_tlv_buf b = vant_serialize_data_object(o);
    // 255 + 9 is the header (4 magic, 1 count, 255 kinds, 4 size) and each int8 element takes 4 +
    // 1 + 2 + 1 = 8 bytes.
    EXPECT_EQ(b.len, cap == 255 ? 255u + 9 + 255 * 8 : 0u);
    free(b.buf);
    vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
  }
  // The member count is a u16, so 65536 members cannot be encoded.
  for (int32_t n : {65535, 65536}) {
    vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_ELE, n);
    for (int32_t i = 0; i < n; i++)
      vant_data_array_set_item_int8(a, i, 1, 1);
    vant_tlv_buf b = vant_serialize_data_array(a);
    // 11 header bytes plus 8 per int8 element.
    EXPECT_EQ(b.len, n == 65535 ? 11u + 65535 * 8 : 0u);
    if (b.buf) {
      // The largest array must also decode, not only encode.
      void *back = decode(Bytes(b.buf, b.buf + b.len));
      EXPECT_NE(back, nullptr);
      vant_data_destroy(VANT_DATA_KIND_ARRAY, back);
    }
    free(b.buf);
    vant_data_destroy(VANT_DATA_KIND_ARRAY, a);
  }
}

TEST_F(TlvTest, NestingDepthIsBounded)
{
  // Objects nested `depth` deep around one int32 element.
  auto nested_bytes = [](int depth) {
    // Innermost level: one element slot; each further level wraps the previous bytes in an object
    // slot of kind 1.
    Bytes b = object_of(0, kInt32Ele);
    for (int i = 1; i < depth; i++)
      b = object_of(1, b);
    return b;
  };
  auto nested_tree = [](int depth) {
    vant_data_object *o = vant_new_data_object(1, nullptr);
    vant_data_object_add_item_int32(o, 0x00040001, 5);
    for (int i = 1; i < depth; i++) {
      vant_data_object *outer = vant_new_data_object(1, nullptr);
      vant_data_object_add_item(outer, VANT_DATA_KIND_OBJECT, o);
      o = outer;
    }
    return o;
  };
  // Exactly VANT_TLV_MAX_DEPTH levels decode; one more, or a far deeper input, is refused.
  void *ok = decode(nested_bytes(VANT_TLV_MAX_DEPTH));
  EXPECT_NE(ok, nullptr);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, ok);
  EXPECT_EQ(decode(nested_bytes(VANT_TLV_MAX_DEPTH + 1)), nullptr);
  EXPECT_EQ(decode(nested_bytes(5000)), nullptr);

  // The encoder keeps the same bound as the decoder, and at the bound its bytes match the
  // hand-built ones.
  for (int depth : {VANT_TLV_MAX_DEPTH, VANT_TLV_MAX_DEPTH + 1}) {
    vant_data_object *o = nested_tree(depth);
    Bytes b = take(vant_serialize_data_object(o));
    EXPECT_EQ(b.empty(), depth > VANT_TLV_MAX_DEPTH) << depth;
    if (!b.empty()) {
      EXPECT_EQ(b, nested_bytes(depth));
    }
    vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
  }
}

}  // namespace
