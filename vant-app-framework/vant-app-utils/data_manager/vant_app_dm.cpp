#include "vant_app_dm.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "vant_abort.h"
#include "vant_dm_db.h"
#include "vant_dm_internal.h"
#include "vant_dm_sqlite.h"
#include "vant_dm_sync_mem.h"
#include "vant_log.h"
#include "vant_queue.h"
#include "vant_symtab.h"

namespace {

// The default-item registry: id in decimal -> row. Module threads read it while later modules
// still register, so it has a lock of its own.
std::shared_mutex g_reg_lock;
int g_reg = -1;

// Every registered row in registration order.
struct def_node {
  vant_queue_node links;
  vant_dm_def_item *row;
};
vant_queue g_def_list;
std::once_flag g_def_list_once;
std::atomic<bool> g_def_list_ready{false};

std::atomic<bool> g_factory_clean{false};

const size_t kMaxItemSize = 16u << 20;

struct id_text {
  char text[16];
  explicit id_text(vant_dm_item_id id)
  {
    snprintf(text, sizeof text, "%d", static_cast<int32_t>(id));
  }
};

bool same_id(vant_queue_node *node, const void *key)
{
  return queue_entry<def_node>(node)->row->id == *static_cast<const int32_t *>(key);
}

// The registered row of an id, logging when there is none.
vant_dm_def_item *looked_up(vant_dm_item_id id)
{
  vant_dm_def_item *row = vant_dm_registered_row(id);
  if (!row)
    VANT_LOG(VANT_LOG_ERR, "symLookup failed: %s\n", id_text(id).text);
  return row;
}

int default_for_read(const vant_dm_handle *handle, vant_dm_item_id id,
                     std::vector<unsigned char> *value)
{
  int rc = vant_dm_default_value(handle, id, value);
  if (rc < 0)
    VANT_LOG(VANT_LOG_ERR, "%s def value:%x not register!\n", "vant_dm_read", id);
  return rc;
}

// The item's value when the cache does not hold it: the store's (then cached), else its default.
int read_uncached(const vant_dm_handle *handle, vant_dm_item_id id,
                  std::vector<unsigned char> *value)
{
  vant_dm_def_item *row = looked_up(id);
  if (!row)
    return -3;
  VANT_LOG(VANT_LOG_ERR, "hash:%s %s\n", row->loc.item_table, row->loc.item_key);
  if (g_factory_clean.load())
    return default_for_read(handle, id, value);
  VANT_CHECK_ALLOC(handle->ops.read);
  int rc = vant_dm_read_whole(
      [&](void *buffer, int32_t size) { return handle->ops.read(id, &row->loc, buffer, size); },
      value);
  if (rc < 0)
    return default_for_read(handle, id, value);
  if (rc > 0)
    vant_dm_add_item_to_mem(static_cast<int32_t>(id), value->data(), &rc);
  return rc;
}

// True when the item's current value has exactly these bytes: a shorter value that equals the
// start of the current one is a change.
bool holds(const vant_dm_handle *handle, vant_dm_item_id id, const void *data, int32_t length)
{
  std::vector<unsigned char> current;
  int rc = vant_dm_read_value_from_mem(static_cast<int32_t>(id), &current);
  if (rc <= 0)
    rc = read_uncached(handle, id, &current);
  return rc > 0 && current.size() == static_cast<size_t>(length) &&
         memcmp(current.data(), data, current.size()) == 0;
}

// One line naming every item of a write the store refused, so that a setting saved in part can be
// told from the log.
void log_refused(const vant_dm_item_value *items, size_t count, int rc)
{
  std::string names;
  for (size_t i = 0; i < count; i++)
    names += std::string(i ? ", " : "") + items[i].loc->item_table + " " + items[i].loc->item_key;
  VANT_LOG(VANT_LOG_ERR, "store refused %d: %s\n", rc, names.c_str());
}

// What becomes of items the store refused.
enum class refusal {
  as_scope,  // kept when the write is unattended; the cache is left as it was
  put_back,  // values in effect: cached at once and kept whatever the scope
};

// Stores items none of which holds its bytes yet (one through write, several through
// write_items), then caches them; after a factory clean only caches them. With the write lock
// held. 0, or the store's result.
int store(const vant_dm_handle *handle, const vant_dm_item_value *items, size_t count,
          refusal refused)
{
  if (!g_factory_clean.load()) {
    int rc = vant_dm_backend_write(handle, items, count);
    if (rc != 0) {
      log_refused(items, count, rc);
      if (refused == refusal::put_back) {
        vant_dm_keep(handle, items, count);
        vant_dm_cache_items(items, count);
      } else {
        vant_dm_keep_refused(handle, items, count);
      }
      return rc;
    }
  }
  vant_dm_forget_kept(items, count);
  vant_dm_cache_items(items, count);
  return 0;
}

// vant_dm_write of an item of a registered row, with the write lock held.
int write_locked(const vant_dm_handle *handle, const vant_dm_item_value &item)
{
  if (holds(handle, item.id, item.data, item.length)) {
    VANT_LOG(VANT_LOG_INFO, "Try to write the same data\n");
    vant_dm_forget_kept_unlike(&item, 1);
    return 0;
  }
  VANT_LOG(VANT_LOG_ERR, "hash:%s %s\n", item.loc->item_table, item.loc->item_key);
  return store(handle, &item, 1, refusal::as_scope);
}

// vant_dm_write_items, and the put-back of a setting not applied.
int write_items(const vant_dm_handle *handle, const vant_dm_write_item *items, int32_t count,
                refusal refused)
{
  if (!handle || !items || count <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", "vant_dm_write_items");
    return -3;
  }
  // Every item is checked before any is written.
  std::vector<vant_dm_item_value> all;
  for (int32_t i = 0; i < count; i++) {
    const vant_dm_write_item &item = items[i];
    if (!item.data || item.length <= 0) {
      VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", "vant_dm_write_items");
      return -3;
    }
    vant_dm_def_item *row = looked_up(item.id);
    if (!row)
      return -3;
    all.push_back({item.id, &row->loc, item.data, item.length});
  }
  std::lock_guard<std::mutex> lock(vant_dm_write_lock());
  std::vector<vant_dm_item_value> changed;
  for (const vant_dm_item_value &item : all) {
    if (holds(handle, item.id, item.data, item.length))
      vant_dm_forget_kept_unlike(&item, 1);
    else
      changed.push_back(item);
  }
  if (changed.empty()) {
    VANT_LOG(VANT_LOG_INFO, "Try to write the same data\n");
    return 0;
  }
  for (const vant_dm_item_value &item : changed)
    VANT_LOG(VANT_LOG_ERR, "hash:%s %s\n", item.loc->item_table, item.loc->item_key);
  return store(handle, changed.data(), changed.size(), refused);
}

}  // namespace

