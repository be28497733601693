// The AT module's own command tables: ATE, ATV, +CMEE, +GTURCMODE and the refused S3 to S5.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Registers the tables; failing steps are logged and the next step still runs.
void vant_at_at_info_init(void);

// Input builders of the echo and verbose elements: the value comes from the command's key
// ("E1" sets echo 1, "E" and "E0" set 0; "V1" sets verbose 1, "V0" sets 0). A new int32.
void *param_ate_mode_build(vant_data_object *obj, int32_t element_id, const char *key,
                           int32_t *status);
void *param_atv_mode_build(vant_data_object *obj, int32_t element_id, const char *key,
                           int32_t *status);
