// Command records: keys, parameter specs, acts, output positions and per-command builders.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vant_abort.h"
#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_info_internal.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"
#include "vant_symtab.h"

namespace {

// Never destroyed, like the records: the AT thread may still parse while the process exits.
std::shared_mutex &g_lock = *new std::shared_mutex;
// Stays -1 until the first registration opens the table, and every lookup returns null while it
// does.
int g_cmd_symtab = -1;                    // key -> vant_at_cmd_reg *
// Every record, for the checks (no global iteration); never destroyed, like the records.
std::vector<vant_at_cmd_reg *> &g_records = *new std::vector<vant_at_cmd_reg *>;

// Indexed by the bit number of a form flag: a row named "+cfun" with bit 2 set gets the key
// "+CFUN=".
const char *const kFormSuffix[4] = {"", "=?", "=", "?"};

// Upper-cases a-z only; every other byte is kept.
std::string upper(const char *text, const char *suffix = "")
{
  std::string s(text);
  s += suffix;
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Lookups ignore the case of a-z: the key is upper-cased in a stack buffer when it fits, otherwise
// in a std::string, before the table is searched.
vant_at_cmd_reg *find_record(const char *key)
{
  if (g_cmd_symtab < 0 || !key)
    return nullptr;
  char buf[VANT_AT_KEY_SIZE];
  size_t n = strlen(key);
  std::string long_key;
  const char *k = buf;
  if (n < sizeof buf) {
    // The loop runs to i == n so the terminator is copied too.
    for (size_t i = 0; i <= n; i++)
      buf[i] = (key[i] >= 'a' && key[i] <= 'z') ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
  } else {
    long_key = upper(key);
    k = long_key.c_str();
  }
  vant_sym *s = symLookup(g_cmd_symtab, k);
  return s ? static_cast<vant_at_cmd_reg *>(s->content.payload.ptr) : nullptr;
}

// A batch is all-or-nothing at the checking stage: every record is checked and tested for
// duplicates, both inside the batch by exact key and against the table, before any record is
// added.
int32_t info_reg(vant_at_cmd_reg **records, int32_t count)
{
  if (!records || count <= 0)
    return VANT_AT_REG_BAD_TABLE;
  if (g_cmd_symtab < 0) {
    g_cmd_symtab = symOpen(1024);
    if (g_cmd_symtab < 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_reg_map_symtab open failed\n");
      return VANT_AT_REG_NO_TABLE;
    }
  }
  for (int32_t i = 0; i < count; i++) {
    if (!records[i] || !records[i]->key)
      return VANT_AT_REG_BAD_TABLE;
    int32_t rc = vant_at_cmd_check_reg(records[i]);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_check_reg failed\n");
      return rc;
    }
    bool twice = false;
    for (int32_t j = 0; j < i; j++)
      twice = twice || strcmp(records[j]->key, records[i]->key) == 0;
    if (twice || symLookup(g_cmd_symtab, records[i]->key)) {
      VANT_LOG(VANT_LOG_ERR, "cmd %s already registered\n", vant_at_masked(records[i]->key).text);
      return VANT_AT_REG_DUPLICATE;
    }
  }
  for (int32_t i = 0; i < count; i++) {
    // From here on, a failed add goes to VANT_CHECK_ALLOC instead of being returned, after the
    // earlier records of the batch were already added.
    VANT_CHECK_ALLOC(symAdd(g_cmd_symtab, records[i]->key, symValuePtr(records[i]), 0));
    g_records.push_back(records[i]);
  }
  return 0;
}

vant_at_act_node *find_node(vant_at_cmd_reg *rec, uint32_t m_id, uint32_t act_id)
{
  for (int32_t i = 0; i < rec->act_count; i++)
    if (rec->acts[i].m_id == m_id && rec->acts[i].act_id == act_id)
      return &rec->acts[i];
  return nullptr;
}

// Returns the index of the act's node, appending an empty node when there is none; an append can
// move rec->acts, so callers keep indexes, not pointers.
int32_t node_index(vant_at_cmd_reg *rec, uint32_t m_id, uint32_t act_id)
{
  if (vant_at_act_node *n = find_node(rec, m_id, act_id))
    return static_cast<int32_t>(n - rec->acts);
  auto *acts = static_cast<vant_at_act_node *>(
      realloc(rec->acts, sizeof(vant_at_act_node) * (rec->act_count + 1)));
  VANT_CHECK_ALLOC(acts);
  rec->acts = acts;
  acts[rec->act_count] = {m_id, act_id, 0, nullptr};
  return rec->act_count++;
}

// output_count becomes the position of the highest set bit plus one and never shrinks: mask 0b1001
// gives 4 slots, with slots 1 and 2 empty. The early return on an unchanged mask also keeps
// __builtin_clz away from 0, where it is undefined.
void grow_outputs(vant_at_cmd_reg *rec, uint32_t mask)
{
  uint32_t merged = rec->output_mask | mask;
  if (merged == rec->output_mask)
    return;
  rec->output_mask = merged;
  int32_t count = 32 - __builtin_clz(merged);
  if (count <= rec->output_count)
    return;
  auto *slots = static_cast<vant_at_output_slot *>(
      realloc(rec->outputs, sizeof(vant_at_output_slot) * count));
  VANT_CHECK_ALLOC(slots);
  for (int32_t j = rec->output_count; j < count; j++)
    slots[j] = {nullptr, 0, nullptr};
  rec->outputs = slots;
  rec->output_count = count;
}

// A source already present in the slot, with the same module, act and element, is logged and
// skipped, not reported as an error.
void add_source(vant_at_cmd_reg *rec, int32_t pos, const vant_at_output_source &src)
{
  vant_at_output_slot &slot = rec->outputs[pos];
  for (int32_t i = 0; i < slot.source_count; i++) {
    const vant_at_output_source &s = slot.sources[i];
    if (s.m_id == src.m_id && s.act_id == src.act_id && s.element_id == src.element_id) {
      VANT_LOG(VANT_LOG_ERR, "reg_act_info failed:cmd=%s,%d,%d,already reg\n",
               vant_at_masked(rec->key).text, static_cast<int>(src.m_id), static_cast<int>(src.act_id));
      return;
    }
  }
  auto *sources = static_cast<vant_at_output_source *>(
      realloc(slot.sources, sizeof(vant_at_output_source) * (slot.source_count + 1)));
  VANT_CHECK_ALLOC(sources);
  sources[slot.source_count++] = src;
  slot.sources = sources;
}

// Every item is checked before anything changes: each needs an input or output mask and a
// non-negative element id, and an act whose node already has inputs is refused, so a node gets its
// inputs from one group only. Only then are outputs grown, nodes created, inputs stored and
// sources added.
int32_t reg_group(vant_at_cmd_reg *rec, const vant_at_act_group &group)
{
  if (!group.items || group.count <= 0)
    return VANT_AT_REG_BAD_TABLE;
  uint32_t out_mask = 0;
  for (int32_t i = 0; i < group.count; i++) {
    const vant_at_act_item &it = group.items[i];
    const vant_at_act_node *held = find_node(rec, group.m_id, it.act_id);
    if ((it.input_mask == 0 && it.output_mask == 0) || static_cast<int32_t>(it.element_id) < 0 ||
        (held && held->input_count > 0)) {
      VANT_LOG(VANT_LOG_ERR, "reg_act_info failed:cmd=%s,%d,%d\n", vant_at_masked(rec->key).text,
               static_cast<int>(group.m_id), static_cast<int>(it.act_id));
      return -1;
    }
    out_mask |= it.output_mask;
  }
  grow_outputs(rec, out_mask);

  std::vector<int32_t> node_of(group.count);
  for (int32_t i = 0; i < group.count; i++)
    node_of[i] = node_index(rec, group.m_id, group.items[i].act_id);
  // Sized after node_index has created any new nodes; an act listed twice in one group gets two
  // entries in one array.
  std::vector<int32_t> inputs(rec->act_count, 0);  // entries this group adds, per node
  for (int32_t i = 0; i < group.count; i++)
    if (group.items[i].input_mask != 0)
      inputs[node_of[i]]++;
  for (int32_t n = 0; n < rec->act_count; n++) {
    vant_at_act_node &node = rec->acts[n];
    if (inputs[n] > 0 && !node.inputs) {
      node.inputs = static_cast<vant_at_input_entry *>(calloc(inputs[n], sizeof(vant_at_input_entry)));
      VANT_CHECK_ALLOC(node.inputs);
    }
  }
  for (int32_t i = 0; i < group.count; i++) {
    const vant_at_act_item &it = group.items[i];
    vant_at_act_node &node = rec->acts[node_of[i]];
    if (it.input_mask != 0)
      node.inputs[node.input_count++] = {it.element_id, it.input_mask};
    // The j < 32 bound keeps the shift within a 32-bit mask.
    for (int32_t j = 0; j < rec->output_count && j < 32; j++)
      if (it.output_mask & (1u << j))
        add_source(rec, j, {group.m_id, it.act_id, it.element_id});
  }
  return 0;
}

// Element ids of all output sources and input entries must be non-negative, with their low 16 bits
// below the module's element count; modules without a parameter table pass unchecked. Bits 0-30 of
// an input mask must name existing parameters: with param_count 2, mask 0b101 fails on bit 2.
int32_t check_record(const vant_at_cmd_reg *rec)
{
  auto element_ok = [](uint32_t m_id, uint32_t element_id, bool *skip) {
    const vant_data_ele_info_row *info = vant_module_param_info_get(m_id);
    *skip = !info || !info->table;
    return *skip || (static_cast<int32_t>(element_id) >= 0 &&
                     static_cast<int32_t>(element_id & 0xffff) < info->count);
  };
  bool skip = false;
  for (int32_t j = 0; j < rec->output_count; j++) {
    const vant_at_output_slot &slot = rec->outputs[j];
    for (int32_t i = 0; i < slot.source_count; i++) {
      const vant_at_output_source &s = slot.sources[i];
      if (!element_ok(s.m_id, s.element_id, &skip)) {
        VANT_LOG(VANT_LOG_ERR, "invalid param id for :%d %d %d\n", static_cast<int>(s.m_id),
                 static_cast<int>(s.act_id), static_cast<int>(s.element_id));
        return -1;
      }
    }
  }
  for (int32_t k = 0; k < rec->act_count; k++) {
    const vant_at_act_node &node = rec->acts[k];
    for (int32_t i = 0; i < node.input_count; i++) {
      const vant_at_input_entry &e = node.inputs[i];
      bool ok = element_ok(node.m_id, e.element_id, &skip);
      // All entries of a node share its module, so a module without a table skips the rest of that
      // node.
      if (skip)
        break;
      for (int32_t bit = 0; ok && bit < 31; bit++)
        ok = !(e.input_mask & (1u << bit)) || bit < rec->param_count;
      if (!ok) {
        VANT_LOG(VANT_LOG_ERR, "invalid param id for :%d %d %d\n", static_cast<int>(node.m_id),
                 static_cast<int>(node.act_id), static_cast<int>(e.element_id));
        return -1;
      }
    }
  }
  return 0;
}

}  // namespace

