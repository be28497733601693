// The network module's AT commands: signal, registration state and URC modes, +GTPING and
// +GTEMMC, with the rows of the network commands that have no command record and the text
// builders of all of them.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Registers the network tables. A failing step is logged and the next one still runs.
void vant_network_at_info_init(void);

// Registration state of a line: 0 registered, 1 nothing to show, 2 rejected.
int32_t vant_network_at_is_registered(vant_data_object *line, uint32_t state_id, uint32_t cause_id);

// Position builders: a malloc'ed text or none.
#define VANT_NETWORK_OUT_BUILDER(name) \
  char *name(vant_data_object *line, int32_t pos, const char *key, int32_t *status)
VANT_NETWORK_OUT_BUILDER(param_cs_lac_build);
VANT_NETWORK_OUT_BUILDER(param_lac_build);
VANT_NETWORK_OUT_BUILDER(param_tac_build);
VANT_NETWORK_OUT_BUILDER(param_cs_cell_id_build);
VANT_NETWORK_OUT_BUILDER(param_cell_id_build);
VANT_NETWORK_OUT_BUILDER(param_rac_build);
VANT_NETWORK_OUT_BUILDER(param_access_tech_build);
VANT_NETWORK_OUT_BUILDER(param_cause_type_build);
VANT_NETWORK_OUT_BUILDER(param_cs_reject_cause_build);
VANT_NETWORK_OUT_BUILDER(param_ps_reject_cause_build);
VANT_NETWORK_OUT_BUILDER(param_gtping_result_build);
VANT_NETWORK_OUT_BUILDER(param_cops_param_build);
VANT_NETWORK_OUT_BUILDER(param_cops_format_build);
VANT_NETWORK_OUT_BUILDER(param_gtrat_act_build);
VANT_NETWORK_OUT_BUILDER(param_gtact_param_build);
VANT_NETWORK_OUT_BUILDER(param_gtccinfo_build);
VANT_NETWORK_OUT_BUILDER(param_gtcainfo_build);
VANT_NETWORK_OUT_BUILDER(param_gtcelllock_param_build);
#undef VANT_NETWORK_OUT_BUILDER

// Element builders: output ones return a malloc'ed text, input ones a malloc'ed int32 or none.
#define VANT_NETWORK_ELE_BUILDER(name) \
  void *name(vant_data_object *obj, int32_t element_id, const char *key, int32_t *status)
VANT_NETWORK_ELE_BUILDER(param_rxlev_build);
VANT_NETWORK_ELE_BUILDER(param_rsrq_build);
VANT_NETWORK_ELE_BUILDER(param_rsrp_build);
VANT_NETWORK_ELE_BUILDER(param_ss_rsrq_build);
VANT_NETWORK_ELE_BUILDER(param_ss_rsrp_build);
VANT_NETWORK_ELE_BUILDER(param_ss_sinr_build);
VANT_NETWORK_ELE_BUILDER(param_creg_mode_build);
VANT_NETWORK_ELE_BUILDER(param_prefer_rat_adapt_build);
VANT_NETWORK_ELE_BUILDER(param_gtplmnlock_state_build);
VANT_NETWORK_ELE_BUILDER(param_cainfo_en_build);
VANT_NETWORK_ELE_BUILDER(param_gtcelllock_state_build);
VANT_NETWORK_ELE_BUILDER(param_cops_mode_build);
VANT_NETWORK_ELE_BUILDER(param_cops_format_in_build);
#undef VANT_NETWORK_ELE_BUILDER
