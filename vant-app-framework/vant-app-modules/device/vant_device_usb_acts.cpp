// USB composition mode and PCIe tests.
#include "vant_device_usb_acts.h"

#include <string>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_pcie_pal.h"
#include "vant_device_usb_pal.h"
#include "vant_log.h"

namespace {

// Serves the USB mode and PCIe acts by passing each request to the USB and PCIe adapters and
// putting their answers into the response. The getters create the response before calling the
// adapter. set_pcie first checks the operation code. It then runs a loopback check, a role query
// that answers RC or EP, or a clock test. Codes 0 and 1 simply return 0.
enum { PCIE_OP_LOOPBACK = 2, PCIE_OP_ROLE = 3, PCIE_OP_CLOCK = 4 };

int loopback_state(void)
{
  // The state comes from the adapter's return value; this function does not use buf's content
  // afterwards.
  char buf[4] = {};
  return vant_pcie_pal_loopback_function_vol(buf);
}

}  // namespace

int vant_device_act_get_usb_mode(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  int32_t mode = 0;
  int rc = vant_device_usb_pal_read_usb_mode_cfg(&mode);
  VANT_LOG(VANT_LOG_INFO, "usb_mode = %d, ret = %d\n", mode, rc);
  // An adapter failure code is returned unchanged, and the response gets no item.
  if (rc != 0)
    return rc;
  rc = vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_USB_MODE, mode);
  VANT_LOG(VANT_LOG_INFO, "ret = %d\n", rc);
  return rc;
}

int vant_device_act_set_usb_mode(vant_act_ctx *ctx)
{
  int32_t mode = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_USB_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
    return 502;
  }
  VANT_LOG(VANT_LOG_INFO, "usb_mode = %d\n", mode);
  return vant_device_pal_set_usb_mode(mode);
}

int vant_device_act_test_usb_mode(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  char list[VANT_USB_MODE_LIST_SIZE] = {};
  int rc = vant_device_usb_pal_get_usb_mode(list);
  VANT_LOG(VANT_LOG_DEBUG, "usbmode = %s\n", list);
  if (rc == 0)
    vant_add_act_data_ele_str(rsp, 0, E_DEVICE_USB_MODE_LIST, list);
  return rc;
}

int vant_device_act_get_pcieloopback(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  // The adapter's value is answered as it is. The tests show 0 and 1 for a node holding 0 or 1,
  // and 2 for any other content or no node.
  int state = loopback_state();
  VANT_LOG(VANT_LOG_DEBUG, "pcieloopback ret = %d\n", state);
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_PCIE_VALUE, state);
  return 0;
}

int vant_device_act_get_pcie(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp) {
    VANT_LOG(VANT_LOG_ERR, "p_rsp_msg is NULL\n");
    return -1;
  }
  // One byte beyond VANT_PCIE_LSPCI_MAX holds the terminator; the test shows longer lspci output
  // cut to that many bytes.
  char listing[VANT_PCIE_LSPCI_MAX + 1];
  if (vant_pcie_get_lspci(listing, sizeof listing) != 0)
    return -1;
  std::string text = "\r\n" + std::string(listing) + "\r\n";
  vant_add_act_data_ele_str(rsp, 0, E_DEVICE_EXT, text.c_str());
  return 0;
}

int vant_device_act_set_pcie(vant_act_ctx *ctx)
{
  int32_t op = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_PCIE_VALUE, &op) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't operator\r\n");
    return 3;
  }
  // The unsigned cast refuses negative codes together with those above 4.
  if (static_cast<uint32_t>(op) > VANT_PCIE_OP_MAX) {
    VANT_LOG(VANT_LOG_ERR, "invalid loopback id=%d\r\n", op);
    return 3;
  }
  switch (op) {
    case PCIE_OP_LOOPBACK:
      // Only loopback state 1 passes; a state of 0 or 2 answers -1, and no item is added.
      return loopback_state() == 1 ? 0 : -1;
    case PCIE_OP_ROLE: {
      vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
      if (!rsp) {
        VANT_LOG(VANT_LOG_ERR, "p_rsp_msg is NULL\n");
        return -1;
      }
      int rc = vant_add_act_data_ele_str(rsp, 0, E_DEVICE_EXT,
                                         vant_pcie_pal_is_present() == 0 ? "RC" : "EP");
      if (rc != 0)
        VANT_LOG(VANT_LOG_ERR, "Add E_DEVICE_EXT failed: %d\n", rc);
      return 0;
    }
    case PCIE_OP_CLOCK:
      return vant_pcie_clk_get();
    default:  // 0 and 1 need nothing
      return 0;
  }
}
