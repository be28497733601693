// One command line: normalization, lookup keys, parameter split and the parser's own answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vant_abort.h"
#include "vant_at_info_internal.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"

namespace {

// Builds an answer the parser gives by itself: the verbose-mode error text, a frame code (0, or a
// client-visible number such as VANT_AT_ERR_NOT_HANDLED) and no context, so vant_at_parse_line
// frees the command.
vant_at_parse_result refuse(int16_t code, uint32_t verbose)
{
  return {vant_at_error_text(verbose), code, nullptr};
}

// Copies line[from, to) into dst (size bytes); false when it does not fit.
bool copy_range(char *dst, size_t size, const char *line, size_t from, size_t to)
{
  // The range must leave room for the terminating NUL: with size 64, a 63-character range fits and
  // a 64-character range fails. A reversed range also fails.
  if (to < from || to - from >= size)
    return false;
  memcpy(dst, line + from, to - from);
  dst[to - from] = '\0';
  return true;
}

// Splits the set form's parameters and checks each. 0 or the first check's error.
int32_t extract_params(const char *line, const vant_at_cmd *cmd, vant_at_param *params,
                       const vant_at_cmd_reg *reg)
{
  // Nothing is checked when there is no "=", nothing follows it, or the key step counted no
  // parameters.
  if (cmd->eq_pos == 0 || line[cmd->eq_pos + 1] == '\0' || cmd->param_count == 0)
    return 0;
  const char *start = line + cmd->eq_pos + 1;
  bool quoted = false;
  int32_t index = 0;
  // A comma inside quotes does not split. Each split runs up to a comma outside quotes or the end
  // of the line. For "AT+BQ=1,2,\"46000\"" the texts are "1", "2" and "\"46000\"", with indices 0
  // to 2.
  for (const char *p = start;; p++) {
    if (*p == '"')
      quoted = !quoted;
    if (*p != '\0' && (*p != ',' || quoted))
      continue;
    std::string text(start, p);
    // "AT+BQ=1," ends with an empty text, so params[1] keeps its type and no value. An empty text
    // between two commas is still checked.
    if (*p == '\0' && text.empty())
      return 0;  // empty last parameter: typed, no value
    int32_t rc = vant_at_check_input_param_val(index, text.c_str(), params, reg);
    if (rc != 0)
      return rc;
    // The loop stops after param_count texts, the number the key step derived from the commas.
    if (++index >= cmd->param_count || *p == '\0')
      return 0;
    start = p + 1;
  }
}

// Steps after the lookup keys: record, parameters, context.
vant_at_parse_result prepare(const char *line, vant_at_cmd *cmd, uint32_t verbose)
{
  // The registry read lock covers the lookup, the reading of the record's specs and the building
  // of the context.
  std::shared_lock<std::shared_mutex> lock(vant_at_registry_lock());
  const vant_at_cmd_reg *reg = vant_at_find_cmd_info_locked(cmd);
  if (!reg) {
    VANT_LOG(VANT_LOG_ERR, "AT cmd act table info not found, cmd: %s, key:%s\n",
             vant_at_masked(cmd->name).text, vant_at_masked(cmd->key).text);
    return refuse(VANT_AT_ERR_NOT_HANDLED, verbose);
  }
  if (reg->flags & VANT_AT_FLAG_REFUSED) {
    VANT_LOG(VANT_LOG_ERR, "reg return error, cmd: %s, key:%s\n", vant_at_masked(cmd->name).text,
             vant_at_masked(cmd->key).text);
    return refuse(VANT_AT_ERR_REFUSED, verbose);
  }
  cmd->reg = reg;
  int32_t specs = reg->param_specs ? reg->param_count : 0;
  // When the last spec is marked repeat, more parameters than specs are accepted. The extra
  // parameters take the last spec's type: with 2 specs and 4 parameters, the types come from specs
  // 0, 1, 1, 1.
  bool repeat = specs >= 1 && (reg->param_specs[specs - 1].attr & VANT_AT_PARAM_REPEAT);
  if ((cmd->param_count > specs && !repeat) || cmd->param_count > VANT_AT_MAX_PARAMS) {
    VANT_LOG(VANT_LOG_ERR, "param cnt err, cmd: %s, reg_cnt: %d cnt:%d\n",
             vant_at_masked(cmd->name).text, static_cast<int>(specs),
             static_cast<int>(cmd->param_count));
    // A wrong count gets a plain error (code 0); the line is not passed on to the modem.
    return refuse(0, verbose);
  }
  std::vector<vant_at_param> params(cmd->param_count);
  for (int32_t i = 0; i < cmd->param_count; i++)
    params[i] = {0, static_cast<int32_t>(reg->param_specs[i < specs ? i : specs - 1].type), nullptr};

  vant_module_act_data *ctx = nullptr;
  int32_t rc = extract_params(line, cmd, params.data(), reg);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_at_extract_param_val err, cmd: %s, error: %d\n",
             vant_at_masked(cmd->name).text, static_cast<int>(rc));
  } else {
    rc = vant_at_construct_act_data(cmd, reg, params.data(), &ctx);
  }
  // The parameter table is released on every path, after the context, if any, has been built from
  // it.
  vant_at_free_params(params.data(), cmd->param_count);
  if (rc != 0)
    return refuse(0, verbose);
  // Success carries no text and no code. The caller attaches cmd to the returned context.
  return {nullptr, 0, ctx};
}

}  // namespace