// Lets callers hold the lock themselves around the *_locked lookups.
std::shared_mutex &vant_at_registry_lock(void) { return g_lock; }

// Each row yields one record per form bit set among its low four bits, each registered on its own.
// The first failing form stops that row's remaining forms, but forms already registered stay; the
// other rows still run, and any failure makes the result VANT_AT_REG_ROWS_FAILED.
int32_t vant_at_cmd_reg_cmd(const vant_at_cmd_row *rows, int32_t count)
{
  if (!rows)
    return VANT_AT_REG_BAD_TABLE;
  if (count <= 0)
    return 0;
  std::unique_lock<std::shared_mutex> lock(g_lock);
  int32_t result = 0;
  for (int32_t r = 0; r < count; r++) {
    const vant_at_cmd_row &row = rows[r];
    int32_t rc = 0;
    if (!row.name || row.flags == 0)
      rc = VANT_AT_REG_BAD_TABLE;
    for (int bit = 0; rc == 0 && bit < 4; bit++) {
      uint32_t form = 1u << bit;
      if (!(row.flags & form))
        continue;
      auto *rec = static_cast<vant_at_cmd_reg *>(calloc(1, sizeof(vant_at_cmd_reg)));
      VANT_CHECK_ALLOC(rec);
      rec->key = strdup(upper(row.name, kFormSuffix[bit]).c_str());
      VANT_CHECK_ALLOC(rec->key);
      rec->form = form;
      rec->flags = row.flags & ~static_cast<uint32_t>(VANT_AT_FLAG_FORMS);
      rec->test_text = (row.flags & VANT_AT_FLAG_TEST) ? row.test_text : nullptr;
      rc = info_reg(&rec, 1);
      // info_reg kept nothing on failure, so the record is freed here.
      if (rc != 0) {
        VANT_LOG(VANT_LOG_ERR, "vant_at_cmd_reg failed:cmd=%s, ret=%d\n", vant_at_masked(rec->key).text, rc);
        free(rec->key);
        free(rec);
      }
    }
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "cmd_reg_cmds failed:cmd=%s,%d,rc=%d\n",
               vant_at_masked(row.name).text, static_cast<int>(row.flags), rc);
      result = VANT_AT_REG_ROWS_FAILED;
    }
  }
  return result;
}

