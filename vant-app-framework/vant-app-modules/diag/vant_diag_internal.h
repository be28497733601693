// Shared inside the diag module.
#pragma once

#include <string>
#include <vector>

struct vant_act_ctx;

// Target checks and the diagnosis run.
int vant_is_domain(const char *text);
int vant_is_number(const char *text);
// Runs argv (no shell), keeping at most 1023 bytes of its standard output in out. 0 output
// captured; 4 not started; 6 no output; 5 exit status other than 0 (wins over 0 and 6).
int vant_get_cmd_resp(const char *const argv[], std::string *out);
// At most 64 non-empty lines of at most 127 characters.
std::vector<std::string> vant_resp_split(const std::string &text);

int vant_diag_act_diagnosis_set(vant_act_ctx *ctx);
int vant_diag_act_diagnosis_boot(vant_act_ctx *ctx);
int vant_diag_act_diagnosis_get(vant_act_ctx *ctx);
