// Start-up and shutdown entry points of the power-management service (module 12).
#pragma once

int vant_pm_early_init(void);
int vant_pm_init(void);
int vant_pm_exit(void);
