#include "vant_dm_unattended.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "vant_dm_internal.h"
#include "vant_log.h"
#include "vant_timer.h"

namespace {

// The pause before a kept write is tried again; it doubles after each refusal up to the longest,
// so that a store refusing for good costs one attempt a minute.
constexpr int32_t kFirstPauseSec = 1;
constexpr int32_t kLongestPauseSec = 64;

thread_local int g_depth = 0;

struct kept_item {
  vant_dm_item_id id;
  vant_dm_item_locator *loc;
  std::vector<unsigned char> bytes;
};

// One refused write: its items are stored together, as they were to be.
struct kept_write {
  vant_dm_handle handle;
  std::vector<kept_item> items;
};

// All under vant_dm_write_lock(). Never freed: the timer thread may still run at exit.
std::vector<kept_write> &g_kept = *new std::vector<kept_write>;
vant_timer g_retry;
int32_t g_pause = kFirstPauseSec;

void retry(void *);

void arm(void)
{
  if (g_retry.state == VANT_TIMER_NONE) {
    g_retry.cb = {retry, nullptr};
    if (vant_timer_create(&g_retry) != 0) {
      VANT_LOG(VANT_LOG_ERR, "kept writes: no timer to try them again\n");
      return;
    }
  }
  g_retry.it_value = {g_pause, 0};
  g_retry.it_interval = {0, 0};
  if (vant_timer_start(&g_retry) != 0)
    VANT_LOG(VANT_LOG_ERR, "kept writes: timer not started\n");
}

// On the timer thread. The writes are tried in order until the store refuses one: that one goes
// behind the others, so that a write refused for good does not hold back the rest, and the round
// ends, so that a client's write waits at most one refusal (the store's busy wait) for it. Two
// kept writes never share an item, so the order of the values of one item does not change.
void retry(void *)
{
  std::lock_guard<std::mutex> lock(vant_dm_write_lock());
  if (vant_dm_factory_cleaned() && !g_kept.empty()) {
    g_kept.clear();  // the store is gone; writes reach the cache only
    VANT_LOG(VANT_LOG_INFO, "kept writes dropped: the store was cleaned\n");
  }
  const bool had_writes = !g_kept.empty();
  while (!g_kept.empty()) {
    kept_write &w = g_kept.front();
    std::vector<vant_dm_item_value> items;
    for (const kept_item &k : w.items)
      items.push_back({k.id, k.loc, k.bytes.data(), static_cast<int32_t>(k.bytes.size())});
    if (vant_dm_backend_write(&w.handle, items.data(), items.size()) != 0) {
      std::rotate(g_kept.begin(), g_kept.begin() + 1, g_kept.end());
      break;
    }
    for (const vant_dm_item_value &item : items)
      VANT_LOG(VANT_LOG_INFO, "kept write of %s %s stored\n", item.loc->item_table,
               item.loc->item_key);
    vant_dm_cache_items(items.data(), items.size());
    g_kept.erase(g_kept.begin());
  }
  if (g_kept.empty()) {
    if (had_writes)
      VANT_LOG(VANT_LOG_INFO, "kept writes all stored\n");
    g_pause = kFirstPauseSec;
    return;
  }
  g_pause = std::min(g_pause * 2, kLongestPauseSec);
  VANT_LOG(VANT_LOG_ERR, "kept writes still refused, tried again in %d s\n", g_pause);
  arm();
}

}  // namespace

vant_dm_unattended_scope::vant_dm_unattended_scope()
{
  g_depth++;
}

vant_dm_unattended_scope::~vant_dm_unattended_scope()
{
  g_depth--;
}

vant_dm_attended_scope::vant_dm_attended_scope() : outer_(g_depth)
{
  g_depth = 0;
}

vant_dm_attended_scope::~vant_dm_attended_scope()
{
  g_depth = outer_;
}

void vant_dm_keep_refused(const vant_dm_handle *handle, const vant_dm_item_value *items,
                          size_t count)
{
  if (g_depth > 0)
    vant_dm_keep(handle, items, count);
}

void vant_dm_keep(const vant_dm_handle *handle, const vant_dm_item_value *items, size_t count)
{
  vant_dm_forget_kept(items, count);
  const bool idle = g_kept.empty();
  kept_write w{*handle, {}};
  for (size_t i = 0; i < count; i++) {
    const auto *data = static_cast<const unsigned char *>(items[i].data);
    w.items.push_back({items[i].id, items[i].loc, {data, data + items[i].length}});
  }
  g_kept.push_back(std::move(w));
  if (idle) {
    g_pause = kFirstPauseSec;
    arm();
  }
  VANT_LOG(VANT_LOG_ERR, "refused write kept, tried again within %d s\n", g_pause);
}

namespace {

// Drops what is kept of the items, or only the kept values that differ from the items' bytes.
void forget(const vant_dm_item_value *items, size_t count, bool unlike_only)
{
  auto same = [](const kept_item &k, const vant_dm_item_value &i) {
    const auto *data = static_cast<const unsigned char *>(i.data);
    return k.bytes.size() == static_cast<size_t>(i.length) &&
           std::equal(k.bytes.begin(), k.bytes.end(), data);
  };
  auto newer = [&](const kept_item &k) {
    return std::any_of(items, items + count, [&](const vant_dm_item_value &i) {
      return i.id == k.id && !(unlike_only && same(k, i));
    });
  };
  for (auto w = g_kept.begin(); w != g_kept.end();) {
    w->items.erase(std::remove_if(w->items.begin(), w->items.end(), newer), w->items.end());
    w = w->items.empty() ? g_kept.erase(w) : w + 1;
  }
}

}  // namespace

void vant_dm_forget_kept(const vant_dm_item_value *items, size_t count)
{
  forget(items, count, false);
}

void vant_dm_forget_kept_unlike(const vant_dm_item_value *items, size_t count)
{
  forget(items, count, true);
}
