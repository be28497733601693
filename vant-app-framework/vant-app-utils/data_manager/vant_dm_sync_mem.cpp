#include "vant_dm_sync_mem.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "vant_log.h"

namespace {

// One cached item. The buffer only grows: a shorter value reuses it.
struct vant_dm_mem_node {
  std::shared_mutex lock;  // guards value and length
  int32_t id;
  std::vector<unsigned char> value;
  int32_t length;  // always > 0
};

// Entries are never removed, so a node found under the index lock stays valid after it. The
// daemon ends with exit() while module threads still use the cache, so the index and its lock are
// never destroyed.
std::shared_mutex &g_index_lock = *new std::shared_mutex;
std::unordered_map<int32_t, std::unique_ptr<vant_dm_mem_node>> &g_index =
    *new std::unordered_map<int32_t, std::unique_ptr<vant_dm_mem_node>>;

vant_dm_mem_node *find_node(int32_t id)
{
  std::shared_lock<std::shared_mutex> lock(g_index_lock);
  auto it = g_index.find(id);
  return it == g_index.end() ? nullptr : it->second.get();
}

void update_node(vant_dm_mem_node *node, const void *data, int32_t length)
{
  {
    std::unique_lock<std::shared_mutex> lock(node->lock);
    const auto *bytes = static_cast<const unsigned char *>(data);
    if (node->value.size() < static_cast<size_t>(length)) {
      node->value.assign(bytes, bytes + length);
    } else {
      std::fill(node->value.begin(), node->value.end(), 0);
      memcpy(node->value.data(), bytes, static_cast<size_t>(length));
    }
    node->length = length;
  }
  VANT_LOG(VANT_LOG_DEBUG, " update_len: %d to_mem \n", length);
}

}  // namespace

void vant_dm_read_item_from_mem(int32_t id, void *buffer, int32_t *length)
{
  if (!buffer || !length)
    return;
  vant_dm_mem_node *node = find_node(id);
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "read_item:%x from_mem fail!\n", static_cast<unsigned>(id));
    *length = -1;
    return;
  }
  {
    std::shared_lock<std::shared_mutex> lock(node->lock);
    const int32_t n = *length < node->length ? *length : node->length;
    memcpy(buffer, node->value.data(), static_cast<size_t>(n));
    *length = n;
  }
  VANT_LOG(VANT_LOG_DEBUG, "read_item:%x from_mem len %d !!\n", static_cast<unsigned>(id),
           *length);
}

int32_t vant_dm_read_value_from_mem(int32_t id, std::vector<unsigned char> *value)
{
  vant_dm_mem_node *node = value ? find_node(id) : nullptr;
  if (!node)
    return -1;
  std::shared_lock<std::shared_mutex> lock(node->lock);
  value->assign(node->value.begin(), node->value.begin() + node->length);
  return node->length;
}

void vant_dm_add_item_to_mem(int32_t id, const void *data, const int32_t *length)
{
  if (vant_dm_mem_node *node = find_node(id)) {
    if (data && length && *length > 0)
      update_node(node, data, *length);
    return;
  }
  VANT_LOG(VANT_LOG_ERR, "dm_update_item_value_to_mem:no item found \n");
  if (!data || !length || *length <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return;
  }
  auto fresh = std::make_unique<vant_dm_mem_node>();
  const auto *bytes = static_cast<const unsigned char *>(data);
  fresh->id = id;
  fresh->value.assign(bytes, bytes + *length);
  fresh->length = *length;

  vant_dm_mem_node *existing = nullptr;
  {
    // Looking for the id and adding it are one step, so one id never gets two entries.
    std::unique_lock<std::shared_mutex> lock(g_index_lock);
    auto placed = g_index.emplace(id, std::move(fresh));
    if (!placed.second)
      existing = placed.first->second.get();
  }
  if (existing) {
    update_node(existing, data, *length);
    return;
  }
  VANT_LOG(VANT_LOG_DEBUG, " add_item: %x to_mem \n", static_cast<unsigned>(id));
}
