// AT line parser, parameter checks, response buffer, answer formatter and CME errors.
//
// vant_at_cmd_parser turns one command line into a registry lookup, checks the parameters, builds
// one request per act and hands the command context to vant_at_act_cmd_send. It answers by itself
// (frame type 1) the bare "AT" and every line it refuses. When the last act of a command has
// finished, vant_at_cmd_rsp_format writes the answer into a vant_at_rsp, which
// vant_at_cmd_sent_rsp_ptr sends as one AT frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vant_act.h"
#include "vant_at_info.h"
#include "vant_data.h"
#include "vant_thread_cmd.h"

enum {
  VANT_AT_NAME_SIZE = 64,
  VANT_AT_KEY_SIZE = 128,
  VANT_AT_MAX_PARAMS = 150,
  // Positions are 16-bit: longer lines are refused.
  VANT_AT_MAX_LINE = 65535,
};

enum vant_at_form {
  VANT_AT_FORM_BAD = -1,
  VANT_AT_FORM_PLAIN = 0,  // plain or set form
  VANT_AT_FORM_READ = 1,   // "?"
  VANT_AT_FORM_TEST = 2,   // "=?"
};

// Error numbers of the parser and formatter. Only 302 and 312 reach the client (frame code).
enum {
  VANT_AT_ERR_NO_END = 300,         // set form without CR or LF
  VANT_AT_ERR_NOT_HANDLED = 302,    // not served here: the client passes the line to the modem
  VANT_AT_ERR_LINE_BUILD = 305,     // a per-command output builder failed
  VANT_AT_ERR_INPUT_BUILD = 306,    // an input element builder failed
  VANT_AT_ERR_ELEMENT_BUILD = 307,  // an output element builder failed
  VANT_AT_ERR_NOT_QUOTED = 308,
  VANT_AT_ERR_NOT_INT = 309,
  VANT_AT_ERR_REFUSED = 312,
};

// Data-mode elements of an act response (AT module's element space).
enum : uint32_t {
  VANT_AT_ELE_PROMPT = 0x20000,   // string
  VANT_AT_ELE_TIMEOUT = 0x20002,  // int32, seconds
};

// One parsed line. Owned by the parser, then by the command context; the formatter frees it.
struct vant_at_cmd {
  uint32_t value;        // value word of the command frame, echoed in every answer frame
  uint16_t param_count;  // commas outside quotes; set form: + 1 when text follows "="
  uint16_t eq_pos;       // first "=" outside quotes in the normalized line, 0 none
  uint16_t qu_pos;       // first "?" outside quotes, 0 none
  uint16_t prefix_pos;   // first "+" or "$" outside quotes, 0 none
  uint16_t end_pos;      // last character before the CR or LF, 0 when the line had none
  int32_t form;          // vant_at_form
  char name[VANT_AT_NAME_SIZE];       // after "AT" up to "=", "?" or the end
  char key[VANT_AT_KEY_SIZE];         // primary lookup key
  char count_key[VANT_AT_KEY_SIZE];   // set form: name "=" count; else ""
  const vant_at_cmd_reg *reg;         // the record the parser found (records live for ever)
};

// Parameter table entry: {id 0, value type, value or none}, i.e. a vant_data_ele.
typedef vant_data_ele vant_at_param;

// Entry point for every command frame, on the AT module's thread. text is the NUL-terminated
// line, value the frame's value word, node the frame's command node (answers go to its client).
// Always 0.
int32_t vant_at_cmd_parser(const char *text, uint32_t value, vant_cmd_q_data *node);

// Normalizes text into out (at least strlen(text) + 1 bytes) and fills the positions, form and
// param_count of cmd. Returns the normalized length, or -1 when the line is longer than
// VANT_AT_MAX_LINE.
int32_t vant_at_cmd_normalize(const char *text, char *out, vant_at_cmd *cmd);
// Fills name, key and count_key from a normalized line starting with "AT". 0;
// VANT_AT_ERR_NO_END for a set or plain form without line end; VANT_AT_ERR_NOT_HANDLED when the
// name does not fit (the keys stay empty and no lookup can match).
int32_t vant_at_cmd_abstract_hash_key(const char *line, vant_at_cmd *cmd);

// Checks parameter index given as text against reg's specs and stores its value in
// params[index] (whose type the caller set). 0, VANT_AT_ERR_NOT_QUOTED or VANT_AT_ERR_NOT_INT.
int32_t vant_at_check_input_param_val(int32_t index, const char *text, vant_at_param *params,
                                      const vant_at_cmd_reg *reg);