// Only verbose 1 gives the text form; any other value gives the numeric form.
const char *vant_at_ok_text(uint32_t verbose) { return verbose == 1 ? "\r\nOK\r\n" : "0\r"; }

const char *vant_at_error_text(uint32_t verbose) { return verbose == 1 ? "\r\nERROR\r\n" : "4\r"; }

int32_t vant_at_cmd_normalize(const char *text, char *out, vant_at_cmd *cmd)
{
  bool quoted = false;
  bool seen_eq = false;
  bool seen_qu = false;
  bool seen_prefix = false;
  size_t o = 0;
  cmd->param_count = 0;
  cmd->eq_pos = cmd->qu_pos = cmd->prefix_pos = cmd->end_pos = 0;
  cmd->form = VANT_AT_FORM_PLAIN;
  // Leading CR and LF are skipped. The first CR or LF after some text ends the line, and end_pos
  // becomes the index of the last kept character. A line with no CR or LF leaves end_pos at 0.
  for (const char *p = text; *p; p++) {
    char c = *p;
    if (c == '\r' || c == '\n') {
      if (o == 0)
        continue;  // leading line ends
      cmd->end_pos = static_cast<uint16_t>(o - 1);
      break;
    }
    // out is at least strlen(text) + 1 bytes and o never passes the input index, so this write
    // stays in bounds.
    if (o >= VANT_AT_MAX_LINE) {
      out[o] = '\0';
      return -1;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      // Blanks outside quotes are dropped, and letters uppercased, only before the first "=".
      // Parameter text keeps its case and spacing. Quote characters are always kept.
      if ((c == ' ' || c == '\t') && !seen_eq)
        continue;
      if (c >= 'a' && c <= 'z' && !seen_eq)
        c = static_cast<char>(c - 'a' + 'A');
      // A second "=", "?" or prefix marks the line malformed; the first position stays.
      auto mark = [&](bool *seen, uint16_t *pos) {
        if (*seen)
          cmd->form = VANT_AT_FORM_BAD;
        else if (o != 0)
          *pos = static_cast<uint16_t>(o);
        *seen = true;
      };
      if (c == ',')
        cmd->param_count++;
      else if (c == '=')
        mark(&seen_eq, &cmd->eq_pos);
      else if (c == '?')
        mark(&seen_qu, &cmd->qu_pos);
      else if (c == '+' || c == '$')
        mark(&seen_prefix, &cmd->prefix_pos);
    }
    out[o++] = c;
  }
  out[o] = '\0';
  // If there is no "?", the form is plain (the set form included). A "?" without "=" gives read. A
  // "?" directly after "=" gives test, and any other "?" placement is bad. Example: "at+bq=?\r"
  // becomes "AT+BQ=?" with eq_pos 5, qu_pos 6 and end_pos 6, which is test.
  if (cmd->form != VANT_AT_FORM_BAD) {
    if (cmd->qu_pos == 0)
      cmd->form = VANT_AT_FORM_PLAIN;
    else if (cmd->eq_pos == 0)
      cmd->form = VANT_AT_FORM_READ;
    else if (cmd->qu_pos == cmd->eq_pos + 1)
      cmd->form = VANT_AT_FORM_TEST;
    else
      cmd->form = VANT_AT_FORM_BAD;
  }
  return static_cast<int32_t>(o);
}

