// The SIM service's AT commands: card state, PIN counters and locks, identities, card type,
// logical channels, NV and file access, serial numbers and the factory challenge, with the text
// builders of the answers the default formatter cannot give.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Registers the usim tables (commands, parameters, acts, unquoted elements, output builders).
// A failing step is logged and the next one still runs.
void vant_usim_at_info_init(void);

// Output builders: a malloc'ed text, or none with status 1 when the element is missing or holds
// a value they cannot print.
char *param_cpin_status_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_clck_status_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cpinr_format_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cimi_format_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cimi_set_format_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_gtsn_get_format_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_gtftidauth_format_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
