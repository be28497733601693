// The answer of a finished command: information lines from the acts' responses, the final result
// text, or an error answer shaped by the CMEE and verbose modes.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vant_abort.h"
#include "vant_at_info_internal.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_tlv.h"

namespace {

// Caps both the instances read per source and the lines of one answer; a 150-row response yields
// 100 lines.
constexpr int kMaxLines = 100;

// verbose 1 adds a CRLF before the first line and before the test text. cmee 0 gives plain error
// texts, cmee 2 a CME error with its text, and any other value a CME error with its number.
struct Modes {
  uint32_t verbose;
  uint32_t cmee;
};

// Instances of each source's element in the combined response, per position.
struct Position {
  const vant_at_output_slot *slot;
  std::vector<std::vector<vant_data_ele *>> instances;  // per source, at most kMaxLines
  size_t lines = 0;                                      // the most instances of any source
};

vant_data_ele *copy_ele(const vant_data_ele *src)
{
  auto *e = static_cast<vant_data_ele *>(calloc(1, sizeof(vant_data_ele)));
  VANT_CHECK_ALLOC(e);
  vant_data_ele_clone(e, src);
  return e;
}

// Line object i of a position: one slot per source with more than i instances.
vant_data_object *line_object(const Position &pos, size_t i)
{
  if (i >= pos.lines)
    return nullptr;
  int32_t n = 0;
  for (const auto &inst : pos.instances)
    n += inst.size() > i ? 1 : 0;
  vant_data_object *obj = vant_new_data_object(n, nullptr);
  VANT_CHECK_ALLOC(obj);
  int32_t k = 0;
  for (const auto &inst : pos.instances) {
    if (inst.size() <= i)
      continue;
    vant_data_ele *e = copy_ele(inst[i]);
    if (vant_data_object_set_item(obj, k++, VANT_DATA_KIND_ELE, e) != 0) {
      VANT_LOG(VANT_LOG_ERR, "data object set item error:%d\n", static_cast<int>(k - 1));
      vant_data_destroy(VANT_DATA_KIND_ELE, e);
    }
  }
  return obj;
}

void add_sep(vant_at_rsp *rsp, int32_t j)
{
  if (j > 0)
    vant_at_rsp_add(rsp, ",");
}

// Writes position j of one line. 0, or 305 / 307 when a builder failed.
int32_t write_position(vant_at_rsp *rsp, const vant_at_cmd_reg *reg, int32_t j, vant_data_object *o,
                       bool later_value)
{
  const vant_at_output_slot &slot = reg->outputs[j];
  // A line builder takes the whole position, even when the line has no object for it. With status
  // 3 the length is taken first and each 0xE6 byte becomes NUL, so "A\xE6B" is written as A, NUL,
  // B. Any other nonzero status fails the line, and a null text writes nothing, not even the
  // comma.
  if (slot.fn) {
    int32_t status = 0;
    char *text = slot.fn(o, j, reg->key, &status);
    int32_t rc = 0;
    if (status == 3) {
      if (text) {
        int32_t n = static_cast<int32_t>(strlen(text));
        for (int32_t i = 0; i < n; i++)
          if (static_cast<unsigned char>(text[i]) == 0xE6)
            text[i] = '\0';
        add_sep(rsp, j);
        vant_at_rsp_add_len(rsp, text, n);
      }
    } else if (status != 0) {
      rc = VANT_AT_ERR_LINE_BUILD;
    } else if (text) {
      add_sep(rsp, j);
      vant_at_rsp_add(rsp, text);
    }
    free(text);
    return rc;
  }
  // An empty position writes only its comma, and only when a later position on this line has a
  // value. So "1,,3" keeps its gap, while trailing empty positions leave no commas.
  if (!o) {
    if (later_value)
      add_sep(rsp, j);
    return 0;
  }
  if (slot.source_count == 1) {
    const vant_at_output_source &src = slot.sources[0];
    const vant_at_param_build_row *build =
        vant_at_find_param_build_locked(VANT_AT_DIR_OUTPUT, src.m_id, src.element_id);
    // An element builder's nonzero status fails the line with VANT_AT_ERR_ELEMENT_BUILD; otherwise
    // its text is written like a line builder's.
    if (build && build->fn) {
      int32_t status = 0;
      auto *text = static_cast<char *>(
          build->fn(o, static_cast<int32_t>(src.element_id), reg->key, &status));
      if (status != 0) {
        free(text);
        return VANT_AT_ERR_ELEMENT_BUILD;
      }
      if (text) {
        add_sep(rsp, j);
        vant_at_rsp_add(rsp, text);
      }
      free(text);
      return 0;
    }
    const vant_at_param_cmp_row *cmp =
        vant_at_find_param_cmp_locked(VANT_AT_DIR_OUTPUT, src.m_id, src.element_id);
    auto *first = o->capacity > 0 && o->kinds[0] == VANT_DATA_KIND_ELE
                      ? static_cast<vant_data_ele *>(o->items[0])
                      : nullptr;
    // The first equal compare entry prints its mapped text. When no entry is equal, nothing is
    // written, not even the comma, and the position still succeeds. A line object whose first item
    // is not an element goes to the generic text below.
    if (cmp && cmp->entries && cmp->count > 0 && first) {
      for (int32_t e = 0; e < cmp->count; e++) {
        if (vant_param_val_obj_compare(first, &cmp->entries[e]) == 0) {
          add_sep(rsp, j);
          if (cmp->entries[e].mapped)
            vant_at_rsp_add(rsp, static_cast<const char *>(cmp->entries[e].mapped));
          break;
        }
      }
      return 0;
    }
  }
  char *text = vant_data_object_to_string(o);
  // Apart from position 0, the comma is left out only when the last position's text is empty.
  bool last = j == reg->output_count - 1;
  if (j > 0 && ((text && *text) || !last))
    vant_at_rsp_add(rsp, ",");
  vant_at_rsp_add(rsp, text);
  free(text);
  return 0;
}

int32_t write_lines(vant_at_rsp *rsp, const vant_at_cmd *cmd, const vant_at_cmd_reg *reg,
                    vant_data_object *combined, const Modes &modes)
{
  // Each source's instances are gathered by element id from the combined response, up to kMaxLines
  // each; a missing response leaves every list empty.
  std::vector<Position> positions(reg->output_count);
  for (int32_t j = 0; j < reg->output_count; j++) {
    Position &pos = positions[j];
    pos.slot = &reg->outputs[j];
    for (int32_t s = 0; s < pos.slot->source_count; s++) {
      std::vector<vant_data_ele *> found(kMaxLines);
      int n = combined ? vant_data_get_all_items_byid(
                             VANT_DATA_KIND_OBJECT, combined, pos.slot->sources[s].element_id,
                             reinterpret_cast<void **>(found.data()), kMaxLines)
                       : 0;
      found.resize(n > 0 ? n : 0);
      pos.lines = std::max(pos.lines, found.size());
      pos.instances.push_back(std::move(found));
    }
  }

  int32_t rc = 0;
  size_t written = 0;
  std::vector<vant_data_object *> objs(reg->output_count);
  // Line i takes instance i of every source; the first line with no instance anywhere ends the
  // loop.
  for (size_t i = 0; i < static_cast<size_t>(kMaxLines) && rc == 0; i++) {
    bool any = false;
    for (int32_t j = 0; j < reg->output_count; j++) {
      objs[j] = line_object(positions[j], i);
      any = any || objs[j];
    }
    if (!any)
      break;
    // In non-verbose mode the first line has no leading CRLF, giving "+TFL: 1,9\r\n+TFL:
    // 2\r\n0\r".
    if (i > 0 || modes.verbose == 1)
      vant_at_rsp_add(rsp, "\r\n");
    if (!(reg->flags & VANT_AT_FLAG_NO_PREFIX)) {
      vant_at_rsp_add(rsp, cmd->name);
      vant_at_rsp_add(rsp, ": ");
    }
    for (int32_t j = 0; j < reg->output_count && rc == 0; j++) {
      bool later = false;
      for (int32_t k = j + 1; k < reg->output_count && !later; k++)
        later = objs[k] != nullptr;
      rc = write_position(rsp, reg, j, objs[j], later);
    }
    for (vant_data_object *&o : objs) {
      if (o)
        vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
      o = nullptr;
    }
    written++;
    if (vant_at_rsp_length(rsp) >= VANT_AT_RSP_MAX)
      break;  // full: further lines would be dropped anyway
  }
  // A failed line gets no closing CRLF, and the caller then adds no final result.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "at output line error, key:%s\n", reg->key);
    return rc;
  }
  if (written > 0)
    vant_at_rsp_add(rsp, "\r\n");
  return 0;
}

