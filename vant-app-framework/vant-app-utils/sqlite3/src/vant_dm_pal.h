// The journaled double write and the checked read of data-manager items. A write stores its items
// in the primary copy and the backup and records them as done in the journal, all in one
// transaction; a read takes the primary and turns to the backup when the primary lacks the table,
// cannot be read or fails its check value. Callers hold the backend mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vant_dm_db.h"

// The primary, the backup and the journal (state 102) in one transaction, each file in
// rollback-journal mode (put back to it when another tool switched it to WAL; the write is refused
// when that cannot be done): after a failure, a full partition or a crash the three files hold the
// write whole or not at all. 0 when it was committed, or when it reads as written although SQLite
// reported a failure; -1 otherwise, and the three files then hold what they held before.
int dm_pal_write(const char *item_table, int32_t id, const char *item_key, int32_t type,
                 const void *data, int32_t length);
// The same for several items, the journal naming them all: they read all old or all new. 0, or
// -1 as dm_pal_write.
int dm_pal_write_rows(const dm_db_row *rows, size_t count);
// Bytes delivered (min(size, stored length)); -1 no row in the copy that answered, or bad
// argument; -100, -101 or -102 from the backup when the primary failed too.
int dm_pal_read(const char *item_table, const char *item_key, void *buffer, int32_t size);
// As dm_pal_read; -3 when table, key or buffer is absent.
int dm_pal_read_by_key(const char *item_table, const char *item_key, void *buffer, int32_t size);
