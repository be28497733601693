// The device module (module 9, "device"): identity, versions, log and debug switches and the
// other device settings, served as acts on the module's own thread. Start-up calls the four entry
// points in this order: log configuration, early init, init; shutdown calls the exit.
#pragma once

#include <cstdint>

#include "vant_device_data.h"
#include "vant_device_ids.h"

struct ind_data;

// First call of start-up: takes the module's data-manager handle (the first one opens and checks
// the databases), registers the DEVICE items and applies the stored log level and output mode.
// The negative data-manager result when the output mode cannot be read, else 0.
int vant_device_log_config_init(void);
// Registers the element table, declares indications (9, 0..4) and creates the module thread.
// 0; the failing step's result otherwise (logged; start-up goes on).
int vant_app_device_early_init(void);
// Registers the module's indication listeners and raises (9, 0), which runs the self-init on the
// module thread before any act. The result of raising it.
int vant_app_device_init(void);
// Releases the device adapter. 0.
int vant_app_device_exit(void);

// Callback on the device adapter's event list (QMI library thread). Event 1 (operating mode) is
// raised as indication (9, 1) with the same data: 0. Any other event: -1.
int vant_device_msg_process(uint32_t event, void *data, int32_t len, int32_t user);
// Every indication the module listens to, on the module thread: (9, 0) self-init, (9, 1)
// operating mode, (9, 3) factory restore, (9, 4) reboot, (29, 5) data-call state {u8 profile,
// u8 state}. 0 handled; -1 unknown id or no operating mode; 3 no data-call state.
int vant_device_msg_handle(ind_data *ind);

// The serial-number type (0..3 and above, as requested) of the latest +CGSN/+GSN request; 0
// before the first. Any thread.
int32_t vant_device_get_last_sn_type(void);
