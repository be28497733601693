// Element builders and compare tables, keyed by (direction, module, element), and the ready-made
// builders. Each (direction, module) has a slot per element of the module's element table, so a
// lookup is an index, not a hash: the parser's only hash lookups are the command's keys.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "vant_abort.h"
#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_info_internal.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_thread_cmd.h"

namespace {

template <typename Row>
using Table = std::vector<const Row *>[VANT_AT_DIR_COUNT][VANT_MODULE_SLOTS];

// Never destroyed: they hold the rows that modules register for the life of the process.
struct Tables {
  Table<vant_at_param_build_row> builders;
  Table<vant_at_param_cmp_row> cmp;
};
Tables &g_tables = *new Tables;
Table<vant_at_param_build_row> &g_builders = g_tables.builders;
Table<vant_at_param_cmp_row> &g_cmp_tables = g_tables.cmp;

// The low 16 bits are the element's index within its module and the module bits are dropped, so
// 0x1a0003 gives index 3.
uint32_t index_of(int32_t element_id) { return static_cast<uint32_t>(element_id) & 0xffff; }

template <typename Row>
const Row *find(Table<Row> &table, uint32_t direction, uint32_t m_id, uint32_t element_id)
{
  // An out-of-range direction or module returns none instead of indexing past the fixed arrays.
  if (direction >= VANT_AT_DIR_COUNT || m_id > VANT_MODULE_ID_MAX)
    return nullptr;
  const std::vector<const Row *> &slots = table[direction][m_id];
  // The slot is picked by index alone, so the full id is compared before returning. For example, a
  // lookup of 0x1b0001 lands on slot 1, which holds row 0x1a0001, and so returns none.
  uint32_t idx = element_id & 0xffff;
  if (idx >= slots.size() || !slots[idx])
    return nullptr;
  const Row *row = slots[idx];
  return static_cast<uint32_t>(row->element_id) == element_id ? row : nullptr;
}

// Rows are tested by the caller; the first registration of an element stays.
template <typename Row>
void insert(Table<Row> &table, uint32_t direction, uint32_t m_id, int32_t element_count,
            const Row *rows, int32_t count)
{
  // Callers hold the registry lock exclusively. Sizing the vector to the module's element count
  // gives every index accepted by element_ok a slot.
  std::vector<const Row *> &slots = table[direction][m_id];
  if (slots.size() < static_cast<size_t>(element_count))
    slots.resize(element_count, nullptr);
  for (int32_t i = 0; i < count; i++) {
    uint32_t idx = index_of(rows[i].element_id);
    // This only grows the vector for an index beyond the presized length.
    if (idx >= slots.size())
      slots.resize(idx + 1, nullptr);
    // A later row for a taken slot is logged and skipped, and the registration still reports
    // success, so the first row for an element stays.
    if (slots[idx]) {
      VANT_LOG(VANT_LOG_WARN, "already register:module:%d param=%d\n", static_cast<int>(m_id),
               static_cast<int>(rows[i].element_id));
      continue;
    }
    // The row itself is stored, not copied, so the caller's table must stay alive while the
    // registry can reach it.
    slots[idx] = &rows[i];
  }
}

// A module whose element info is missing, or whose info has no table, counts as unknown.
const vant_data_ele_info_row *module_elements(uint32_t m_id)
{
  const vant_data_ele_info_row *info = vant_module_param_info_get(m_id);
  return (info && info->table) ? info : nullptr;
}

// Negative ids are refused. Otherwise the index must be below the module's element count, so
// 0x1a0006 against 6 elements fails.
bool element_ok(const vant_data_ele_info_row *info, int32_t element_id)
{
  return element_id >= 0 && static_cast<int32_t>(index_of(element_id)) < info->count;
}

// Registers a one-row table that the builder table keeps; freed again when it was not kept.
int32_t reg_single(uint32_t direction, uint32_t m_id, int32_t element_id, vant_at_param_build_fn fn)
{
  auto *row = static_cast<vant_at_param_build_row *>(malloc(sizeof(vant_at_param_build_row)));
  VANT_CHECK_ALLOC(row);
  *row = {element_id, fn};
  // The call takes and drops the exclusive lock itself. Afterwards a shared lock is enough to ask
  // whether this heap row became the slot's entry.
  int32_t rc = vant_at_cmd_reg_param_build_func(direction, m_id, row, 1);
  std::shared_lock<std::shared_mutex> lock(vant_at_registry_lock());
  // If the module or id was refused, or an earlier row already held the slot, the lookup finds
  // something else and the heap row is released. A row that was kept stays allocated.
  if (find(g_builders, direction, m_id, static_cast<uint32_t>(element_id)) != row)
    free(row);
  return rc;
}

}  // namespace

