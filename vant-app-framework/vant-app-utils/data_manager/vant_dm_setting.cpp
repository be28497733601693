#include "vant_dm_setting.h"

#include <vector>

#include "vant_dm_internal.h"
#include "vant_log.h"

namespace {

// An item's value as a read gives it now: the bytes, or none when it has no value at all.
struct earlier_value {
  vant_dm_item_id id;
  std::vector<unsigned char> bytes;
  bool known;
};

std::vector<earlier_value> values_now(const vant_dm_handle *handle,
                                      const vant_dm_write_item *items, int32_t count)
{
  std::vector<earlier_value> values;
  for (int32_t i = 0; i < count; i++) {
    earlier_value v{items[i].id, {}, false};
    v.known = vant_dm_read_whole(
                  [&](void *buffer, int32_t size) {
                    return vant_dm_read(handle, items[i].id, buffer, size);
                  },
                  &v.bytes) > 0;
    values.push_back(std::move(v));
  }
  return values;
}

// Writes the earlier values back after apply failed, so that the next start does not apply a
// value that was never in effect. Refused, they are read at once and stored later.
void put_back(const vant_dm_handle *handle, const std::vector<earlier_value> &values)
{
  std::vector<vant_dm_write_item> items;
  for (const earlier_value &v : values) {
    if (v.known)
      items.push_back({v.id, v.bytes.data(), static_cast<int32_t>(v.bytes.size())});
    else
      VANT_LOG(VANT_LOG_ERR, "item %x had no value to put back\n", v.id);
  }
  if (items.empty())
    return;
  int rc = vant_dm_put_back_items(handle, items.data(), static_cast<int32_t>(items.size()));
  if (rc != 0)
    VANT_LOG(VANT_LOG_CRIT, "setting not applied, and its earlier value not stored again yet: %d\n",
             rc);
}

}  // namespace

int vant_dm_write_setting(const vant_dm_handle *handle, const vant_dm_write_item *items,
                          int32_t count, const std::function<int()> &apply)
{
  if (count < 0 || (count > 0 && (!handle || !items))) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  vant_dm_attended_scope attended;  // refused or put back, never written later on its own
  std::vector<earlier_value> earlier;
  if (count > 0) {
    earlier = values_now(handle, items, count);
    int rc = vant_dm_write_items(handle, items, count);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "setting not stored (%d): left as it was\n", rc);
      return rc;
    }
  }
  int rc = apply ? apply() : 0;
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "setting not applied (%d): store put back\n", rc);
    put_back(handle, earlier);
  }
  return rc;
}
