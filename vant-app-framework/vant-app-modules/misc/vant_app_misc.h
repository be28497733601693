// Start-up and shutdown entry points of the misc service (module 25).
#pragma once

#include <cstdint>

int vant_app_misc_early_init(void);
int vant_app_misc_init(void);
int vant_app_misc_exit(void);
// The m2m event listener: event 3 (NV change report) becomes indication (25, 0).
int vant_m2m_msg_process(uint32_t event, void *data, int32_t len, int32_t user);
