// Start-up and shutdown entry points of the network service (module 4).
#pragma once

int vant_app_network_early_init(void);
int vant_app_network_init(void);
int vant_app_network_exit(void);
