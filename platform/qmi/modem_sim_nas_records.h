// Records of the simulated NAS service made from its state keys (modem_sim_nas_records.cpp).
// Each fills a zeroed record from a key's JSON; false with err when the value does not fit.
#pragma once

#include <string>

#include <json-c/json.h>

#include "qmi_nas_v01.h"

bool fill_serving(json_object *o, nas_serving_system_body_v01 &b, std::string &err);
bool fill_sys_info(json_object *o, nas_sys_info_body_v01 &b, std::string &err);
// The signal key feeds both the signal answer and the error-rate answer (gsm_ber).
bool fill_signal(json_object *o, nas_get_sig_info_resp_msg_v01 &s, nas_get_err_rate_resp_msg_v01 &e,
                 std::string &err);
bool fill_cell_location(json_object *o, nas_get_cell_location_info_resp_msg_v01 &c, std::string &err);
bool fill_rf_band(json_object *o, nas_get_rf_band_info_resp_msg_v01 &b, std::string &err);
// plmn_names: checks the list and, given an answer, fills it for (mcc, mnc) when listed.
bool find_plmn_name(json_object *a, uint16_t mcc, uint16_t mnc, nas_get_plmn_name_resp_msg_v01 *resp,
                    std::string &err);
bool fill_home(json_object *o, nas_get_home_network_resp_msg_v01 &h, std::string &err);
// scan: the indication and its delay (after_ms, 1000 when not given).
bool fill_scan(json_object *o, nas_perform_incremental_network_scan_ind_msg_v01 &ind,
               unsigned &after_ms, std::string &err);
bool fill_sys_sel(json_object *o, nas_system_selection_body_v01 &p, std::string &err);
