// Start-up and shutdown entry points of the SIM service (module 5).
#pragma once

int vant_app_usim_early_init(void);
int vant_app_usim_init(void);
int vant_app_usim_exit(void);
// Start-up check (main thread): puts the modem into low power when no SIM card is inserted.
int Vant_PC_set_lpw_mode_by_sim_status(void);
