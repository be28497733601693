// Decodes and encodes per second of typical received messages. Run by hand:
//   build/vant-app-framework/vant-app-modules/sms/smsPdu/vant_sms_codec_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_log.h"
#include "vant_sms_codec.h"

namespace {

// Turns each pair of hex digits into one octet with stoul in base 16. A trailing odd digit is
// dropped, and a pair that is not hex makes stoul throw, so every constant below must be an
// even-length hex string.
std::vector<uint8_t> from_hex(const std::string &hex)
{
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

const char *const short_deliver = "0791198948004544040C9119894882006200007050307040042206CF35689E9603";
const char *const long_deliver =
    "038121430004812143000070605031650300A054747A0E82CBDF6779B80D4ACF416679B90C9ABFCDF47B585EDE81F2EF"
    "3A681C7683E465727A4E97A7C5757A1994A683C26EF2EB2D07B5DFE4B4390F4AD3417537B92C07D1D16510BD2C6FCF41"
    "6F33888E2E838ECE2AE8587697E56136085A17B3D36310333D2EBBE76590BD2C9FA7DF6E900C149E83E075313B3D4797"
    "C920711E444797414679B90C9ABECD";
const char *const ucs2_deliver =
    "0381214300048121430008706050316503008C0054006800690073002000700072006F006700720061006D0020006900"
    "730020006600720065006500200073006F006600740077006100720065003B00200079006F0075002000630061006E00"
    "2000720065006400690073007400720069006200750074006500200069007400200061006E0064002F006F0072002000"
    "6D006F006400690066007900200069";
const char *const concat_deliver =
    "0791246020099990400C91247042972767000070107031107440A005000301020182E8B71A040FDBD96516881E5E83DA"
    "65907D5C968741EEF49AFC06B9CBEFB53C4C66B34061771AE42EEBDDE1799AED4EB34161D0BA0E7F93D3F63A483D2FB74"
    "161771AE42ED7E7EE3A3BCC0285C720FABB5D07B5DF6390BB3C1FA3C3FA32FBAD4BB940D43219342F83C6E8FC9C1E6E83"
    "E0F2F0F86D0FD3416150FBAD77874169903B0CA2BF41";

// Times decoding one received PDU into the same reused record on every iteration. The log level is
// set before the loop, so each capture decides whether the codec's info lines are part of what is
// measured.
void decode(benchmark::State &state, const char *hex, vant_log_level level)
{
  // Info lines go to the file named by VANT_DIAG_LOG, else nowhere: a terminal would measure itself.
  setenv("VANT_DIAG_LOG", "/dev/null", 0);
  vant_log_set_level(level);
  std::vector<uint8_t> pdu = from_hex(hex);
  vant_sms_decoded_msg msg;
  for (auto _ : state) {
    int r = vant_sms_decode(SMS_DIRECTION_MT, SMS_PROTOCOL_3GPP, pdu.data(),
                            static_cast<uint32_t>(pdu.size()), &msg);
    // DoNotOptimize on the result and ClobberMemory keep the compiler from dropping the call or
    // its writes into msg, since nothing here reads either.
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  // One message per iteration, so the report reads as messages per second.
  state.SetItemsProcessed(state.iterations());
}

// Decodes once outside the loop and then times only re-encoding that record. A failed decode skips
// the benchmark rather than timing the encoding of a record that was never filled.
void encode(benchmark::State &state, const char *hex)
{
  vant_log_set_level(VANT_LOG_WARN);
  std::vector<uint8_t> pdu = from_hex(hex);
  vant_sms_decoded_msg msg;
  if (vant_sms_decode(SMS_DIRECTION_MT, SMS_PROTOCOL_3GPP, pdu.data(), static_cast<uint32_t>(pdu.size()),
                      &msg) != SMS_OK) {
    state.SkipWithError("decode failed");
    return;
  }
  // 256 octets of output. Because vant_sms_encode never writes past size, a PDU too long for this
  // buffer would show up as an error result, not as an overrun.
  uint8_t out[256];
  uint32_t len = 0;
  for (auto _ : state) {
    int r = vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &msg, &len);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Each capture pairs a name with its PDU and a log level. All but the default-level one use WARN,
// so the codec's info lines stay out of those timings.
BENCHMARK_CAPTURE(decode, short_deliver, short_deliver, VANT_LOG_WARN);
// At the daemon's default level every call logs its info lines.
BENCHMARK_CAPTURE(decode, short_deliver_default_level, short_deliver, VANT_LOG_INFO);
BENCHMARK_CAPTURE(decode, deliver_160_septets, long_deliver, VANT_LOG_WARN);
BENCHMARK_CAPTURE(decode, ucs2_deliver, ucs2_deliver, VANT_LOG_WARN);
BENCHMARK_CAPTURE(decode, concatenated_part, concat_deliver, VANT_LOG_WARN);
BENCHMARK_CAPTURE(encode, short_deliver, short_deliver);
BENCHMARK_CAPTURE(encode, deliver_160_septets, long_deliver);
BENCHMARK_CAPTURE(encode, ucs2_deliver, ucs2_deliver);
BENCHMARK_CAPTURE(encode, concatenated_part, concat_deliver);