int32_t vant_at_cmd_abstract_hash_key(const char *line, vant_at_cmd *cmd)
{
  cmd->name[0] = cmd->key[0] = cmd->count_key[0] = '\0';
  bool fits = true;
  // Read and test forms need the "?" to be the last character. A line without a line end has
  // end_pos 0 and so also lands here.
  if (cmd->qu_pos != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "vant_at_cmd_abstract_hash_key qu_pos: %d\n", cmd->qu_pos);
    if (cmd->qu_pos != cmd->end_pos) {
      VANT_LOG(VANT_LOG_ERR, "Invalid at cmd %s,qu_pos: %d, end_pos: %d\n", vant_at_masked(line).text,
               cmd->qu_pos, cmd->end_pos);
      return 0;  // no keys: the lookup fails and the line goes to the modem
    }
    // For "AT+BQ=?", name is [2,5) = "+BQ" and key is [2,7) = "+BQ=?". For "AT+BQ?", name is "+BQ"
    // and key is "+BQ?".
    size_t name_end = (cmd->eq_pos != 0 && cmd->eq_pos < cmd->qu_pos) ? cmd->eq_pos : cmd->qu_pos;
    fits = copy_range(cmd->name, sizeof cmd->name, line, 2, name_end) &&
           copy_range(cmd->key, sizeof cmd->key, line, 2, cmd->qu_pos + 1u);
  } else if (cmd->eq_pos != 0) {
    int commas = cmd->param_count;
    // param_count becomes the comma count plus one when text follows "=". For
    // "AT+BQ=1,2,\"46000\"" that is 2 + 1 = 3, so count_key is "+BQ=3". A bare "AT+BQ=" gives 0
    // and "+BQ=0".
    cmd->param_count = static_cast<uint16_t>(cmd->eq_pos < cmd->end_pos ? commas + 1 : commas);
    VANT_LOG(VANT_LOG_DEBUG, "eq_pos: %d, end pos: %d, param_count: %d\n", cmd->eq_pos,
             cmd->end_pos, cmd->param_count);
    // eq_pos can only exceed end_pos when no line end was seen, because end_pos is then 0.
    if (cmd->eq_pos > cmd->end_pos) {
      VANT_LOG(VANT_LOG_ERR, "Invalid at cmd %s\n", vant_at_masked(line).text);
      return VANT_AT_ERR_NO_END;
    }
    fits = copy_range(cmd->name, sizeof cmd->name, line, 2, cmd->eq_pos);
    if (fits) {
      snprintf(cmd->key, sizeof cmd->key, "%s=", cmd->name);
      snprintf(cmd->count_key, sizeof cmd->count_key, "%s=%d", cmd->name, cmd->param_count);
    }
  } else {
    if (cmd->end_pos == 0) {
      VANT_LOG(VANT_LOG_ERR, "Invalid at cmd %s\n", vant_at_masked(line).text);
      return VANT_AT_ERR_NO_END;
    }
    // In the plain form, name and key both run from after "AT" through end_pos. "AT+BQ" with
    // end_pos 4 gives "+BQ".
    fits = copy_range(cmd->name, sizeof cmd->name, line, 2, cmd->end_pos + 1u) &&
           copy_range(cmd->key, sizeof cmd->key, line, 2, cmd->end_pos + 1u);
  }
  if (!fits) {
    VANT_LOG(VANT_LOG_ERR, "Invalid at cmd %s, name too long\n", vant_at_masked(line).text);
    cmd->name[0] = cmd->key[0] = cmd->count_key[0] = '\0';
    return VANT_AT_ERR_NOT_HANDLED;
  }
  return 0;
}

vant_at_parse_result vant_at_parse_line(const char *text, uint32_t value, uint32_t verbose)
{
  VANT_LOG(VANT_LOG_DEBUG, "AT str: %s.\n", vant_at_masked(text).text);
  if (!text || !*text) {
    VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_parser invalid cmd: %s, error: %d\n", "", -1);
    return refuse(0, verbose);
  }
  auto *cmd = static_cast<vant_at_cmd *>(calloc(1, sizeof(vant_at_cmd)));
  VANT_CHECK_ALLOC(cmd);
  cmd->value = value;
  // The buffer has the size vant_at_cmd_normalize requires.
  auto *line = static_cast<char *>(malloc(strlen(text) + 1));
  VANT_CHECK_ALLOC(line);
  int32_t len = vant_at_cmd_normalize(text, line, cmd);
  VANT_LOG(VANT_LOG_INFO, "vant_at_cmd_trim_space_char_uper cmd str: %s\n", vant_at_masked(line).text);

  vant_at_parse_result res;
  // The check runs on the normalized line, so "at" is accepted. A line that was too long arrives
  // here as len -1 and is refused.
  if (len < 2 || line[0] != 'A' || line[1] != 'T') {
    VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_parser invalid cmd: %s\n", vant_at_masked(line).text);
    res = refuse(0, verbose);
  } else if (len == 2) {
    res = {vant_at_ok_text(verbose), 0, nullptr};
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "vant_at_cmd_abstract_hash_key cmd: %s\n", vant_at_masked(line).text);
    int32_t rc = vant_at_cmd_abstract_hash_key(line, cmd);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_parser hash key not found, cmd: %s, error: %d\n",
               vant_at_masked(line).text, static_cast<int>(rc));
      // Of the key step's errors, only VANT_AT_ERR_NOT_HANDLED reaches the client as a code.
      // VANT_AT_ERR_NO_END becomes a plain error.
      res = refuse(rc == VANT_AT_ERR_NOT_HANDLED ? VANT_AT_ERR_NOT_HANDLED : 0, verbose);
    } else {
      VANT_LOG(VANT_LOG_DEBUG, "Abstracted cmd name: %s, key: %s\n",
               vant_at_masked(cmd->name).text, vant_at_masked(cmd->key).text);
      res = prepare(line, cmd, verbose);
    }
  }
  free(line);
  // Ownership: on success the command moves into the context; otherwise it is freed here.
  if (res.ctx)
    res.ctx->cmd = cmd;
  else
    free(cmd);
  return res;
}