int32_t vant_at_cmd_reg_param_build_func(uint32_t direction, uint32_t m_id,
                                         const vant_at_param_build_row *rows, int32_t count)
{
  // The module is checked before the other arguments, so an unknown module reports 3 even when the
  // rows are well formed.
  const vant_data_ele_info_row *info = module_elements(m_id);
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "reg_param_build_func failed:not find module info:%d\n",
             static_cast<int>(m_id));
    return VANT_AT_REG_BAD_TABLE;
  }
  // Null rows pass only with a count of 0 or less, which then registers nothing and returns 0.
  if (direction >= VANT_AT_DIR_COUNT || (!rows && count > 0))
    return VANT_AT_REG_BAD_TABLE;
  // Every row is tested before the lock is taken, so one bad row leaves the whole table
  // unregistered.
  for (int32_t i = 0; i < count; i++) {
    if (!element_ok(info, rows[i].element_id) || !rows[i].fn) {
      VANT_LOG(VANT_LOG_ERR, "reg_param_build_func failed:module:%d param=%d\n",
               static_cast<int>(m_id), static_cast<int>(rows[i].element_id));
      return VANT_AT_REG_BAD_TABLE;
    }
  }
  if (count <= 0)
    return 0;
  std::unique_lock<std::shared_mutex> lock(vant_at_registry_lock());
  insert(g_builders, direction, m_id, info->count, rows, count);
  return 0;
}

int32_t vant_at_reg_param_build_funcs(uint32_t direction, uint32_t m_id,
                                      const vant_at_param_build_row *rows, int32_t count)
{
  // This front is stricter: null rows or a zero count are refused. A negative count still reaches
  // the inner call, which returns 0 without registering anything.
  if (direction >= VANT_AT_DIR_COUNT || !rows || count == 0)
    return VANT_AT_REG_BAD_TABLE;
  return vant_at_cmd_reg_param_build_func(direction, m_id, rows, count);
}

int32_t vant_at_cmd_reg_param_cmp_table(uint32_t direction, uint32_t m_id,
                                        const vant_at_param_cmp_row *rows, int32_t count)
{
  // Unlike builder rows, the arguments are tested before the module is looked up.
  if (!rows || direction >= VANT_AT_DIR_COUNT || count == 0)
    return VANT_AT_REG_BAD_TABLE;
  const vant_data_ele_info_row *info = module_elements(m_id);
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "reg_param_cmp_table failed:not find module info:%d\n",
             static_cast<int>(m_id));
    return VANT_AT_REG_BAD_TABLE;
  }
  for (int32_t i = 0; i < count; i++) {
    // Each compare row needs a non-null entry list with at least one entry.
    if (!element_ok(info, rows[i].element_id) || !rows[i].entries || rows[i].count <= 0) {
      VANT_LOG(VANT_LOG_ERR, "reg_param_cmp_table failed:module:%d param=%d\n",
               static_cast<int>(m_id), static_cast<int>(rows[i].element_id));
      return VANT_AT_REG_BAD_TABLE;
    }
  }
  // A negative count skips the loop and registers nothing, yet reports success.
  if (count < 0)
    return 0;
  std::unique_lock<std::shared_mutex> lock(vant_at_registry_lock());
  insert(g_cmp_tables, direction, m_id, info->count, rows, count);
  return 0;
}

int32_t vant_at_reg_int_list_input_param(uint32_t m_id, int32_t element_id)
{
  return reg_single(VANT_AT_DIR_INPUT, m_id, element_id, vant_at_param_int_list_build);
}

int32_t vant_at_reg_string_list_input_param(uint32_t m_id, int32_t element_id)
{
  return reg_single(VANT_AT_DIR_INPUT, m_id, element_id, vant_at_param_string_list_build);
}