// The decoded responses of the acts, as items of one object; none when no act answered.
// -1 when the object cannot be made.
int32_t combine(vant_module_act_data *ctx, vant_data_object **out)
{
  *out = nullptr;
  // Responses are decoded in act order; acts that have none, or whose bytes do not decode, are
  // skipped without error.
  std::vector<std::pair<int32_t, void *>> decoded;
  for (int32_t i = 0; i < ctx->total; i++) {
    const vant_act_req &act = ctx->acts[i];
    if (!act.rsp || act.rsp_len == 0)
      continue;
    int32_t kind = 0;
    void *item = vant_deserialize_tlv_data(act.rsp, act.rsp_len, &kind);
    if (item)
      decoded.emplace_back(kind, item);
  }
  if (decoded.empty())
    return 0;
  vant_data_object *obj = vant_new_data_object(static_cast<int32_t>(decoded.size()), nullptr);
  if (!obj) {
    VANT_LOG(VANT_LOG_ERR, "new data object failed\n");
    for (auto &d : decoded)
      vant_data_destroy(d.first, d.second);
    return -1;
  }
  int32_t rc = 0;
  for (size_t i = 0; i < decoded.size(); i++) {
    // A failed item is destroyed and reported as -1, but the partly filled object is still handed
    // out so that the caller destroys it.
    if (vant_data_object_set_item(obj, static_cast<int32_t>(i), decoded[i].first, decoded[i].second) != 0) {
      VANT_LOG(VANT_LOG_ERR, "add item failed:%d, type:%d\n", static_cast<int>(i),
               static_cast<int>(decoded[i].first));
      vant_data_destroy(decoded[i].first, decoded[i].second);
      rc = -1;
    }
  }
  *out = obj;
  return rc;
}

}  // namespace

