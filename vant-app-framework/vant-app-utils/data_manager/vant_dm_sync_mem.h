// The data manager's item cache: the latest known value of items, by id, for the life of the
// process. The front end reads it first and fills it after every store read and write; modules
// also share volatile state through it that never reaches the store. At most one entry per id;
// entries are never removed. Readers of one entry share its lock; an update excludes them.
#pragma once

#include <cstdint>
#include <vector>

// Copies the id's value into buffer: *length is the buffer size on entry and the bytes delivered
// on return (min(size, stored length)), or -1 when the id has no entry. Nothing happens when
// buffer or length is absent.
void vant_dm_read_item_from_mem(int32_t id, void *buffer, int32_t *length);
// Adds the id with a copy of *length bytes of data, or replaces its value.
void vant_dm_add_item_to_mem(int32_t id, const void *data, const int32_t *length);
// The whole cached value of the id: its length, or -1 when the id has no entry.
int32_t vant_dm_read_value_from_mem(int32_t id, std::vector<unsigned char> *value);
