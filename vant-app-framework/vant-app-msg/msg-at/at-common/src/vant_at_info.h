// The AT command registry: what every command key means to the AT engine.
//
// Modules register static tables at start-up (vant_core_at_info_init / vant_module_at_info_init);
// the registry keeps pointers into them, so they must live as long as the process. A key is the
// command name in upper case followed by its form suffix: "" plain, "=?" test, "=" set, "?" read.
// A set form chosen by its parameter count is a plain row named like "+GTPKGVER=1".
//
//   static const vant_at_cmd_row k_cmds[] = {{"+CSQ", VANT_AT_FLAG_PLAIN, nullptr}};
//   static const vant_at_act_item k_csq_items[] = {{0x40005, 0x40010, 0, 0x1}};
//   static const vant_at_act_group k_csq_group[] = {{4, k_csq_items, 1}};
//   static const vant_at_act_info_row k_acts[] = {{"+CSQ", k_csq_group, 1}};
//   vant_at_cmd_reg_cmd(k_cmds, 1);
//   vant_at_cmd_reg_act_info(k_acts, 1);
//
// Registration and lookups are safe from any thread: one reader-writer lock guards all tables.
#pragma once

#include <cstdint>

#include "vant_data.h"

struct vant_at_cmd;

// Flags of a command row; the four form bits are consumed by registration.
enum vant_at_cmd_flag : uint32_t {
  VANT_AT_FLAG_PLAIN = 0x01,
  VANT_AT_FLAG_TEST = 0x02,  // the row's test text is kept on every record the row creates
  VANT_AT_FLAG_SET = 0x04,
  VANT_AT_FLAG_READ = 0x08,
  VANT_AT_FLAG_FORMS = 0x0f,
  VANT_AT_FLAG_ANY_ACT_OK = 0x10,  // several acts: answer if at least one succeeded
  VANT_AT_FLAG_NO_PREFIX = 0x20,   // information lines carry no "name: " prefix
  VANT_AT_FLAG_REFUSED = 0x40,     // the parser answers 312
};

// Attributes of a parameter spec.
enum vant_at_param_attr : uint32_t {
  VANT_AT_PARAM_REPEAT = 0x2,         // on the last spec: any number of further parameters like it
  VANT_AT_PARAM_QUOTED = 0x4,         // a non-empty string must be double-quoted; quotes kept
  VANT_AT_PARAM_QUOTED_STRIP = 0x8,   // a non-empty string must be double-quoted; quotes removed
};

enum vant_at_direction {
  VANT_AT_DIR_INPUT = 0,   // parameters to request elements
  VANT_AT_DIR_OUTPUT = 1,  // response elements to text
  VANT_AT_DIR_COUNT = 2,
};

// Registration result codes.
enum {
  VANT_AT_REG_BAD_TABLE = 3,
  VANT_AT_REG_NO_TABLE = 4,
  VANT_AT_REG_DUPLICATE = 310,
  VANT_AT_REG_ROWS_FAILED = 311,
};

// Builds the text of one output position of one answer line. line is the line object (none when
// the position has no value on this line), pos the position, key the command key. Status is 0 on
// entry: leave it 0 to append the text (after "," unless pos is 0); set 3 to append it raw, every
// byte 0xE6 becoming NUL; anything else fails the answer (305). Returns a malloc'ed text the
// formatter frees, or none to print nothing.
typedef char *(*vant_at_output_build_fn)(vant_data_object *line, int32_t pos, const char *key,
                                         int32_t *status);

// Element builder.
// Input direction: obj is the object of the selected parameters (none when none was selected);
// returns a malloc'ed value of the element's type that the request takes over, or none. Status 1
// fails the command (306); status 2 declines, and the element is made as without a builder.
// Output direction: obj is the line object; returns a malloc'ed text (cast to void *) or none;
// a non-zero status fails the answer (307).
typedef void *(*vant_at_param_build_fn)(vant_data_object *obj, int32_t element_id, const char *key,
                                        int32_t *status);

struct vant_at_cmd_row {
  const char *name;       // as written after "AT": "+CGSN", "I9", "+GTPKGVER=1"
  uint32_t flags;         // vant_at_cmd_flag bits
  const char *test_text;  // the test-form answer, may be none
};

struct vant_at_param_spec {
  uint32_t type;  // vant_data_value_type: 2 integer, 4 string
  uint32_t attr;  // vant_at_param_attr bits
};

struct vant_at_input_param_row {
  const char *key;  // full key, such as "+CGSN="
  const vant_at_param_spec *specs;
  int32_t count;
};

struct vant_at_act_item {
  uint32_t act_id;      // (module id << 16) | handler index
  uint32_t element_id;  // (module id << 16) | n
  uint32_t input_mask;  // bit i: parameter i fills the element; bit 31: so does every later one
  uint32_t output_mask; // bit j: the response element is printed at position j
};

struct vant_at_act_group {
  uint32_t m_id;  // destination module of the group's acts
  const vant_at_act_item *items;
  int32_t count;
};

