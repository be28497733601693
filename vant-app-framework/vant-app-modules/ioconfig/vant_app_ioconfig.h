// Start-up and shutdown entry points of the I/O configuration service (module 30).
#pragma once

int vant_app_ioconfig_early_init(void);
int vant_app_ioconfig_init(void);
int vant_app_ioconfig_exit(void);
