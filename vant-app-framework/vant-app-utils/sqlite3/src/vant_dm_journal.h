// The write journal: one row (key 'write_state') in table "state" of the journal file, naming the
// last double write and how far it got:
//
//   create table if not exists state (key text not null,item_table text not null,
//       id integer not null,item_key text not null,type integer,len integer,state integer)
//
// A write of several items names its first item there and each further one in a row of key
// 'write_group' (same columns and state); a write of one item leaves no such row. The double write
// records its items as done in the transaction that writes both copies. Earlier versions wrote the
// journal, the primary and the backup one after the other (states 100 and 101 on the way), and
// the next start finishes such a write cut short.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

#include "vant_dm_db.h"

enum {
  DM_WRITE_PRIMARY_BEGUN = 100,  // the primary copy may or may not hold the new value
  DM_WRITE_BACKUP_BEGUN = 101,   // the primary holds it; the backup may not
  DM_WRITE_DONE = 102,           // both copies hold it
};

// The journal row (`vant_dm_write_state`).
struct vant_dm_write_state {
  char item_table[DM_DB_NAME_SIZE];  // empty when the stored text is 32 characters or longer
  int32_t id;
  char item_key[DM_DB_NAME_SIZE];    // likewise
  int32_t type;
  int32_t len;
  int32_t state;
};

// Records the state of the write of one item in one transaction. 0, or -1.
int dm_write_state_db(const char *item_table, int32_t id, const char *item_key, int32_t type,
                      int32_t length, int32_t state);
// Records the state of the write of the rows (their data is not used) in one transaction. 0, or
// -1.
int dm_write_state_rows(const dm_db_row *rows, size_t count, int32_t state);
// The same inside the caller's transaction, into the journal attached to db as schema ("main"
// when db is the journal file). The rows are named (dm_rows_sound). 0, or -1 logged.
int dm_put_state_rows(sqlite3 *db, const char *schema, const dm_db_row *rows, size_t count,
                      int32_t state);
// Reads the journal row. 0, or -1 when there is none or the journal cannot be read.
int dm_read_state_db(vant_dm_write_state *out);

// Start-up repair of a double write an earlier build cut short. When the journal says the primary
// write (100) or the backup write (101) began, the primary's rows of every item it names, if they
// all pass their check, are copied into the backup in one transaction; the journal stays. The
// copies then read alike, as the primary read before. 0 nothing to repair (102) or repaired;
// negative otherwise (-1 no journal, other state, or an unusable table name; a negative result of
// a primary read, -1 when an item has no row there, or of the backup write).
int dm_sqlite_check_database(void);
