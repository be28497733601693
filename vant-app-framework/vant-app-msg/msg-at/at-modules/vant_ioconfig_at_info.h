// The I/O configuration module's AT commands.
#pragma once

// Registers the IOCONFIG tables; a failing step is logged and the next one still runs.
void vant_ioconfig_at_info_init(void);
