// The misc module's AT tables.
#pragma once

#include <cstdint>

#include "vant_data.h"

int vant_misc_at_info_init(void);
// "+GTNAROPEN?": the state alone when it is 0, else state, addresses, count and interval.
char *param_gtnaropen_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
