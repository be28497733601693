// PCIe adapter of the device service: the loopback and clock-test nodes of the PCIe controllers,
// whether the root-complex controller is present, and the output of lspci. Each call reads once
// and keeps no state.
#pragma once

// The loopback node's text into buf (size bytes, at most size - 1 read, NUL-terminated; empty
// when the node is missing). 0; -1 when the reading process cannot be started or without buf.
int vant_system_gtpcie_loopback_get(char *buf, int size);

// The loopback function state, read into buf (at least 4 bytes): 0 or 1 when the node's first
// character is '0' or '1'; 2 for anything else or a failed read.
int vant_pcie_pal_loopback_function_vol(char *buf);

// 0 when the root-complex controller is present, else -1.
int vant_pcie_pal_is_present(void);

// 0 when the clock-test text begins with 'C'; -1 otherwise or when it cannot be read.
int vant_pcie_clk_get(void);

// The output of lspci into buf (size bytes, at most size - 1 kept, NUL-terminated). 0; -1 when
// lspci cannot be started or without buf.
int vant_pcie_get_lspci(char *buf, int size);
