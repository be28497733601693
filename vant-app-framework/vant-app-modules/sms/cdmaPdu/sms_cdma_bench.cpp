// 3GPP2 decode and encode on the worked example, 160 7-bit characters and 70 UCS2 characters,
// the parameter parser alone, and the 3GPP entry point on a DELIVER of the same text for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms_cdma_test_util.h"
#include "vant_log.h"
#include "vant_sms_codec.h"

namespace {

struct sample {
  std::string text;
  int alphabet;
};

const sample SAMPLES[] = {
    {"Hi", 0},
    {std::string(160, 'x'), 0},
    {std::string(140, '\x21'), 2},
};

std::vector<uint8_t> encoded(const sample &s)
{
  sms_ts_raw_msg raw;
  EncodeMessageCdma(reinterpret_cast<const uint8_t *>(s.text.data()), uint32_t(s.text.size()), "123",
                    s.alphabet, &raw);
  return std::vector<uint8_t>(raw.data, raw.data + raw.len);
}

void quiet()
{
  vant_log_set_level(4);  // only critical lines: the codec's own cost, not the console's
}

void BM_DecodeMessageCdma(benchmark::State &state)
{
  quiet();
  std::vector<uint8_t> pdu = encoded(SAMPLES[state.range(0)]);
  vant_sms_decoded_msg msg;
  for (auto _ : state) {
    int res = DecodeMessageCdma(pdu.data(), uint32_t(pdu.size()), &msg);
    benchmark::DoNotOptimize(res);
    benchmark::DoNotOptimize(msg);
  }
}

void BM_EncodeMessageCdma(benchmark::State &state)
{
  quiet();
  const sample &s = SAMPLES[state.range(0)];
  sms_ts_raw_msg raw;
  for (auto _ : state) {
    int res = EncodeMessageCdma(reinterpret_cast<const uint8_t *>(s.text.data()), uint32_t(s.text.size()),
                                "123", s.alphabet, &raw);
    benchmark::DoNotOptimize(res);
    benchmark::DoNotOptimize(raw);
  }
}

void BM_ReadParameters(benchmark::State &state)
{
  quiet();
  std::vector<uint8_t> pdu = encoded(SAMPLES[0]);
  sms_ts_cdma_msg m;
  for (auto _ : state) {
    ReadParameters(pdu.data(), uint32_t(pdu.size()), &m);
    benchmark::DoNotOptimize(m);
  }
}

// The same text "Hi" from 123 as a 3GPP DELIVER.
void BM_VantSmsDecode3gppDeliver(benchmark::State &state)
{
  quiet();
  std::vector<uint8_t> pdu = sms_hex("00 04 03 81 21 F3 00 00 42 30 50 01 02 03 00 02 C8 34");
  vant_sms_decoded_msg msg;
  for (auto _ : state) {
    int res = vant_sms_decode(2, 1, pdu.data(), uint32_t(pdu.size()), &msg);
    benchmark::DoNotOptimize(res);
    benchmark::DoNotOptimize(msg);
  }
}

}  // namespace

// Arguments: 0 the example ("Hi"), 1 160 7-bit characters, 2 70 UCS2 characters.
BENCHMARK(BM_DecodeMessageCdma)->DenseRange(0, 2);
BENCHMARK(BM_EncodeMessageCdma)->DenseRange(0, 2);
BENCHMARK(BM_ReadParameters);
BENCHMARK(BM_VantSmsDecode3gppDeliver);
