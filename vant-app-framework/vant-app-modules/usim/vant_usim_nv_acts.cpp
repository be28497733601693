// Raw access to the modem's NV items by number (+NVRW) and EFS items by path (+EFSRW); values
// travel as hex text both ways and every check runs before the modem is asked.
#include <cctype>
#include <cstring>

#include "vant_hex.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"
#include "vant_usim_internal.h"

namespace {

// Buffers sized from the digit limits: 256 hex digits give 128 bytes in the 129-byte NV buffer,
// and 1000 digits give 500 bytes in the 501-byte EFS buffer. RESULT_NV_FAILED is returned when the
// modem refuses an NV read or write.
enum {
  NV_VALUE_SIZE = 129,    // bytes of a write, with room to spare
  NV_ANSWER_SIZE = 276,   // hex text of a read
  NV_MAX_DIGITS = 256,
  EFS_DATA_SIZE = 501,
  EFS_ANSWER_SIZE = 1002,
  EFS_MAX_DIGITS = 1000,  // the 500 data bytes of the modem's write request
  RESULT_NV_FAILED = 7,
};

// One response with one text element. It gives 1 when the response cannot be built; otherwise it
// gives the add's result.
int answer_text(vant_act_ctx *ctx, uint32_t id, const char *text)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  return ctx->rsp ? vant_add_act_data_ele_str(ctx->rsp, 0, id, text) : 1;
}

// Operation element: 0 read, 1 write; false for anything else or none.
bool op_of(vant_act_ctx *ctx, uint32_t id, int32_t *op)
{
  // The unsigned cast refuses negative values too. For example, -1 becomes 4294967295, which is
  // above 1. The operation's value is read before the range test.
  return vant_get_act_data_ele_int32(ctx->req, id, op) == 0 && static_cast<uint32_t>(*op) <= 1;
}

// The item number of a request with the count the operation takes; false after the log line.
bool nv_id_of(vant_act_ctx *ctx, int count, int want, int32_t *id)
{
  if (count != want) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param count.\n");
    return false;
  }
  int rc = vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_NVRW_ID, id);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get NVRW ID failed. ret = %d\r\n", rc);
    return false;
  }
  return true;
}

// The length is checked to be even and at most 256 before conversion, so at most 128 bytes are
// written. For example, "0A1B" has length 4 and writes 2 bytes. A failed conversion gives -1,
// where the other input checks give 3.
int nv_write(vant_act_ctx *ctx, int count)
{
  int32_t id = 0;
  if (!nv_id_of(ctx, count, 3, &id))
    return 3;
  const char *hex = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_NVRW_VAL);
  if (!hex || !*hex) {
    VANT_LOG(VANT_LOG_ERR, "Get NVRW value failed.\r\n");
    return 3;
  }
  size_t len = strlen(hex);
  if (len > NV_MAX_DIGITS || len % 2 != 0) {
    VANT_LOG(VANT_LOG_ERR, "Invalid input hex string.\n");
    return 3;
  }
  uint8_t value[NV_VALUE_SIZE] = {0};
  if (vant_hex_string_to_string(hex, value) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Hex string can't change to string.\n");
    return -1;
  }
  if (vant_m2m_pal_write_nv_by_nvid(1, static_cast<uint32_t>(id), value, static_cast<uint32_t>(len / 2)) < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't write nv.\n");
    return RESULT_NV_FAILED;
  }
  return 0;
}

int nv_read(vant_act_ctx *ctx, int count)
{
  int32_t id = 0;
  if (!nv_id_of(ctx, count, 2, &id))
    return 3;
  // A read may come before anything else has needed the m2m client.
  if (!vant_m2m_client_lazy()) {
    VANT_LOG(VANT_LOG_ERR, "con't read nv.\n");
    return RESULT_NV_FAILED;
  }
  char answer[NV_ANSWER_SIZE] = {0};
  if (vant_m2m_pal_read_nv_by_nvid(0, static_cast<uint32_t>(id), answer) < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't read nv.\n");
    return RESULT_NV_FAILED;
  }
  // Whatever text the modem put into the zero-filled buffer is sent back as the value element.
  return answer_text(ctx, E_USIM_PARAM_NVRW_VAL, answer);
}