int32_t vant_at_cmd_info_reg(vant_at_cmd_reg **records, int32_t count)
{
  std::unique_lock<std::shared_mutex> lock(g_lock);
  return info_reg(records, count);
}

// Each command takes its specs once; the spec pointer is stored, not copied, so the table must
// outlive the record. A failing row does not stop the others, and the result is the code of the
// last failing row.
int32_t vant_at_cmd_reg_input_param(const vant_at_input_param_row *rows, int32_t count)
{
  if (!rows)
    return VANT_AT_REG_BAD_TABLE;
  if (count <= 0)
    return 0;
  std::unique_lock<std::shared_mutex> lock(g_lock);
  int32_t result = 0;
  for (int32_t r = 0; r < count; r++) {
    const vant_at_input_param_row &row = rows[r];
    int32_t rc = 0;
    vant_at_cmd_reg *rec = nullptr;
    if (!row.key || !row.specs || row.count <= 0) {
      rc = VANT_AT_REG_BAD_TABLE;
    } else if (!(rec = find_record(row.key))) {
      VANT_LOG(VANT_LOG_ERR, "reg_input_param failed:cmd=%s,not find cmd reg\n", vant_at_masked(row.key).text);
      rc = -1;
    } else if (rec->param_count != 0 || rec->param_specs) {
      VANT_LOG(VANT_LOG_ERR, "reg_input_param failed:cmd=%s,already register\n", vant_at_masked(row.key).text);
      rc = -1;
    } else {
      rec->param_count = row.count;
      rec->param_specs = row.specs;
    }
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "reg_input_params failed:cmd=%s, rc=%d\n", vant_at_masked(row.key).text, rc);
      result = rc;
    }
  }
  return result;
}

