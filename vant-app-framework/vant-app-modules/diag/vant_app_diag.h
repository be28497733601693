// Start-up and shutdown entry points of the diagnostics service (module 20).
#pragma once

int vant_app_diag_early_init(void);
int vant_app_diag_init(void);
int vant_app_diag_exit(void);