// With cmee 0 the answer is the plain, verbose-dependent error text. Otherwise the context's CME
// code, or the code mapped from result when that is -1, is printed by number, or by its text with
// cmee 2; both CME forms ignore verbose. A code of -1, or one without a table text such as 324 or
// 999, falls back to the plain text.
std::string vant_at_error_answer(int32_t cme_code, int32_t result, uint32_t verbose, uint32_t cmee)
{
  const char *plain = vant_at_error_text(verbose);
  if (cmee == 0)
    return plain;
  int32_t code = cme_code != -1 ? cme_code : vant_get_cme_code_by_index(result);
  if (code == -1)
    return plain;
  const char *text = vant_get_cme_string(code);
  if (!text) {
    VANT_LOG(VANT_LOG_ERR, "invalid cmd_code=%d\n", static_cast<int>(code));
    return plain;
  }
  char line[128];
  if (cmee == 2)
    snprintf(line, sizeof line, "\r\n+CME ERROR: %s\r\n", text);
  else
    snprintf(line, sizeof line, "\r\n+CME ERROR: %d\r\n", static_cast<int>(code));
  return line;
}

int32_t vant_at_format_answer(vant_module_act_data *ctx, vant_at_rsp *rsp, char **prompt_out,
                              int32_t *timeout_out, uint32_t verbose, uint32_t cmee)
{
  if (!ctx || !rsp)
    return -1;
  const Modes modes = {verbose, cmee};
  // The command is taken out of the context at once and freed at the end, so ctx->cmd is null
  // afterwards.
  vant_at_cmd *cmd = ctx->cmd;
  ctx->cmd = nullptr;
  if (cmd)
    VANT_LOG(VANT_LOG_DEBUG, "at rsp format start, cmd: %s, key: %s, type: %d\n",
             vant_at_masked(cmd->name).text, vant_at_masked(cmd->key).text,
             static_cast<int>(cmd->form));

  // The shared registry lock covers every registry lookup made while formatting, including those
  // inside write_lines.
  std::shared_lock<std::shared_mutex> lock(vant_at_registry_lock());
  const vant_at_cmd_reg *reg = cmd ? (cmd->reg ? cmd->reg : vant_at_find_cmd_info_locked(cmd)) : nullptr;
  int32_t result = ctx->error;
  if (!reg) {
    VANT_LOG(VANT_LOG_ERR, "AT cmd act table info not found, key:%s\n",
             vant_at_masked(cmd ? cmd->key : "").text);
    result = -1;
  } else if (ctx->total > 1 && result != 0 && (reg->flags & VANT_AT_FLAG_ANY_ACT_OK)) {
    // With VANT_AT_FLAG_ANY_ACT_OK and several acts, one act with result 0 turns a failed command
    // into success: acts answering 3 and 0 give OK.
    for (int32_t i = 0; i < ctx->total; i++) {
      if (ctx->acts[i].result == 0) {
        result = 0;
        VANT_LOG(VANT_LOG_INFO, "adjust result, cmd: %s, ACT ID: %d\n", cmd->name,
                 static_cast<int>(ctx->acts[i].act_id));
      }
    }
  }

  vant_data_object *combined = nullptr;
  // Responses are combined only on success; a failure to combine turns the answer into an error.
  if (result == 0 && combine(ctx, &combined) != 0)
    result = -1;

  int32_t rc = 0;
  // A prompt element switches to data mode: the prompt and the timeout (0 when absent) go to the
  // caller, and nothing is written to rsp. It needs prompt_out, so a caller passing nullptr always
  // gets a normal answer.
  const char *prompt = combined && prompt_out
                           ? vant_data_object_get_item_str_byid(combined, VANT_AT_ELE_PROMPT)
                           : nullptr;
  // Every path without reg lands here, since a missing reg forces result to -1; the branches below
  // may use reg and cmd.
  if (result != 0) {
    std::string text = vant_at_error_answer(ctx->cme_code, result, modes.verbose, modes.cmee);
    vant_at_rsp_add_final(rsp, text.c_str());
  } else if (prompt) {
    *prompt_out = strdup(prompt);
    VANT_CHECK_ALLOC(*prompt_out);
    if (timeout_out) {
      int32_t t = 0;
      if (vant_data_get_item_int32_byid(VANT_DATA_KIND_OBJECT, combined, VANT_AT_ELE_TIMEOUT, &t) != 0)
        t = 0;
      *timeout_out = t;
    }
  } else if (reg->output_count == 0) {
    // Commands without output positions answer with OK. The test form puts its registered test
    // text before it.
    if (cmd->form == VANT_AT_FORM_TEST && reg->test_text) {
      if (modes.verbose == 1)
        vant_at_rsp_add(rsp, "\r\n");
      vant_at_rsp_add(rsp, cmd->name);
      vant_at_rsp_add(rsp, ": ");
      vant_at_rsp_add(rsp, reg->test_text);
      vant_at_rsp_add(rsp, "\r\n");
    }
    vant_at_rsp_add_final(rsp, vant_at_ok_text(modes.verbose));
  } else {
    rc = write_lines(rsp, cmd, reg, combined, modes);
    if (rc == 0)
      vant_at_rsp_add_final(rsp, vant_at_ok_text(modes.verbose));
  }
  if (combined)
    vant_data_destroy(VANT_DATA_KIND_OBJECT, combined);
  free(cmd);
  return rc;
}
