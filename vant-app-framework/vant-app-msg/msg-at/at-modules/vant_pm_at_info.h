// The power-management module's AT commands.
#pragma once

#include <cstdint>

// Registers the pm tables; returns the result of the last registration step.
int32_t vant_pm_at_info_init(void);
