// TLV encode and decode of a 10-element object, the size of a typical act response.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "vant_log.h"
#include "vant_tlv.h"

namespace {

// Ten slots: five int32 elements with ids 0x40000 to 0x40004 and values -60 to -64, a double, two
// strings, a string array and an int32 array, with ids up to 0x40009.
vant_data_object *ten_elements()
{
  const char *names[] = {"LTE", "B3"};
  const int32_t cells[] = {460, 1, 1300, 77};
  vant_data_object *o = vant_new_data_object(10, nullptr);
  for (uint32_t i = 0; i < 5; i++)
    vant_data_object_add_item_int32(o, 0x40000 | i, -60 - int32_t(i));
  vant_data_object_add_item_double(o, 0x40005, 12.5);
  vant_data_object_add_item_str(o, 0x40006, "46001");
  vant_data_object_add_item_str(o, 0x40007, "CHINA UNICOM");
  vant_data_object_add_item_str_array(o, 0x40008, names, 2);
  vant_data_object_add_item_int32_array(o, 0x40009, cells, 4);
  return o;
}

void BM_TlvEncodeObject10(benchmark::State &state)
{
  vant_log_set_level(4);
  vant_data_object *o = ten_elements();
  size_t bytes = 0;
  // Each iteration times both passes of a full encode plus the free of its buffer; bytes sums the
  // output for the throughput figure.
  for (auto _ : state) {
    vant_tlv_buf b = vant_serialize_data_object(o);
    benchmark::DoNotOptimize(b.buf);
    bytes += b.len;
    free(b.buf);
  }
  state.SetBytesProcessed(int64_t(bytes));
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}
BENCHMARK(BM_TlvEncodeObject10);

void BM_TlvDecodeObject10(benchmark::State &state)
{
  vant_log_set_level(4);
  vant_data_object *o = ten_elements();
  // Encoded once, outside the loop; the source tree is not needed after that.
  vant_tlv_buf b = vant_serialize_data_object(o);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
  // Each iteration decodes the same buffer and destroys the tree, so allocation and release are
  // timed along with the parse.
  for (auto _ : state) {
    void *tree = vant_deserialize_tlv_data(b.buf, b.len, nullptr);
    benchmark::DoNotOptimize(tree);
    vant_data_destroy(VANT_DATA_KIND_OBJECT, tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * b.len);
  free(b.buf);
}
BENCHMARK(BM_TlvDecodeObject10);

}  // namespace
