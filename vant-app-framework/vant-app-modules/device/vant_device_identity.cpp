// Identity acts: IMEI and SVN, software and hardware versions, model, serial number,
// manufacturer and the ATI text.
#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_pal.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"

namespace {

// The name that the manufacturer act and the ATI text report, whatever name the modem gives.
constexpr char kManufacturer[] = "Korelis Wireless S.a.r.l.";
constexpr char kAtiModel[] = "TQ880A-GL";
// Once the "\r\n" is taken out, a line has 53 characters left for its label and value.
constexpr size_t kAtiLineMax = 55;  // characters of one ATI line, "\r\n" included
// IMEI act answers are cut to this many characters after they are built.
constexpr size_t kImeiTextMax = 63;

// Values of E_DEVICE_SN_TYPE. SN_IMEI and SN_IMEI_ALT give the same text, and any value above
// SN_SVN, or any negative one, is refused.
enum { SN_IMEI = 0, SN_IMEI_ALT = 1, SN_IMEISV = 2, SN_SVN = 3 };

// Modem texts land in zeroed buffers one byte longer than the adapters may fill.
struct text_buf {
  char s[48] = {};
};

// Appends "<label><value>\r\n", the value cut so that the line keeps its line end.
void add_ati_line(std::string *text, const char *label, const char *value)
{
  std::string line = label;
  // Example: "Revision: " is 10 characters, so room is 55 - 2 - 10 = 43, and a longer value keeps
  // only its first 43.
  size_t room = kAtiLineMax - 2 - line.size();
  line.append(value, strnlen(value, room));
  line += "\r\n";
  *text += line;
}

}  // namespace

// Writes at most three characters and a NUL, so out needs four bytes.
void vant_device_pad_svn(const char *svn, char out[4])
{
  const auto first = static_cast<unsigned char>(svn[0]);
  // Only an empty value, or a value of one character at or below '9', is padded. "5" gives "05"
  // and "" gives "0", because the copied NUL ends it. "07", "12", "A" and "AB" are copied as they
  // are.
  if (first <= '9' && (first == 0 || svn[1] == 0)) {
    out[0] = '0';
    out[1] = svn[0];
    out[2] = 0;
  } else {
    // Longer values keep at most their first three characters.
    size_t n = strnlen(svn, 3);
    memcpy(out, svn, n);
    out[n] = 0;
  }
}

// Returns 3 for a missing or empty buffer and -1 when the modem fails. On success the serial
// number is also stored in g_device_data.fsn.
int vant_device_get_fsn(char *buf, int size)
{
  if (!buf || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  char fsn[sizeof g_device_data.fsn] = {};
  // One byte is held back, so the zeroed buffer still ends in a NUL whatever the adapter writes.
  if (vant_m2m_pal_get_fsn(fsn, sizeof fsn - 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, get sn failed.\n");
    return -1;
  }
  memcpy(g_device_data.fsn, fsn, sizeof fsn);
  // At most size - 1 characters go out. With the 33-byte buffers used by the callers, that is 32.
  size_t n = strnlen(fsn, static_cast<size_t>(size) - 1);
  memcpy(buf, fsn, n);
  buf[n] = 0;
  return 0;
}

// Refreshes g_device_data.ser_num from DMS, then picks the IMEI of the selected SIM slot. Once out
// is given it returns 0; adapter failures are only logged.
int vant_device_get_ser_num(vant_device_ser_num *out)
{
  if (!out) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  uint8_t slot = 0;
  if (vant_m2m_pal_get_uim_select(&slot) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get slot failed.\n");
    // If the slot selection cannot be read, the first slot is used.
    slot = 0;
  } else {
    VANT_LOG(VANT_LOG_WARN, "Slot:%d.\n", slot);
  }
  if (vant_device_pal_get_dev_ser_num(&g_device_data.ser_num) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, get device ser num failed.\n");

  // The m2m service knows the IMEI of each SIM slot; the DMS one stays when it knows neither.
  char imei1[32] = {};
  char imei2[32] = {};
  vant_m2m_pal_read_imei(imei1, imei2);
  // Forces termination whatever the adapter wrote, before strcpy copies into the IMEI field.
  imei1[sizeof imei1 - 1] = 0;
  imei2[sizeof imei2 - 1] = 0;
  char *imei = g_device_data.ser_num.imei;
  // When the selected slot has no IMEI but the other slot has one, no IMEI is reported; the other
  // slot's IMEI is not used in its place.
  if (slot == 0 && imei1[0])
    strcpy(imei, imei1);
  else if (slot == 0 && imei2[0])
    imei[0] = 0;
  else if (slot == 1 && imei2[0])
    strcpy(imei, imei2);
  else if (slot == 1 && imei1[0])
    imei[0] = 0;

  *out = g_device_data.ser_num;
  return 0;
}

// Answers the IMEI, the IMEISV or the SVN, chosen by an optional E_DEVICE_SN_TYPE element. With no
// element, or more than one, SN_IMEI is used.
int vant_device_get_imei(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 2);
  if (!rsp)
    return 1;
  int32_t type = SN_IMEI;
  int count = vant_get_act_data_ele_num(ctx->req);
  if (count == 1) {
    if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_SN_TYPE, &type) != 0) {
      VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
      // A single element that is not the type is refused with 502, before anything is answered or
      // stored.
      return 502;
    }
  } else if (count == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "No param input. output imei.\n");
  }
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_SN_TYPE, type);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Add sn_type to response act failed.\n");
    return rc;
  }
  // The type is answered and remembered before the range check. So a refused type is still what
  // vant_device_get_last_sn_type reports.
  g_device_last_sn_type.store(type, std::memory_order_relaxed);
  // The unsigned cast folds negative types into this test: -1 becomes 4294967295.
  if (static_cast<uint32_t>(type) > SN_SVN) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param: %d\n", type);
    return 3;
  }

  vant_device_ser_num sn = {};
  if (vant_device_get_ser_num(&sn) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms get ser num\n");
    return -1;
  }
  std::string text;
  if (type == SN_IMEI || type == SN_IMEI_ALT) {
    text = sn.imei;
    VANT_LOG(VANT_LOG_INFO, "IMEI: %s\n", text.c_str());
  } else if (type == SN_IMEISV) {
    size_t len = strlen(sn.imei);
    // Drops the IMEI's last digit and appends the SVN. "356938110042174" with "07" gives
    // "3569381100421707"; an empty IMEI gives an empty text.
    if (len > 0)
      text.assign(sn.imei, len - 1).append(sn.svn, strnlen(sn.svn, sizeof sn.svn));
    VANT_LOG(VANT_LOG_INFO, "IMEISV: %s\n", text.c_str());
  } else {
    char svn[4];
    vant_device_pad_svn(sn.svn, svn);
    text = svn;
    VANT_LOG(VANT_LOG_INFO, "SV: %s\n", text.c_str());
  }
  if (text.size() > kImeiTextMax)
    text.resize(kImeiTextMax);
  return vant_add_act_data_ele_str(rsp, 0, E_DEVICE_IMEI, text.c_str());
}