int32_t vant_at_reg_string_param_unquoted_output(uint32_t m_id, int32_t element_id)
{
  return reg_single(VANT_AT_DIR_OUTPUT, m_id, element_id, vant_at_param_string_unquoted_output);
}

// This is the same lookup as vant_at_get_param_build_func for callers that already hold the
// registry lock.
const vant_at_param_build_row *vant_at_find_param_build_locked(uint32_t direction, uint32_t m_id,
                                                               uint32_t element_id)
{
  return find(g_builders, direction, m_id, element_id);
}

const vant_at_param_cmp_row *vant_at_find_param_cmp_locked(uint32_t direction, uint32_t m_id,
                                                           uint32_t element_id)
{
  return find(g_cmp_tables, direction, m_id, element_id);
}

const vant_at_param_build_row *vant_at_get_param_build_func(uint32_t direction, uint32_t m_id,
                                                            uint32_t element_id)
{
  // The shared lock lets lookups run alongside each other while registration is excluded.
  std::shared_lock<std::shared_mutex> lock(vant_at_registry_lock());
  return find(g_builders, direction, m_id, element_id);
}

const vant_at_param_cmp_row *vant_at_get_param_cmp_table(uint32_t direction, uint32_t m_id,
                                                         uint32_t element_id)
{
  std::shared_lock<std::shared_mutex> lock(vant_at_registry_lock());
  return find(g_cmp_tables, direction, m_id, element_id);
}

// Ready-made builders.

namespace {

// The values of every element of that type in the object's slots, in slot order.
template <typename T>
std::vector<T> slot_values(vant_data_object *obj, int32_t type)
{
  // The loop walks every slot up to capacity, skipping empty slots, non-element kinds, other types
  // and elements without a value. ele->value is cast straight to T, so T must be the pointer type
  // that elements of that type store.
  std::vector<T> out;
  if (!obj || !obj->kinds || !obj->items)
    return out;
  for (int32_t i = 0; i < obj->capacity; i++) {
    auto *ele = static_cast<vant_data_ele *>(obj->items[i]);
    if (obj->kinds[i] == VANT_DATA_KIND_ELE && ele && ele->type == type && ele->value)
      out.push_back(static_cast<T>(ele->value));
  }
  return out;
}

}  // namespace

void *vant_at_param_int_list_build(vant_data_object *obj, int32_t, const char *, int32_t *)
{
  // Each INT32 element's value points at its integer, which is dereferenced into a local vector.
  // That vector lives only during this call, so the caller receives what vant_data_value_clone
  // returns.
  std::vector<int32_t *> found = slot_values<int32_t *>(obj, VANT_DATA_INT32);
  // When no integer parameter was selected, the builder returns none.
  if (found.empty())
    return nullptr;
  std::vector<int32_t> values;
  for (int32_t *v : found)
    values.push_back(*v);
  vant_data_int32_array a = {static_cast<int32_t>(values.size()), values.data()};
  return vant_data_value_clone(VANT_DATA_INT32_ARRAY, &a);
}

void *vant_at_param_string_list_build(vant_data_object *obj, int32_t, const char *, int32_t *)
{
  std::vector<char *> found = slot_values<char *>(obj, VANT_DATA_STRING);
  if (found.empty())
    return nullptr;
  // The array points at the elements' own strings. What is returned is the result of
  // vant_data_value_clone.
  vant_data_str_array a = {static_cast<int32_t>(found.size()), found.data()};
  return vant_data_value_clone(VANT_DATA_STR_ARRAY, &a);
}

void *vant_at_param_string_unquoted_output(vant_data_object *obj, int32_t element_id, const char *,
                                           int32_t *)
{
  // The item is found by id, not by slot. If there is no such item, the builder returns none and
  // nothing is printed.
  const char *s = vant_data_object_get_item_str_byid(obj, static_cast<uint32_t>(element_id));
  if (!s)
    return nullptr;
  // The text is duplicated because the formatter frees what a builder returns. It holds the stored
  // string as is, so "b c" rather than a quoted form.
  char *copy = strdup(s);
  VANT_CHECK_ALLOC(copy);
  return copy;
}