int vant_dm_backend_write(const vant_dm_handle *handle, const vant_dm_item_value *items,
                          size_t count)
{
  if (count == 1) {
    VANT_CHECK_ALLOC(handle->ops.write);
    return handle->ops.write(items[0].id, items[0].loc, items[0].data, items[0].length);
  }
  VANT_CHECK_ALLOC(handle->ops.write_items);
  return handle->ops.write_items(items, static_cast<int32_t>(count));
}

void vant_dm_cache_items(const vant_dm_item_value *items, size_t count)
{
  for (size_t i = 0; i < count; i++) {
    int32_t length = items[i].length;
    vant_dm_add_item_to_mem(static_cast<int32_t>(items[i].id), items[i].data, &length);
  }
}

std::mutex &vant_dm_write_lock(void)
{
  static std::mutex lock;
  return lock;
}

bool vant_dm_factory_cleaned(void)
{
  return g_factory_clean.load();
}

vant_dm_def_item *vant_dm_registered_row(vant_dm_item_id id)
{
  std::shared_lock<std::shared_mutex> lock(g_reg_lock);
  vant_sym *sym = g_reg >= 0 ? symLookup(g_reg, id_text(id).text) : nullptr;
  return sym ? static_cast<vant_dm_def_item *>(sym->content.payload.ptr) : nullptr;
}

vant_dm_def_item *vant_dm_listed_row(vant_dm_item_id id)
{
  if (!g_def_list_ready.load())
    return nullptr;
  const int32_t key = static_cast<int32_t>(id);
  vant_queue_node *node = queue_find(&g_def_list, same_id, &key);
  return node ? queue_entry<def_node>(node)->row : nullptr;
}

int vant_dm_for_each_listed_row(const std::function<void(vant_dm_def_item *)> &use)
{
  if (!g_def_list_ready.load())
    return 0;
  int n = 0;
  for (vant_queue_node *node = queue_first(&g_def_list); node;
       node = queue_next(&g_def_list, node), n++)
    use(queue_entry<def_node>(node)->row);
  return n;
}

int vant_dm_read_whole(const std::function<int(void *, int32_t)> &read,
                       std::vector<unsigned char> *value)
{
  size_t size = 256;
  for (;;) {
    value->assign(size, 0);
    int rc = read(value->data(), static_cast<int32_t>(size));
    // A full buffer may hold only the start of the value: ask again with room to spare.
    if (rc > 0 && static_cast<size_t>(rc) == size && size < kMaxItemSize) {
      size *= 4;
      continue;
    }
    value->resize(rc > 0 ? static_cast<size_t>(rc) : 0);
    return rc;
  }
}