int vant_device_get_swverion(vant_act_ctx *ctx)
{
  char rev[33] = {};
  if (vant_device_pal_get_revid(rev, sizeof rev) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get sw version failed.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "SW_VERSIION: %s\n", rev);
  return vant_device_answer_str(ctx, E_DEVICE_SW_VERSION, rev);
}

int vant_device_get_model_name(vant_act_ctx *ctx)
{
  char model[33] = {};
  if (vant_m2m_pal_get_model(model, sizeof model - 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get model name failed.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "Module Nmae: %s\n", model);
  return vant_device_answer_str(ctx, E_DEVICE_MODEL_NAME, model);
}

int vant_device_get_hwverion(vant_act_ctx *ctx)
{
  char hw[33] = {};
  // A cached hardware version wins. The modem is asked only when the cache is empty, and either
  // way at most 32 characters are kept.
  memcpy(hw, g_device_data.hw_version, sizeof hw - 1);
  if (!hw[0] && vant_m2m_pal_get_hw_version(hw, sizeof hw - 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get hw version failed.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "HW_VERSIION: %s\n", hw);
  return vant_device_answer_str(ctx, E_DEVICE_HW_VERSION, hw);
}

int vant_device_get_sn(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "------------vant_device_get_sn-------------\n");
  char sn[33] = {};
  if (vant_device_get_fsn(sn, sizeof sn) != 0)
    return -1;
  return vant_device_answer_str(ctx, E_DEVICE_SN, sn);
}

int vant_device_act_manufacturer(vant_act_ctx *ctx)
{
  // The modem is asked, and must answer, but the module's own name is reported.
  text_buf mfr;
  if (vant_m2m_pal_get_manufacturer(mfr.s) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms get manufacturer\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "Manufacturer: %s\n", kManufacturer);
  return vant_device_answer_str(ctx, E_DEVICE_MANUFACTURER, kManufacturer);
}

int vant_device_act_ati(vant_act_ctx *ctx)
{
  text_buf mfr, model, rev;
  // The manufacturer and model requests must succeed, but the lines below carry the fixed names
  // rather than the texts the modem returns.
  if (vant_m2m_pal_get_manufacturer(mfr.s) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms get manufacturer\n");
    return -1;
  }
  if (vant_m2m_pal_get_model(model.s, sizeof model.s - 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get model name failed.\n");
    return -1;
  }
  if (vant_device_pal_get_revid(rev.s, sizeof rev.s) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get sw version failed.\n");
    return -1;
  }
  vant_device_ser_num sn = {};
  if (vant_device_get_ser_num(&sn) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms get ser num\n");
    return -1;
  }
  // Padded the same way as in the SVN act, so "5" appears as "05".
  char svn[4];
  vant_device_pad_svn(sn.svn, svn);

  std::string text;
  add_ati_line(&text, "Manufacturer: ", kManufacturer);
  add_ati_line(&text, "Model: ", kAtiModel);
  add_ati_line(&text, "Revision: ", rev.s);
  add_ati_line(&text, "SVN: ", svn);
  add_ati_line(&text, "IMEI: ", sn.imei);
  // The last line has no line end.
  text += "+GCAP: +CGSM";
  return vant_device_answer_str(ctx, E_DEVICE_ATI, text.c_str());
}
