// Steps of the parser that its own files share (and the tests drive).
#pragma once

#include <string>

#include "vant_at_parser.h"

// Log form of a line, name or key (vant_at_log_mask on a stack buffer). The text it shows may be
// the original: use it only while that lives.
struct vant_at_masked {
  char buf[160];
  const char *text;
  explicit vant_at_masked(const char *s) : text(vant_at_log_mask(s ? s : "", buf, sizeof buf)) {}
};

// What the parser makes of one line: either its own answer (text, frame code) or a command
// context, holding the parsed command, for the act fan-out.
struct vant_at_parse_result {
  const char *text;           // static answer text, none when ctx is set
  int16_t code;               // frame code of that answer: 0, 302 or 312
  vant_module_act_data *ctx;  // takes the parsed command; none when text is set
};

// The whole of vant_at_cmd_parser except sending: verbose is the AT module's verbose mode.
vant_at_parse_result vant_at_parse_line(const char *text, uint32_t value, uint32_t verbose);

// vant_at_cmd_rsp_format with the verbose and CMEE modes given.
int32_t vant_at_format_answer(vant_module_act_data *ctx, vant_at_rsp *rsp, char **prompt_out,
                              int32_t *timeout_out, uint32_t verbose, uint32_t cmee);

// The error answer of a failed command: a "+CME ERROR" line in the CMEE mode's form when CMEE is
// on and a code is known (cme_code, else the code of result), otherwise the plain error text.
std::string vant_at_error_answer(int32_t cme_code, int32_t result, uint32_t verbose, uint32_t cmee);

// The AT frame of a response buffer: header, text and NUL; *len its size. The caller frees it.
uint8_t *vant_at_rsp_frame(uint16_t type, int16_t code, uint32_t value, const vant_at_rsp *rsp,
                           uint32_t *len);

// Builds the command context of a looked-up command: one act entry per act node of reg, each with
// its serialized request. The caller holds the registry's read lock. 0 with *out set (the context
// does not hold cmd yet); -1 when an act's module has no element table or a request cannot be
// encoded; VANT_AT_ERR_INPUT_BUILD when an input builder failed. On failure nothing is left over.
int32_t vant_at_construct_act_data(const vant_at_cmd *cmd, const vant_at_cmd_reg *reg,
                                   const vant_at_param *params, vant_module_act_data **out);

// Frees the values of the first count parameters.
void vant_at_free_params(vant_at_param *params, int32_t count);

// Releases a value of that type (none is accepted).
void vant_at_release_value(int32_t type, void *value);
