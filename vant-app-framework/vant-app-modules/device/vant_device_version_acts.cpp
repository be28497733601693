// Acts of the version files and of the external package version.
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_pal.h"
#include "vant_device_version.h"
#include "vant_file_ops.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"

namespace {

// The only operation id that gtpkgver_set accepts. Any other id makes it return 3 before any
// version is read.
constexpr int32_t kPkgVerOpId = 99;
// Upper bound of the index read from the ext file. Index 1 yields a plain "_ext", and indexes 2 to
// 99 append their number.
constexpr int kExtMax = 99;           // "_ext2" to "_ext99"
// The package-version answer is cut to this many characters before it is sent.
constexpr size_t kPkgVerMax = 63;
// 25, the exact length that set_devpackver_version demands before it checks the format.
constexpr size_t kDevPackLen = VANT_DEVPACK_VERSION_SIZE - 1;

// '.' at 4, 9, 14, 19 and 22, or '_' at 19, every other character free.
bool devpack_format_ok(const char *ver)
{
  // The separators are matched in order. A '.' counts only at the next expected position, so a '.'
  // elsewhere is ignored rather than refused. For "0001.0002.0003.0004_05.06", positions 4, 9 and
  // 14 match, the '_' at 19 matches and position 22 matches, giving 5. The loop stops at 5 matches
  // or at the NUL, so the length has to be checked by the caller.
  static const size_t k_dots[] = {4, 9, 14, 19, 22};
  size_t matched = 0;
  for (size_t i = 0; ver[i] && matched < 5; i++) {
    if ((ver[i] == '.' && i == k_dots[matched]) || (ver[i] == '_' && i == 19))
      matched++;
  }
  return matched == 5;
}

}  // namespace

// Return codes: -1 when the file read fails (no response is built), 1 when the response cannot be
// built, otherwise 0, or -1 if the element cannot be added. The other getters below follow the
// same pattern.
int vant_device_act_get_sap_ver(vant_act_ctx *ctx)
{
  char sap[VANT_SAP_VERSION_SIZE] = {};
  if (vant_device_read_sap_ver(sap) != 0)
    return -1;
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, E_DEVICE_SAP_VERSION, sap) == 0 ? 0 : -1;
}

int vant_device_act_get_custpackver(vant_act_ctx *ctx)
{
  char ver[VANT_OPPACK_VERSION_SIZE] = {};
  if (get_custpackver_version_from_file(ver) != 0)
    return -1;
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, E_DEVICE_CUSTPACK_VERSION, ver) == 0 ? 0 : -1;
}

int vant_device_act_get_cfgelemver(vant_act_ctx *ctx)
{
  // 16 bytes leaves room beyond the 14 that the OEM reader fills.
  char ver[16] = {};
  if (get_cfgelemver_vesion_form_file(ver) != 0)
    return -1;
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, E_DEVICE_CFGELEM_VERSION, ver) == 0 ? 0 : -1;
}

int vant_device_act_get_devpackver(vant_act_ctx *ctx)
{
  char ver[VANT_DEVPACK_VERSION_SIZE] = {};
  // The "or template" reader is used, so an absent device-pack file answers with the template
  // instead of failing.
  if (get_devpackver_or_template(ver) != 0)
    return -1;
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, E_DEVICE_DEVPACK_VERSION, ver) == 0 ? 0 : -1;
}

int vant_device_act_test_devpackver(vant_act_ctx *ctx)
{
  // Answers the fixed template and never touches the version file.
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, E_DEVICE_DEVPACK_TEMPLATE,
                                   VANT_DEVPACK_VERSION_TEMPLATE) == 0
             ? 0
             : -1;
}

