// The SMS module's AT commands: settings, storages, reading, listing, deleting, sending and the
// delta download, with the builders of the status and text columns of +CMGR and +CMGL.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Registers the SMS tables; a failing step is logged and the next one still runs.
void vant_sms_at_info_init(void);

// Output builders (position builders of the AT registry).
char *param_cmgl_stat_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cmgl_data_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cmgl_test_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cmgd_test_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
// Input builder of the +CMGL status element: only declines or refuses.
void *param_cmgl_stat_input_build(vant_data_object *obj, int32_t element_id, const char *key,
                                  int32_t *status);
