// The journaled double write and the checked read of data-manager items. A write records its
// progress in the journal and reaches the primary copy first, then the backup; a read takes the
// primary and turns to the backup when the primary lacks the table, cannot be read or fails its
// check value. Callers hold the backend mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vant_dm_db.h"

// Journal 100, primary, journal 101, backup, journal 102; each step only after the one before
// succeeded. 0 when all five did; -1 otherwise. A step that fails after the primary's commit has
// both copies put back as they were before the write; the journal keeps the last state written.
int dm_pal_write(const char *item_table, int32_t id, const char *item_key, int32_t type,
                 const void *data, int32_t length);
// The same steps for several items, each copy written in one transaction and the journal naming
// them all: after a failure or a crash each copy holds all of them old or all new. 0, or -1 as
// dm_pal_write.
int dm_pal_write_rows(const dm_db_row *rows, size_t count);
// Bytes delivered (min(size, stored length)); -1 no row in the copy that answered, or bad
// argument; -100, -101 or -102 from the backup when the primary failed too.
int dm_pal_read(const char *item_table, const char *item_key, void *buffer, int32_t size);
// As dm_pal_read; -3 when table, key or buffer is absent.
int dm_pal_read_by_key(const char *item_table, const char *item_key, void *buffer, int32_t size);
