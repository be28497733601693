// The device module's AT tables.
#include "vant_device_at_info.h"

#include <cstddef>

#include "vant_at_info.h"
#include "vant_at_table_reg.h"
#include "vant_device_ids.h"
#include "vant_log.h"

namespace {

// Every act group below carries this module id, and the unquoted-output registration at the end of
// init uses it as well.
constexpr uint32_t M = VANT_DEVICE_MODULE_ID;
// Each bit stands for one position, with position n at bit 1<<n. In an act item, the third field
// names the input parameter that fills the element and the fourth names the output slot that
// prints it. A value of 0 means no position.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4;  // parameter / output position bits

// Short aliases of the command flags, ORed together in each k_cmds row to choose which forms of a
// key exist.
constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN;
constexpr uint32_t kTest = VANT_AT_FLAG_TEST;
constexpr uint32_t kSet = VANT_AT_FLAG_SET;
constexpr uint32_t kRead = VANT_AT_FLAG_READ;
constexpr uint32_t kBare = VANT_AT_FLAG_NO_PREFIX;

// Each row holds a key, its flags and the text answered to the test form. That text can be a range
// like "(0-3)" or free text like "Set Download Mode", and is null when there is none. The forms a
// key gets follow its flags, as the registration test checks. "+PCIELP" has kRead but no kPlain,
// so "+PCIELP?" exists and bare "+PCIELP" stays unknown. "+CFUN" has only kSet, so "+CFUN?" is
// unknown. "+GTPKGVER=1" is registered as a literal key of its own, apart from "+GTPKGVER".
const vant_at_cmd_row k_cmds[] = {
    {"+CGMI", kBare | kRead | kPlain, nullptr},
    {"+GMI", kBare | kRead | kPlain, nullptr},
    {"+CGMM", kBare | kRead | kPlain, nullptr},
    {"+GMM", kBare | kRead | kPlain, nullptr},
    {"+CGMR", kBare | kRead | kSet | kPlain, nullptr},
    {"+GMR", kBare | kRead | kSet | kPlain, nullptr},
    {"+GTSAPFWVER", kBare | kRead | kSet | kPlain, nullptr},
    {"+CGSN", kBare | kRead | kSet | kTest | kPlain, "(0-3)"},
    {"+GSN", kBare | kRead | kSet | kTest | kPlain, "(0-3)"},
    {"+CFSN", kRead | kPlain, nullptr},
    {"+CLAC", kBare | kRead | kPlain, nullptr},
    {"I", kBare | kPlain, nullptr},
    {"I8", kBare | kPlain, nullptr},
    {"I9", kBare | kPlain, nullptr},
    {"+GTLOGLVL", kRead | kSet | kTest, "(0,4)"},
    {"+GTLOGTYPE", kRead | kSet | kTest, "(0,1)"},
    {"+MSTART", kRead | kSet | kTest, "(0,1),(0,1)"},
    {"+DUMPEN", kRead | kSet | kTest, "(0,1)"},
    {"+CPWROFF", kTest | kPlain, nullptr},
    {"+SYSCMD", kRead | kSet | kTest, nullptr},
    {"+GTUSBMODE", kRead | kSet | kTest, nullptr},
    {"+PCIELP", kRead, nullptr},
    {"+GTSD", kSet | kTest, "(0,1)"},
    {"+GTDLMODE", kSet | kTest, "Set Download Mode"},
    {"+DELTA", kSet | kTest, "Set FOTA Level Of Running"},
    {"+SYSEN", kRead | kSet | kTest, "(0,1)"},
    {"+GTPKGVER=1", kSet | kPlain, nullptr},
    {"+GTPKGVER", kRead | kPlain, nullptr},
    {"+DISK", kRead | kSet | kTest, "(0-1),(0-1),(0-2)"},
    {"+GTDIAGEN", kRead | kSet, nullptr},
    {"+GTPCIE", kRead | kSet | kTest, "(1)"},
    {"+GTLWMCONF", kSet | kTest, "Lwm2m Config"},
    {"+CFUN", kSet, nullptr},
    {"+GTCUSTPACKVER", kRead | kPlain, nullptr},
    {"+GTCFGELEMVER", kRead | kPlain, nullptr},
    {"+GTDEVPACKVER", kRead | kSet | kTest | kPlain, nullptr},
};

// Parameters: integers and strings; strings need no quotes and keep the ones they have.
const vant_at_param_spec k_int1[] = {{VANT_DATA_INT32, 0}};
// Each spec array is shared by every input row with the same parameter shape. The row's count must
// equal the array's length.
const vant_at_param_spec k_str1[] = {{VANT_DATA_STRING, 0}};
const vant_at_param_spec k_int2[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
const vant_at_param_spec k_int_str[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_STRING, 0}};
const vant_at_param_spec k_int3[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};

// Keys here are the set forms registered by k_cmds, plus the literal "+GTPKGVER=1". The parameter
// types must fit the act items that read them. "+DISK=" takes three ints because i_set_disk fills
// three elements from P0, P1 and P2. "+GTLWMCONF=" takes an int then a string for method and
// value. "+CGMR=", "+GMR=" and "+GTSAPFWVER=" have parameters here but no act row, so the test
// expects "+CGMR=" with one parameter and zero acts.
const vant_at_input_param_row k_inputs[] = {
    {"+CGMR=", k_int1, 1},       {"+GMR=", k_int1, 1},       {"+GTSAPFWVER=", k_int1, 1},
    {"+CGSN=", k_int1, 1},       {"+GSN=", k_int1, 1},       {"+GTLOGLVL=", k_int1, 1},
    {"+GTLOGTYPE=", k_int1, 1},  {"+DUMPEN=", k_int1, 1},    {"+GTUSBMODE=", k_int1, 1},
    {"+GTSD=", k_int1, 1},       {"+DELTA=", k_int1, 1},     {"+SYSEN=", k_int1, 1},
    {"+GTPKGVER=1", k_int1, 1},  {"+GTPCIE=", k_int1, 1},    {"+SYSCMD=", k_str1, 1},
    {"+GTDLMODE=", k_str1, 1},   {"+GTDEVPACKVER=", k_str1, 1},
    {"+MSTART=", k_int2, 2},     {"+GTDIAGEN=", k_int2, 2},  {"+CFUN=", k_int2, 2},
    {"+GTLWMCONF=", k_int_str, 2},
    {"+DISK=", k_int3, 3},
};

// Act items: {act, element, parameters that fill it, positions that print it}.
#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
// Read-type items fill nothing from parameters and print their element at output position 0.
ITEMS(i_manufacturer, {DEVICE_ACT_MANUFACTURER, E_DEVICE_MANUFACTURER, 0, P0});
ITEMS(i_model, {DEVICE_ACT_GET_MODEL_NAME, E_DEVICE_MODEL_NAME, 0, P0});
ITEMS(i_sw_version, {DEVICE_ACT_GET_SW_VERSION, E_DEVICE_SW_VERSION, 0, P0});
ITEMS(i_sap_version, {DEVICE_ACT_GET_SAP_VER, E_DEVICE_SAP_VERSION, 0, P0});
ITEMS(i_imei, {DEVICE_ACT_GET_IMEI, E_DEVICE_IMEI, 0, P0});
// Parameter 0 becomes E_DEVICE_SN_TYPE for the IMEI act, and the IMEI itself prints at position 0.
// sn_build reads that type back from the answer line to pick its text form.
ITEMS(i_imei_type, {DEVICE_ACT_GET_IMEI, E_DEVICE_SN_TYPE, P0, 0},
      {DEVICE_ACT_GET_IMEI, E_DEVICE_IMEI, 0, P0});
ITEMS(i_ati, {DEVICE_ACT_ATI, E_DEVICE_ATI, 0, P0});
ITEMS(i_hw_version, {DEVICE_ACT_GET_HW_VERSION, E_DEVICE_HW_VERSION, 0, P0});
ITEMS(i_sn, {DEVICE_ACT_GET_SN, E_DEVICE_SN, 0, P0});
// Set and get of the same setting share the element, so the value written by "+GTLOGLVL=" is the
// one "+GTLOGLVL?" prints.
ITEMS(i_set_log_lvl, {DEVICE_ACT_SET_LOG_LVL, E_DEVICE_LOG_LEVEL, P0, 0});
ITEMS(i_get_log_lvl, {DEVICE_ACT_GET_LOG_LVL, E_DEVICE_LOG_LEVEL, 0, P0});
ITEMS(i_set_log_type, {DEVICE_ACT_SET_LOG_TYPE, E_DEVICE_LOG_TYPE, P0, 0});
ITEMS(i_get_log_type, {DEVICE_ACT_GET_LOG_TYPE, E_DEVICE_LOG_TYPE, 0, P0});
// Both parameters go to one act: P0 fills the AT-ready state and P1 the SIM-ready state. The read
// form prints them back at positions 0 and 1 in the same order.
ITEMS(i_set_mstart, {DEVICE_ACT_SET_MESSAGE_NOTIFY_STATE, E_DEVICE_ATREADY_STATE, P0, 0},
      {DEVICE_ACT_SET_MESSAGE_NOTIFY_STATE, E_DEVICE_SIMREADY_STATE, P1, 0});
ITEMS(i_get_mstart, {DEVICE_ACT_GET_MESSAGE_NOTIFY_STATE, E_DEVICE_ATREADY_STATE, 0, P0},
      {DEVICE_ACT_GET_MESSAGE_NOTIFY_STATE, E_DEVICE_SIMREADY_STATE, 0, P1});
ITEMS(i_set_dumpen, {DEVICE_ACT_SET_DUMPEN, E_DEVICE_DUMP_SWITCH, P0, 0});
ITEMS(i_get_dumpen, {DEVICE_ACT_GET_DUMPEN, E_DEVICE_DUMP_SWITCH, 0, P0});
ITEMS(i_power_off, {DEVICE_ACT_POWER_OFF, E_DEVICE_POWER_OFF, 0, P0});
ITEMS(i_set_syscmd, {DEVICE_ACT_SET_SYSCMD, E_DEVICE_SYSCMD, P0, 0});
ITEMS(i_get_syscmd, {DEVICE_ACT_GET_SYSCMD, E_DEVICE_SYSCMD, 0, P0});
ITEMS(i_set_usb_mode, {DEVICE_ACT_SET_USB_MODE, E_DEVICE_USB_MODE, P0, 0});
ITEMS(i_get_usb_mode, {DEVICE_ACT_GET_USB_MODE, E_DEVICE_USB_MODE, 0, P0});
ITEMS(i_test_usb_mode, {DEVICE_ACT_TEST_USB_MODE, E_DEVICE_USB_MODE_LIST, 0, P0});
ITEMS(i_pcie_loopback, {DEVICE_ACT_GET_PCIELOOPBACK, E_DEVICE_PCIE_VALUE, 0, P0});
ITEMS(i_check_sd, {DEVICE_ACT_CHECK_SD, E_DEVICE_SD_PARAM, P0, 0});
ITEMS(i_dl_mode, {DEVICE_ACT_SET_GTDLMODE, E_DEVICE_DL_MODE, P0, 0});
ITEMS(i_delta, {DEVICE_ACT_SET_DELTA, E_DEVICE_DELTA_PARAM, P0, 0});
ITEMS(i_set_sysen, {DEVICE_ACT_STUB, E_DEVICE_SYSEN, P0, 0});
ITEMS(i_get_sysen, {DEVICE_ACT_GET_SYSEN, E_DEVICE_SYSEN, 0, P0});
// The operation id comes from the single int parameter of "+GTPKGVER=1". The act's
// E_DEVICE_PKG_VERSION_EXT answer is printed, and param_gtpkgver_set_response_build quotes it.
ITEMS(i_pkgver_set, {DEVICE_ACT_GTPKGVER_SET, E_DEVICE_PKG_OP_ID, P0, 0},
      {DEVICE_ACT_GTPKGVER_SET, E_DEVICE_PKG_VERSION_EXT, 0, P0});
// The three parameters, in order, fill the diag, adb and syscmd switches. "+DISK?" prints the same
// three elements at positions 0 to 2.
ITEMS(i_set_disk, {DEVICE_ACT_DISK_SET, E_DEVICE_DIAG_SWITCH, P0, 0},
      {DEVICE_ACT_DISK_SET, E_DEVICE_ADB_SWITCH, P1, 0},
      {DEVICE_ACT_DISK_SET, E_DEVICE_SYSCMD_SWITCH, P2, 0});
ITEMS(i_get_disk, {DEVICE_ACT_DISK_GET, E_DEVICE_DIAG_SWITCH, 0, P0},
      {DEVICE_ACT_DISK_GET, E_DEVICE_ADB_SWITCH, 0, P1},
      {DEVICE_ACT_DISK_GET, E_DEVICE_SYSCMD_SWITCH, 0, P2});
// E_DEVICE_DIAG_SWITCH is also the first +DISK element, so both commands touch the same element
// id.
ITEMS(i_set_diagen, {DEVICE_ACT_DIAGEN_SET, E_DEVICE_DIAG_SWITCH, P0, 0},
      {DEVICE_ACT_DIAGEN_SET, E_DEVICE_DIAG_TYPE, P1, 0});
ITEMS(i_get_diagen, {DEVICE_ACT_DIAGEN_GET, E_DEVICE_DIAG_SWITCH, 0, P0},
      {DEVICE_ACT_DIAGEN_GET, E_DEVICE_DIAG_TYPE, 0, P1});
ITEMS(i_get_pcie, {DEVICE_ACT_GET_PCIE, E_DEVICE_EXT, 0, P0});
// The value goes in from parameter 0, and the same act's E_DEVICE_EXT answer prints at position 0.
// That is the element "+GTPCIE?" prints too.
ITEMS(i_set_pcie, {DEVICE_ACT_SET_PCIE, E_DEVICE_PCIE_VALUE, P0, 0},
      {DEVICE_ACT_SET_PCIE, E_DEVICE_EXT, 0, P0});
// The method element is both filled from parameter 0 and printed at position 0. The value comes
// from parameter 1, the string of k_int_str.
ITEMS(i_lwm2m, {DEVICE_ACT_LWM2M_CONFIG, E_DEVICE_LWM2M_METHOD, P0, P0},
      {DEVICE_ACT_LWM2M_CONFIG, E_DEVICE_LWM2M_VALUE, P1, 0});
ITEMS(i_cfun, {DEVICE_ACT_SET_CFUN, E_DEVICE_CFUN_FUN, P0, 0},
      {DEVICE_ACT_SET_CFUN, E_DEVICE_CFUN_RST, P1, 0});
ITEMS(i_custpackver, {DEVICE_ACT_GET_CUSTPACKVER, E_DEVICE_CUSTPACK_VERSION, 0, P0});
ITEMS(i_cfgelemver, {DEVICE_ACT_GET_CFGELEMVER, E_DEVICE_CFGELEM_VERSION, 0, P0});
ITEMS(i_get_devpackver, {DEVICE_ACT_GET_DEVPACKVER, E_DEVICE_DEVPACK_VERSION, 0, P0});
ITEMS(i_set_devpackver, {DEVICE_ACT_SET_DEVPACKVER, E_DEVICE_DEVPACK_VERSION_SET, P0, 0});
ITEMS(i_test_devpackver, {DEVICE_ACT_TEST_DEVPACKVER, E_DEVICE_DEVPACK_TEMPLATE, 0, P0});
#undef ITEMS

// One group of module 9 per key.
#define ROW(key, items) {key, g_##items, 1}
// Wraps an item array in a one-entry group array for module M, with the item count taken from
// sizeof. ROW refers to g_<items>, so each item array used in k_acts needs its DECLARE_GROUP here,
// or the table does not compile.
#define DECLARE_GROUP(items) \
  const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
DECLARE_GROUP(i_manufacturer);
DECLARE_GROUP(i_model);
DECLARE_GROUP(i_sw_version);
DECLARE_GROUP(i_sap_version);
DECLARE_GROUP(i_imei);
DECLARE_GROUP(i_imei_type);
DECLARE_GROUP(i_ati);
DECLARE_GROUP(i_hw_version);
DECLARE_GROUP(i_sn);
DECLARE_GROUP(i_set_log_lvl);
DECLARE_GROUP(i_get_log_lvl);
DECLARE_GROUP(i_set_log_type);
DECLARE_GROUP(i_get_log_type);
DECLARE_GROUP(i_set_mstart);
DECLARE_GROUP(i_get_mstart);
DECLARE_GROUP(i_set_dumpen);
DECLARE_GROUP(i_get_dumpen);
DECLARE_GROUP(i_power_off);
DECLARE_GROUP(i_set_syscmd);
DECLARE_GROUP(i_get_syscmd);
DECLARE_GROUP(i_set_usb_mode);
DECLARE_GROUP(i_get_usb_mode);
DECLARE_GROUP(i_test_usb_mode);
DECLARE_GROUP(i_pcie_loopback);
DECLARE_GROUP(i_check_sd);
DECLARE_GROUP(i_dl_mode);
DECLARE_GROUP(i_delta);
DECLARE_GROUP(i_set_sysen);
DECLARE_GROUP(i_get_sysen);
DECLARE_GROUP(i_pkgver_set);
DECLARE_GROUP(i_set_disk);
DECLARE_GROUP(i_get_disk);
DECLARE_GROUP(i_set_diagen);
DECLARE_GROUP(i_get_diagen);
DECLARE_GROUP(i_get_pcie);
DECLARE_GROUP(i_set_pcie);
DECLARE_GROUP(i_lwm2m);
DECLARE_GROUP(i_cfun);
DECLARE_GROUP(i_custpackver);
DECLARE_GROUP(i_cfgelemver);
DECLARE_GROUP(i_get_devpackver);
DECLARE_GROUP(i_set_devpackver);
DECLARE_GROUP(i_test_devpackver);
#undef DECLARE_GROUP

// Maps each key form to its one group. Several forms share a group: "+CGMI" and "+CGMI?" both use
// i_manufacturer, and "I8", "+GTPKGVER" and "+GTPKGVER?" reuse i_sw_version. Forms with no row,
// such as "+CLAC?" or "+CGSN=?", register with zero acts, as the registration test expects.
const vant_at_act_info_row k_acts[] = {
    ROW("+CGMI", i_manufacturer),       ROW("+CGMI?", i_manufacturer),
    ROW("+GMI", i_manufacturer),        ROW("+GMI?", i_manufacturer),
    ROW("+CGMM", i_model),              ROW("+CGMM?", i_model),
    ROW("+GMM", i_model),               ROW("+GMM?", i_model),
    ROW("+CGMR", i_sw_version),         ROW("+CGMR?", i_sw_version),
    ROW("+GMR", i_sw_version),          ROW("+GMR?", i_sw_version),
    ROW("+GTSAPFWVER", i_sap_version),  ROW("+GTSAPFWVER?", i_sap_version),
    ROW("+CGSN", i_imei),               ROW("+CGSN?", i_imei),
    ROW("+GSN", i_imei),                ROW("+GSN?", i_imei),
    ROW("+CGSN=", i_imei_type),         ROW("+GSN=", i_imei_type),
    ROW("I", i_ati),                    ROW("I8", i_sw_version),
    ROW("I9", i_hw_version),            ROW("+CFSN", i_sn),
    ROW("+CFSN?", i_sn),                ROW("+GTLOGLVL=", i_set_log_lvl),
    ROW("+GTLOGLVL?", i_get_log_lvl),   ROW("+GTLOGTYPE=", i_set_log_type),
    ROW("+GTLOGTYPE?", i_get_log_type), ROW("+MSTART=", i_set_mstart),
    ROW("+MSTART?", i_get_mstart),      ROW("+DUMPEN=", i_set_dumpen),
    ROW("+DUMPEN?", i_get_dumpen),      ROW("+CPWROFF", i_power_off),
    ROW("+SYSCMD=", i_set_syscmd),      ROW("+SYSCMD?", i_get_syscmd),
    ROW("+GTUSBMODE=", i_set_usb_mode), ROW("+GTUSBMODE?", i_get_usb_mode),
    ROW("+GTUSBMODE=?", i_test_usb_mode), ROW("+PCIELP?", i_pcie_loopback),
    ROW("+GTSD=", i_check_sd),          ROW("+GTDLMODE=", i_dl_mode),
    ROW("+DELTA=", i_delta),            ROW("+SYSEN=", i_set_sysen),
    ROW("+SYSEN?", i_get_sysen),        ROW("+GTPKGVER", i_sw_version),
    ROW("+GTPKGVER?", i_sw_version),    ROW("+GTPKGVER=1", i_pkgver_set),
    ROW("+DISK=", i_set_disk),          ROW("+DISK?", i_get_disk),
    ROW("+GTDIAGEN=", i_set_diagen),    ROW("+GTDIAGEN?", i_get_diagen),
    ROW("+GTPCIE?", i_get_pcie),        ROW("+GTPCIE=", i_set_pcie),
    ROW("+GTLWMCONF=", i_lwm2m),        ROW("+CFUN=", i_cfun),
    ROW("+GTCUSTPACKVER", i_custpackver), ROW("+GTCUSTPACKVER?", i_custpackver),
    ROW("+GTCFGELEMVER", i_cfgelemver), ROW("+GTCFGELEMVER?", i_cfgelemver),
    ROW("+GTDEVPACKVER", i_get_devpackver), ROW("+GTDEVPACKVER?", i_get_devpackver),
    ROW("+GTDEVPACKVER=", i_set_devpackver), ROW("+GTDEVPACKVER=?", i_test_devpackver),
};
#undef ROW

// Declares a one-entry builder table that hands output position 0 to fn.
#define AT_POS0(name, fn) const vant_at_output_build_entry name[] = {{0, fn}}
AT_POS0(o_cgmm, param_cgmm_response_build);
AT_POS0(o_gmm, param_gmm_response_build);
AT_POS0(o_cgmr, param_cgmr_qm_response_build);
AT_POS0(o_gmr, param_gmr_qm_response_build);
AT_POS0(o_sapfwver, param_gtsapfwver_qm_response_build);
AT_POS0(o_ati8, param_ati8_response_build);
AT_POS0(o_cgsn, param_cgsn_response_build);
AT_POS0(o_gsn, param_gsn_response_build);
AT_POS0(o_cgmi, param_cgmi_response_build);
AT_POS0(o_gmi, param_gmi_response_build);
AT_POS0(o_ati9, param_ati9_response_build);
AT_POS0(o_pkgver_get, param_gtpkgver_get_response_build);
AT_POS0(o_pkgver_set, param_gtpkgver_set_response_build);
#undef AT_POS0

// Keys listed here get their text from a builder. Other keys fall back to the default formatter,
// where k_unquoted decides quoting. "+CGSN?" and "+CGSN=" share one builder, which tells them
// apart by key. "i8" and "i9" are written in lower case, and the registration test still finds a
// builder on "I9".
const vant_at_output_build_row k_outputs[] = {
    {"+CGMM?", o_cgmm, 1},       {"+GMM?", o_gmm, 1},
    {"+CGMR?", o_cgmr, 1},       {"+GMR?", o_gmr, 1},
    {"+GTSAPFWVER?", o_sapfwver, 1},
    {"i8", o_ati8, 1},
    {"+CGSN?", o_cgsn, 1},       {"+CGSN=", o_cgsn, 1},
    {"+GSN?", o_gsn, 1},         {"+GSN=", o_gsn, 1},
    {"+CGMI?", o_cgmi, 1},       {"+GMI?", o_gmi, 1},
    {"i9", o_ati9, 1},
    {"+GTPKGVER?", o_pkgver_get, 1}, {"+GTPKGVER", o_pkgver_get, 1},
    {"+GTPKGVER=1", o_pkgver_set, 1},
};

// Elements printed as bare text where no command builder takes over.
const uint32_t k_unquoted[] = {E_DEVICE_USB_MODE_LIST, E_DEVICE_MANUFACTURER, E_DEVICE_IMEI,
                               E_DEVICE_ATI,           E_DEVICE_MODEL_NAME,   E_DEVICE_SW_VERSION,
                               E_DEVICE_SAP_VERSION};

}  // namespace

// The registration test runs vant_app_device_early_init before this, for the element table the
// rows name.
void vant_device_at_info_init(void)
{
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs), k_acts,
                         vant_at_count_of(k_acts));
  // Runs after the command tables, because the builders attach to keys those tables register. A
  // failure is logged and the unquoted elements are still registered.
  int32_t rc = vant_at_cmd_reg_output_build_func(k_outputs, vant_at_count_of(k_outputs));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "reg_output_build_func err: %d", rc);
  // Each element is registered on its own, so one failure is logged and the rest still register.
  // The test then finds an output builder for these elements under this module id.
  for (uint32_t element : k_unquoted) {
    rc = vant_at_reg_string_param_unquoted_output(M, static_cast<int32_t>(element));
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "reg_string_param_unquoted_output err: %d\n", rc);
  }
}
