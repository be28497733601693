// Start-up and shutdown entry points of the positioning service (module 24).
#pragma once

int vant_app_gnss_early_init(void);
int vant_app_gnss_init(void);
int vant_app_gnss_exit(void);