int vant_dm_deliver(const std::vector<unsigned char> &value, void *buffer, int32_t size)
{
  const size_t n = std::min(value.size(), static_cast<size_t>(size));
  if (n > 0)
    memcpy(buffer, value.data(), n);
  return static_cast<int>(n);
}

vant_dm_handle *vant_dm_ops_new(int kind)
{
  auto *handle = static_cast<vant_dm_handle *>(calloc(1, sizeof(vant_dm_handle)));
  VANT_CHECK_ALLOC(handle);
  handle->kind = kind;
  if (kind == VANT_DM_KIND_SQLITE)
    sqlite_reg(&handle->ops);
  return handle;
}

int vant_dm_ops_free(vant_dm_handle *handle)
{
  if (!handle)
    return -1;
  free(handle);
  return 0;
}

int vant_dm_reg_def_items(vant_dm_def_item *rows)
{
  if (!rows) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  std::call_once(g_def_list_once, [] {
    queue_init(&g_def_list);
    g_def_list_ready.store(true);
  });
  {
    std::unique_lock<std::shared_mutex> lock(g_reg_lock);
    if (g_reg < 0)
      g_reg = symOpen(64);
    if (g_reg < 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_dm_def_reg_map_symtab open failed\n");
      return -4;
    }
  }
  // Listed before they are registered: a row that can be looked up always has its default.
  for (vant_dm_def_item *row = rows; row->id != -1; row++) {
    row->loc.type = row->def_type;
    auto *node = static_cast<def_node *>(calloc(1, sizeof(def_node)));
    VANT_CHECK_ALLOC(node);
    node->row = row;
    queue_put(&g_def_list, &node->links);
  }
  std::unique_lock<std::shared_mutex> lock(g_reg_lock);
  for (vant_dm_def_item *row = rows; row->id != -1; row++)
    VANT_CHECK_ALLOC(symAdd(g_reg, id_text(static_cast<vant_dm_item_id>(row->id)).text,
                            symValuePtr(row), 0));
  return 0;
}

int vant_dm_read(const vant_dm_handle *handle, vant_dm_item_id id, void *buffer, int32_t size)
{
  if (!handle || !buffer || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  int32_t cached = size;
  vant_dm_read_item_from_mem(static_cast<int32_t>(id), buffer, &cached);
  VANT_LOG(VANT_LOG_ERR, "DM_RD_MEM ret %d\n", cached);
  if (cached > 0)
    return cached;
  std::vector<unsigned char> value;
  int rc = read_uncached(handle, id, &value);
  if (rc < 0)
    return rc;
  return vant_dm_deliver(value, buffer, size);
}

int vant_dm_write(const vant_dm_handle *handle, vant_dm_item_id id, const void *data,
                  int32_t length)
{
  if (!handle || !data || length <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  vant_dm_def_item *row = looked_up(id);
  if (!row)
    return -3;
  std::lock_guard<std::mutex> lock(vant_dm_write_lock());
  return write_locked(handle, {id, &row->loc, data, length});
}

int vant_dm_write_items(const vant_dm_handle *handle, const vant_dm_write_item *items,
                        int32_t count)
{
  return write_items(handle, items, count, refusal::as_scope);
}

int vant_dm_put_back_items(const vant_dm_handle *handle, const vant_dm_write_item *items,
                           int32_t count)
{
  return write_items(handle, items, count, refusal::put_back);
}

int vant_dm_clean_database(const vant_dm_handle *handle, int backup)
{
  if (!handle || !handle->ops.clean || g_factory_clean.exchange(true))
    return 0;
  return handle->ops.clean(backup);
}

int vant_dm_cache_write(vant_dm_item_id id, const void *data, int32_t length)
{
  if (!data || length <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  vant_dm_add_item_to_mem(static_cast<int32_t>(id), data, &length);
  return length;
}

int vant_dm_cache_read(vant_dm_item_id id, void *buffer, int32_t size)
{
  if (!buffer || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  vant_dm_read_item_from_mem(static_cast<int32_t>(id), buffer, &size);
  return size;
}

void vant_dm_set_db_path(int kind, const char *primary_dir, const char *backup_dir)
{
  vant_dm_set_db_path_by_kind(kind, primary_dir, backup_dir);
}

void vant_dm_set_db_path_by_kind(int kind, const char *primary_dir, const char *backup_dir)
{
  if (kind == VANT_DM_KIND_SQLITE)
    dm_sqlite_set_db_path(primary_dir, backup_dir);
}