// Unlike the other row registrations, a count of 0 is an error and a negative count is accepted as
// nothing to do.
int32_t vant_at_cmd_reg_act_info(const vant_at_act_info_row *rows, int32_t count)
{
  if (!rows || count == 0)
    return VANT_AT_REG_BAD_TABLE;
  if (count < 0)
    return 0;
  std::unique_lock<std::shared_mutex> lock(g_lock);
  int32_t result = 0;
  for (int32_t r = 0; r < count; r++) {
    const vant_at_act_info_row &row = rows[r];
    int32_t rc = 0;
    vant_at_cmd_reg *rec = nullptr;
    if (!row.key || !row.groups || row.count <= 0) {
      rc = VANT_AT_REG_BAD_TABLE;
    } else if (!(rec = find_record(row.key))) {
      VANT_LOG(VANT_LOG_ERR, "reg_input_param failed:cmd=%s,not find cmd reg\n", vant_at_masked(row.key).text);
      rc = -1;
    } else {
      // Groups are applied in order until one fails; groups applied earlier stay registered.
      for (int32_t g = 0; g < row.count && rc == 0; g++) {
        rc = reg_group(rec, row.groups[g]);
        if (rc != 0)
          VANT_LOG(VANT_LOG_ERR, "reg_cmd_module_act_info failed:cmd=%s, %d, ret=%d\n",
                   vant_at_masked(row.key).text, static_cast<int>(row.groups[g].m_id), rc);
      }
    }
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "reg_act_infos failed:cmd=%s, rc=%d\n", vant_at_masked(row.key).text, rc);
      result = rc;
    }
  }
  return result;
}

