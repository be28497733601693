// The one way a setting is changed: its items are stored and its new value is put in effect
// together, so that an OK always means "stored in both copies and in effect" and an error always
// means "nothing changed": not the store, not the module's memory, not the modem, the engine, NV
// items, device nodes or files.
//
//   const vant_dm_write_item items[] = {{DEVICE_DATA_DST_ID, &dst, sizeof dst}};
//   int rc = vant_dm_write_setting(&g_device_dm, items, 1, [&] {
//     if (vant_device_pal_set_dst(dst) != 0)
//       return 502;     // nothing applied: the items are put back as they were
//     g_device_dst = dst;  // memory last, once nothing can fail any more
//     return 0;
//   });
//
// The items are stored first (all of them or none, as vant_dm_write_items), and apply runs only
// once the store took them. When apply fails it must leave what it touched as it found it; the
// items' earlier values are then written back, so that the next start applies what is in effect.
// When the store refuses that too, reads give the earlier values at once, and the put-back is kept
// and written again (vant_dm_unattended.h) until it lands or the items get a newer value; only a
// restart before it lands leaves the refused value stored. A refused setting is not kept to be
// written later, inside a vant_dm_unattended_scope too.
#pragma once

#include <cstdint>
#include <functional>

#include "vant_app_dm.h"

// 0 stored and applied; the store's negative result (apply not run, nothing changed); or apply's
// non-zero result (the items put back, in the store now or later). With no items it is apply
// alone.
int vant_dm_write_setting(const vant_dm_handle *handle, const vant_dm_write_item *items,
                          int32_t count, const std::function<int()> &apply);