int vant_device_act_set_devpackver_version(vant_act_ctx *ctx)
{
  const char *ver = vant_get_act_data_ele_str(ctx->req, E_DEVICE_DEVPACK_VERSION_SET);
  if (!ver) {
    VANT_LOG(VANT_LOG_ERR, "Get ver value failed.\n");
    return 3;
  }
  // The length is checked first because devpack_format_ok stops at the NUL and never checks the
  // length itself.
  size_t len = strlen(ver);
  if (len != kDevPackLen) {
    VANT_LOG(VANT_LOG_ERR, "Get ver value length failed, verlen:%d\n", static_cast<int>(len));
    return 3;
  }
  VANT_LOG(VANT_LOG_INFO, "Get ver value, devpackver:%s custver:%s\n", ver, ver);
  if (!devpack_format_ok(ver)) {
    VANT_LOG(VANT_LOG_ERR, "Incorrect input format\n");
    return 3;
  }
  // 8 + 25 = 33 characters, written with no NUL or newline. The file is not truncated, so any
  // longer old content keeps its tail after these bytes.
  std::string line = std::string("VERSION=") + ver;
  VANT_LOG(VANT_LOG_INFO, "Get ver value, devpackver:%s custver:%s\n", line.c_str(), line.c_str());
  int rc = set_customizedver_to_file(VANT_DEVPACK_VERSION_FILE, line.c_str(), line.size());
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "can't set devpackver to origin file.\n");
    // The writer's own code (4 open, 7 write) is passed on unchanged.
    return rc;
  }
  return 0;
}

int vant_device_act_gtpkgver_set(vant_act_ctx *ctx)
{
  // The count is read now but only checked after the op id, so a wrong or missing op id reports
  // before a wrong count.
  int count = vant_get_act_data_ele_num(ctx->req);
  VANT_LOG(VANT_LOG_WARN, "param count = %d\n", count);
  int32_t op_id = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_PKG_OP_ID, &op_id) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't operator\r\n");
    return 3;
  }
  VANT_LOG(VANT_LOG_WARN, "Get op_id = %d\n", op_id);
  if (op_id != kPkgVerOpId) {
    VANT_LOG(VANT_LOG_ERR, "op param count.");
    return 3;
  }
  if (count != 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param count.");
    return 3;
  }

  char hw[33] = {};
  // Copies 32 bytes, so hw[32] stays NUL. The hardware version only gates the answer and is not
  // part of it.
  memcpy(hw, g_device_data.hw_version, sizeof hw - 1);
  // The platform is asked only when the stored copy is empty. An empty result from the platform
  // fails the same way as a failed call.
  if (!hw[0] && (vant_m2m_pal_get_hw_version(hw, sizeof hw - 1) != 0 || !hw[0])) {
    VANT_LOG(VANT_LOG_ERR, "Get hw version failed.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "HW_VERSIION: %s\n", hw);

  char rev[33] = {};
  if (vant_device_pal_get_revid(rev, sizeof rev) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get md version failed.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "MD_VERSIION: %s\n", rev);

  char ext[4] = {};  // three digits at most, and always terminated
  // Only three bytes are read, so "100" gives 100 (out of range) and "1000" is also read as 100.
  if (vant_read_file(VANT_EXT_VERSION_FILE, ext, 3) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get ext config file fail, current fw not support ext.\n");
    return -1;
  }
  // strtol stops at the first non-digit: "3\n" gives 3, while "abc" gives 0 and is refused below.
  long index = strtol(ext, nullptr, 10);
  if (index <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Current fw not support ext or default external version.\n");
    return -1;
  }
  if (index > kExtMax) {
    VANT_LOG(VANT_LOG_ERR, "External version index %ld out of range.\n", index);
    return -1;
  }
  // For example, revision "R1" with index 3 gives "R1_ext3", and with index 1 gives "R1_ext".
  std::string answer = std::string(rev) + "_ext";
  if (index > 1)
    answer += std::to_string(index);
  if (answer.size() > kPkgVerMax)
    answer.resize(kPkgVerMax);

  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp) {
    VANT_LOG(VANT_LOG_ERR, "gtpkgver build act msg failed: %d\n", 1);
    return 1;
  }
  int rc = vant_add_act_data_ele_str(rsp, 0, E_DEVICE_PKG_VERSION_EXT, answer.c_str());
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "gtpkgver add act msg failed: %d\n", rc);
  // The add result is returned as is, logged when it is not 0.
  return rc;
}