int32_t vant_at_cmd_reg_output_build_func(const vant_at_output_build_row *rows, int32_t count)
{
  if (!rows || count == 0)
    return VANT_AT_REG_BAD_TABLE;
  if (count < 0)
    return 0;
  std::unique_lock<std::shared_mutex> lock(g_lock);
  for (int32_t r = 0; r < count; r++) {
    const vant_at_output_build_row &row = rows[r];
    int32_t rc = 0;
    vant_at_cmd_reg *rec = nullptr;
    if (!row.key || !row.entries || row.count <= 0) {
      rc = VANT_AT_REG_BAD_TABLE;
    } else if (!(rec = find_record(row.key))) {
      VANT_LOG(VANT_LOG_ERR, "reg_output_build_func failed:cmd=%s,not find cmd reg\n",
               vant_at_masked(row.key).text);
      rc = -1;
    } else {
      // Every position of a row is checked before any function is set, so each row is
      // all-or-nothing. Positions must lie below output_count, so the outputs must come from act
      // info registered earlier.
      for (int32_t e = 0; e < row.count && rc == 0; e++) {
        int32_t pos = row.entries[e].pos;
        if (pos < 0 || pos >= rec->output_count) {
          VANT_LOG(VANT_LOG_ERR, "reg_output_build_func failed:cmd=%s,%d,%d\n",
                   vant_at_masked(row.key).text, static_cast<int>(pos), static_cast<int>(rec->output_count));
          rc = VANT_AT_REG_BAD_TABLE;
        }
      }
    }
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "reg_output_build_funcs failed:cmd=%s, out_num=%d, ret=%d\n",
               vant_at_masked(row.key).text, static_cast<int>(row.count), rc);
      // The first failing row ends the call: earlier rows are already applied and later ones are
      // never looked at.
      return rc;
    }
    for (int32_t e = 0; e < row.count; e++)
      rec->outputs[row.entries[e].pos].fn = row.entries[e].fn;
  }
  return 0;
}

// The caller must hold g_lock, shared or exclusive.
const vant_at_cmd_reg *vant_at_find_cmd_locked(const char *key)
{
  if (g_cmd_symtab < 0) {
    VANT_LOG(VANT_LOG_DEBUG, "vant_at_cmd_reg_map_symtab is %d\n", g_cmd_symtab);
    return nullptr;
  }
  const vant_at_cmd_reg *rec = find_record(key);
  if (!rec)
    VANT_LOG(VANT_LOG_DEBUG, "symLookup failed: %s\n", vant_at_masked(key).text);
  return rec;
}

const vant_at_cmd_reg *vant_at_find_cmd_info_locked(const vant_at_cmd *cmd)
{
  if (!cmd)
    return nullptr;
  const vant_at_cmd_reg *rec = vant_at_find_cmd_locked(cmd->key);
  // The count key is tried only when the command's own key is unknown and the count key is not
  // empty.
  if (!rec && cmd->count_key[0])
    rec = vant_at_find_cmd_locked(cmd->count_key);
  if (!rec)
    VANT_LOG(VANT_LOG_DEBUG, "symLookup failed: %s %s\n", vant_at_masked(cmd->key).text,
             vant_at_masked(cmd->count_key).text);
  return rec;
}

// The shared lock is released on return; the record itself is never freed.
const vant_at_cmd_reg *vant_at_get_cmd_reg(const char *key)
{
  std::shared_lock<std::shared_mutex> lock(g_lock);
  return vant_at_find_cmd_locked(key);
}

const vant_at_cmd_reg *vant_at_get_cmd_info(const vant_at_cmd *cmd)
{
  std::shared_lock<std::shared_mutex> lock(g_lock);
  return vant_at_find_cmd_info_locked(cmd);
}

int32_t vant_at_cmd_check_reg(const vant_at_cmd_reg *record)
{
  return record ? check_record(record) : -1;
}

// Checks every record in registration order and stops at the first failure, catching inputs
// registered after the parameter count they depend on.
int32_t vant_at_cmd_check_all_reg(void)
{
  std::shared_lock<std::shared_mutex> lock(g_lock);
  for (const vant_at_cmd_reg *rec : g_records) {
    int32_t rc = check_record(rec);
    if (rc != 0)
      return rc;
  }
  return 0;
}