// A null or empty path is refused; a valid path is logged before use.
const char *efs_path(vant_act_ctx *ctx)
{
  const char *path = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_EFSRW_PATH);
  if (!path || !*path) {
    VANT_LOG(VANT_LOG_ERR, "Get EFSRW PATH failed.\r\n");
    return nullptr;
  }
  VANT_LOG(VANT_LOG_INFO, "Get path = %s\n", path);
  return path;
}

// A write takes 4 elements: operation, mode, path and value. Its at most 1000 digits become at
// most 500 bytes in the 501-byte buffer.
int efs_write(vant_act_ctx *ctx, int count)
{
  if (count != 4) {
    VANT_LOG(VANT_LOG_ERR, "Invalid Write efs params.\r\n");
    return 3;
  }
  const char *path = efs_path(ctx);
  if (!path)
    return 3;
  const char *hex = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_EFSRW_VAL);
  size_t len = hex ? strlen(hex) : 0;
  if (len == 0 || len % 2 != 0 || len > EFS_MAX_DIGITS) {
    VANT_LOG(VANT_LOG_ERR, "Get EFSRW content failed.\r\n");
    return 3;
  }
  uint8_t data[EFS_DATA_SIZE] = {0};
  if (vant_hex_string_to_string(hex, data) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't change hex string to string.\r\n");
    return 3;
  }
  return vant_m2m_pal_write_nv_by_path(path, data, static_cast<uint32_t>(len / 2)) == 0 ? 0 : 3;
}

int efs_read(vant_act_ctx *ctx, int count)
{
  if (count != 3) {
    VANT_LOG(VANT_LOG_ERR, "Invalid Read efs params.\r\n");
    return 3;
  }
  const char *path = efs_path(ctx);
  if (!path)
    return 3;
  char answer[EFS_ANSWER_SIZE] = {0};
  uint32_t len = EFS_MAX_DIGITS;  // keeps the terminator
  // The length is passed as a pointer, so the modem can change it; the buffer is 2 bytes larger
  // than the length it is given.
  if (vant_m2m_pal_read_nv_by_path(path, answer, &len, 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't read efs value.\n");
    return 3;
  }
  return answer_text(ctx, E_USIM_PARAM_EFSRW_PATH, answer);
}

}  // namespace

// An empty text passes every check and returns 0 without writing. A null text returns -1 before
// any check.
int vant_hex_string_to_string(const char *hex, uint8_t *out)
{
  if (!hex)
    return -1;
  size_t len = strlen(hex);
  // Checked whole first: a bad text writes nothing.
  for (size_t i = 0; i < len; i++)
    if (!isxdigit(static_cast<unsigned char>(hex[i])))
      return -1;
  if (len % 2 != 0)
    return -1;
  return len == 0 || vant_hex_StringToBinary(hex, static_cast<unsigned>(len), out, static_cast<unsigned>(len / 2)) >= 0
             ? 0
             : -1;
}

// The operation is checked first. The element count is checked afterwards by nv_read or nv_write
// against their own totals.
int vant_usim_act_nvrw_set(vant_act_ctx *ctx)
{
  int count = vant_get_act_data_ele_num(ctx->req);
  int32_t op = 0;
  if (!op_of(ctx, E_USIM_PARAM_NVRW_OP, &op)) {
    VANT_LOG(VANT_LOG_ERR, "Get NVRW operator type failed. ret = %d\r\n", 3);
    return 3;
  }
  return op == 1 ? nv_write(ctx, count) : nv_read(ctx, count);
}

int vant_usim_act_efsrw_set(vant_act_ctx *ctx)
{
  int count = vant_get_act_data_ele_num(ctx->req);
  // Only the two counts any operation can use pass here; the exact count is checked again once the
  // operation is known.
  if (count != 3 && count != 4) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param count.\n");
    return 3;
  }
  int32_t op = 0;
  if (!op_of(ctx, E_USIM_PARAM_EFSRW_OP, &op)) {
    VANT_LOG(VANT_LOG_ERR, "Get efsrw operator type failed. op_type = %d\r\n", op);
    return 3;
  }
  VANT_LOG(VANT_LOG_INFO, "Get op_type = %d\n", op);
  int32_t mode = -1;
  // A missing mode leaves -1 for the log. Only mode 0 is served; any other mode gives 3.
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_EFSRW_MODE, &mode) != 0 || mode != 0) {
    VANT_LOG(VANT_LOG_ERR, "Don't support mode. mode =  %d\r\n", mode);
    return 3;
  }
  return op == 1 ? efs_write(ctx, count) : efs_read(ctx, count);
}