struct vant_at_act_info_row {
  const char *key;
  const vant_at_act_group *groups;
  int32_t count;
};

struct vant_at_output_build_entry {
  int32_t pos;
  vant_at_output_build_fn fn;
};

struct vant_at_output_build_row {
  const char *key;
  const vant_at_output_build_entry *entries;
  int32_t count;
};

struct vant_at_param_build_row {
  int32_t element_id;  // full id
  vant_at_param_build_fn fn;
};

// value: the integer itself for integer elements (types 0 to 2), else a pointer to the value
// (a string for type 4). mapped: in the output direction the text printed for that value; in the
// input direction the request value: the integer itself (cast) for integer elements, else a
// pointer to the value.
struct vant_at_param_cmp_entry {
  intptr_t value;
  const void *mapped;
};

struct vant_at_param_cmp_row {
  int32_t element_id;
  const vant_at_param_cmp_entry *entries;
  int32_t count;
};

// What the registry builds from the rows.

struct vant_at_output_source {
  uint32_t m_id;
  uint32_t act_id;
  uint32_t element_id;
};

struct vant_at_output_slot {
  vant_at_output_source *sources;  // registration order, no duplicates
  int32_t source_count;
  vant_at_output_build_fn fn;      // per-command builder, or none
};

struct vant_at_input_entry {
  uint32_t element_id;
  uint32_t input_mask;
};

struct vant_at_act_node {
  uint32_t m_id;
  uint32_t act_id;
  int32_t input_count;
  vant_at_input_entry *inputs;  // one per item with a non-zero input mask, in item order
};

// One per key; allocated by the registry and never freed.
struct vant_at_cmd_reg {
  char *key;                 // upper case, owned
  uint32_t form;             // the form bit that created the record
  uint32_t flags;            // row flags without the form bits
  const char *test_text;     // borrowed; only when the row has the test form
  int32_t param_count;       // number of specs, 0 until an input row is registered
  const vant_at_param_spec *param_specs;
  uint32_t output_mask;
  int32_t output_count;      // highest bit of output_mask + 1
  vant_at_output_slot *outputs;
  int32_t act_count;
  vant_at_act_node *acts;    // order of first registration
};

// Registration (0 success; the codes above or -1).
int32_t vant_at_cmd_reg_cmd(const vant_at_cmd_row *rows, int32_t count);
int32_t vant_at_cmd_info_reg(vant_at_cmd_reg **records, int32_t count);
int32_t vant_at_cmd_reg_input_param(const vant_at_input_param_row *rows, int32_t count);
int32_t vant_at_cmd_reg_act_info(const vant_at_act_info_row *rows, int32_t count);
int32_t vant_at_cmd_reg_output_build_func(const vant_at_output_build_row *rows, int32_t count);
int32_t vant_at_cmd_reg_param_build_func(uint32_t direction, uint32_t m_id,
                                         const vant_at_param_build_row *rows, int32_t count);
// 3 unless direction < 2, rows given and count non-zero; else vant_at_cmd_reg_param_build_func.
int32_t vant_at_reg_param_build_funcs(uint32_t direction, uint32_t m_id,
                                      const vant_at_param_build_row *rows, int32_t count);
int32_t vant_at_cmd_reg_param_cmp_table(uint32_t direction, uint32_t m_id,
                                        const vant_at_param_cmp_row *rows, int32_t count);
int32_t vant_at_reg_int_list_input_param(uint32_t m_id, int32_t element_id);
int32_t vant_at_reg_string_list_input_param(uint32_t m_id, int32_t element_id);
int32_t vant_at_reg_string_param_unquoted_output(uint32_t m_id, int32_t element_id);

// Lookups. Records live for ever, but their fields change while tables are still being
// registered: the parser and formatter read them under the registry's read lock.
const vant_at_cmd_reg *vant_at_get_cmd_reg(const char *key);
// The command's primary key, then its count key.
const vant_at_cmd_reg *vant_at_get_cmd_info(const vant_at_cmd *cmd);
const vant_at_param_build_row *vant_at_get_param_build_func(uint32_t direction, uint32_t m_id,
                                                            uint32_t element_id);
const vant_at_param_cmp_row *vant_at_get_param_cmp_table(uint32_t direction, uint32_t m_id,
                                                         uint32_t element_id);

// 0, or -1 when an element id or parameter index of the record is out of range.
int32_t vant_at_cmd_check_reg(const vant_at_cmd_reg *record);
int32_t vant_at_cmd_check_all_reg(void);

// Ready-made element builders.
// Input: int32 array of every int32 parameter, in slot order (vant_data_int32_array), or none.
void *vant_at_param_int_list_build(vant_data_object *obj, int32_t element_id, const char *key,
                                   int32_t *status);
// Input: string array with a copy of every string parameter (vant_data_str_array), or none.
void *vant_at_param_string_list_build(vant_data_object *obj, int32_t element_id, const char *key,
                                      int32_t *status);
// Output: the element's string without the quotes of the default text, or none.
void *vant_at_param_string_unquoted_output(vant_data_object *obj, int32_t element_id,
                                           const char *key, int32_t *status);
