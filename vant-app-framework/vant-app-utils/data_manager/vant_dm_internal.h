// What the parts of the data-manager front end share among themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "vant_app_dm.h"
#include "vant_dm_types.h"

// True once a factory clean ran in this process.
bool vant_dm_factory_cleaned(void);

// The registered row of an id (the latest registration), or none.
vant_dm_def_item *vant_dm_registered_row(vant_dm_item_id id);
// The first row of the id in the default-item list, or none.
vant_dm_def_item *vant_dm_listed_row(vant_dm_item_id id);
// Every row of the default-item list, in registration order; the count of rows.
int vant_dm_for_each_listed_row(const std::function<void(vant_dm_def_item *)> &use);

// The item's whole default into value: its length (>= 0), or negative as
// vant_dm_try_read_def_value.
int vant_dm_default_value(const vant_dm_handle *handle, vant_dm_item_id id,
                          std::vector<unsigned char> *value);

// Copies min(size, value length) bytes into buffer (size > 0) and gives that count.
int vant_dm_deliver(const std::vector<unsigned char> &value, void *buffer, int32_t size);

// Calls read(buffer, size) with growing buffers until the answer fits, so that the whole value
// is known. read's result; value holds the bytes delivered.
int vant_dm_read_whole(const std::function<int(void *, int32_t)> &read,
                       std::vector<unsigned char> *value);

// Hands items of registered rows to the store: one through write, several in one write_items.
// The store's result.
int vant_dm_backend_write(const vant_dm_handle *handle, const vant_dm_item_value *items,
                          size_t count);
// Puts items the store took into the cache.
void vant_dm_cache_items(const vant_dm_item_value *items, size_t count);

// Held by every store write of the front end and by the writes of kept items, so that a kept value
// written again cannot land over a newer one.
std::mutex &vant_dm_write_lock(void);
// vant_dm_write_items for the earlier values of a setting not applied, which are what is in
// effect: when the store refuses them they are cached at once and kept to be written again,
// whatever the scope, in one step under the write lock.
int vant_dm_put_back_items(const vant_dm_handle *handle, const vant_dm_write_item *items,
                           int32_t count);
// With the write lock held. Inside a vant_dm_unattended_scope: the items of a write the store
// refused are kept to be written again (in place of what was kept of them). Elsewhere nothing.
void vant_dm_keep_refused(const vant_dm_handle *handle, const vant_dm_item_value *items,
                          size_t count);
// With the write lock held: the items are kept to be written again, in place of what was kept of
// them, so that two kept writes never share an item.
void vant_dm_keep(const vant_dm_handle *handle, const vant_dm_item_value *items, size_t count);
// With the write lock held: the items have a newer value, stored; what was kept of them is
// dropped.
void vant_dm_forget_kept(const vant_dm_item_value *items, size_t count);
// With the write lock held: the items already hold these bytes; what was kept of them with other
// bytes is dropped. A kept put-back of the same bytes stays: the cache holds it, the store not yet.
void vant_dm_forget_kept_unlike(const vant_dm_item_value *items, size_t count);
// While one lives, the writes of its thread are not kept, inside a vant_dm_unattended_scope too: a
// setting's items go with the act that puts them in effect, and stored alone later they would
// not be in effect.
class vant_dm_attended_scope {
 public:
  vant_dm_attended_scope();
  ~vant_dm_attended_scope();
  vant_dm_attended_scope(const vant_dm_attended_scope &) = delete;
  vant_dm_attended_scope &operator=(const vant_dm_attended_scope &) = delete;

 private:
  int outer_;
};
