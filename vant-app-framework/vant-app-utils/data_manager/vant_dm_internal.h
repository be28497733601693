// What the parts of the data-manager front end share among themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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