// 0 when the element equals the entry's value under the element's type, else 1.
int32_t vant_param_val_obj_compare(const vant_data_ele *param, const vant_at_param_cmp_entry *entry);

// Response buffer: up to 20 chunks of 1024 characters, each NUL-terminated; the text is the
// chunks in order. Lives on the caller's stack.
enum {
  VANT_AT_RSP_CHUNK = 1024,
  VANT_AT_RSP_MAX_CHUNKS = 20,
  VANT_AT_RSP_MAX = VANT_AT_RSP_CHUNK * VANT_AT_RSP_MAX_CHUNKS,
};

struct vant_at_rsp {
  char *chunks[VANT_AT_RSP_MAX_CHUNKS];
  int32_t lengths[VANT_AT_RSP_MAX_CHUNKS];
  int32_t count;  // chunks in use, 1 after init
};

void vant_at_rsp_init(vant_at_rsp *rsp);
// Appends; what does not fit in 20480 characters is dropped ("rsp too long").
void vant_at_rsp_add(vant_at_rsp *rsp, const char *text);
void vant_at_rsp_add_len(vant_at_rsp *rsp, const char *data, int32_t length);
void vant_at_rsp_free(vant_at_rsp *rsp);
void vant_at_rsp_logprint(const vant_at_rsp *rsp);
// Characters in the buffer.
int32_t vant_at_rsp_length(const vant_at_rsp *rsp);
// Appends a final result text. When the answer has no room left for it, the information text is
// cut (and its line closed) so that the answer still ends with the final result text.
void vant_at_rsp_add_final(vant_at_rsp *rsp, const char *text);

// Sends the buffer's text and its NUL as one AT frame {magic, code, type, length, value} to the
// client of node, in pieces of 4096 bytes. Always 0.
int32_t vant_at_cmd_sent_rsp_ptr(uint16_t type, int16_t code, uint32_t value, const vant_at_rsp *rsp,
                                 const vant_cmd_q_data *node);

// Writes the answer of a command whose acts have all finished into rsp (initialised by the
// caller). 0 when rsp holds the complete answer, or when the command entered data mode: then
// *prompt_out gets a malloc'ed prompt and *timeout_out the time-out (either may be none).
// VANT_AT_ERR_LINE_BUILD or VANT_AT_ERR_ELEMENT_BUILD when an output builder failed: rsp is not
// to be sent. In every case ctx->cmd is freed and cleared: read ctx->cmd->value before the call.
int32_t vant_at_cmd_rsp_format(vant_module_act_data *ctx, vant_at_rsp *rsp, char **prompt_out,
                               int32_t *timeout_out);

// Final result texts of the verbose mode: "\r\nOK\r\n" / "0\r", "\r\nERROR\r\n" / "4\r".
const char *vant_at_ok_text(uint32_t verbose);
const char *vant_at_error_text(uint32_t verbose);

// CME error table.
struct vant_cme_error_row {
  uint32_t internal_error;  // 0 in every row
  uint32_t code;
  const char *text;
};
extern const vant_cme_error_row vant_cme_error_table[];
// The text of a CME code, or none.
const char *vant_get_cme_string(int32_t code);
// 0 for 0; else the code of the row whose internal error equals the value, -1 when none.
int32_t vant_get_cme_code_by_index(int32_t internal_error);

// Log masking. Lines of commands that carry PINs, PUKs, passwords, the factory-access answer or
// LwM2M server credentials (+CPIN, +CPWD, +CLCK, +CPINR, +GTFTIDAUTH, +GTSN, +GTLWMCONF) must
// never reach the log with their parameters. Returns text when it names none of them (case and
// blanks ignored), else a copy in buf with everything after the command name replaced by "***"
// (a bare "?", "=" or "=?" stays).
// Every log line that shows a command line, name or key goes through it.
const char *vant_at_log_mask(const char *text, char *buf, size_t size);
// 1 when text names one of those commands.
int vant_at_is_secret(const char *text);

// Provided by the AT module (dispatcher and act fan-out).
uint32_t vant_at_get_verbose_mode(void);
uint32_t vant_at_get_cmee_mode(void);
// Takes the context (with its parsed command) over whatever it returns: it answers the command
// exactly once and frees the context. The parser only logs a non-zero result.
int32_t vant_at_act_cmd_send(vant_module_act_data *ctx, vant_cmd_q_data *node);
