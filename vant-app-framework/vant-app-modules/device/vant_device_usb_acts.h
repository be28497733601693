// USB composition mode and PCIe acts of the device module; the work is the USB and PCIe
// adapters'.
#pragma once

struct vant_act_ctx;

enum {
  VANT_PCIE_LSPCI_MAX = 194,  // bytes of lspci output in the +GTPCIE? text
  VANT_PCIE_OP_MAX = 4,
};

// +GTUSBMODE?, +GTUSBMODE=, +GTUSBMODE=?
int vant_device_act_get_usb_mode(vant_act_ctx *ctx);
int vant_device_act_set_usb_mode(vant_act_ctx *ctx);
int vant_device_act_test_usb_mode(vant_act_ctx *ctx);
// +PCIELP?, +GTPCIE?, +GTPCIE=
int vant_device_act_get_pcieloopback(vant_act_ctx *ctx);
int vant_device_act_get_pcie(vant_act_ctx *ctx);
int vant_device_act_set_pcie(vant_act_ctx *ctx);
