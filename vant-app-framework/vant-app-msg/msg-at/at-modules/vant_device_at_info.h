// The device module's AT commands: identity, versions, log and debug switches, USB and PCIe,
// download mode, LwM2M and CFUN, with the text builders of the answers the default formatter
// cannot give.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Registers the device tables (commands, parameters, acts, output builders, unquoted elements).
// A failing step is logged and the next one still runs.
void vant_device_at_info_init(void);

// Output builders (position builders of the AT registry): a malloc'ed text or none.
char *param_cgmi_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_gmi_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cgmm_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_gmm_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_cgmr_qm_response_build(vant_data_object *line, int32_t pos, const char *key,
                                   int32_t *status);
char *param_gmr_qm_response_build(vant_data_object *line, int32_t pos, const char *key,
                                  int32_t *status);
char *param_gtsapfwver_qm_response_build(vant_data_object *line, int32_t pos, const char *key,
                                         int32_t *status);
char *param_ati8_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_ati9_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
// Serial numbers: a missing text fails the answer (status 1).
char *param_cgsn_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
char *param_gsn_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status);
// "<software>_<OEM pack>.<operator pack>_<AP version>" in quotes, from the act's software
// version and the version files.
char *param_gtpkgver_get_response_build(vant_data_object *line, int32_t pos, const char *key,
                                        int32_t *status);
char *param_gtpkgver_set_response_build(vant_data_object *line, int32_t pos, const char *key,
                                        int32_t *status);
