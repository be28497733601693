// Start-up and shutdown entry points of the misc service (module 25).
#pragma once

int vant_app_misc_early_init(void);
int vant_app_misc_init(void);
int vant_app_misc_exit(void);
