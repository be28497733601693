// The default-item database "/data/DefItems.db": item defaults kept beside the compiled-in rows,
// one table per item table name with a row per key:
//
//   create table if not exists %s (key text not null,type integer not null,len integer not null,
//                                  value blob)
//
// and a version row (SQL_VER_TAB / SQL_VER_KEY, type 3, the 4 bytes of the schema version). No
// check value, journal or backup. The front end takes defaults from here only while its version
// equals the store's and the schema version.
#pragma once

#include <cstdint>

#include "vant_dm_types.h"

const char *dm_sqlite_def_db_path(void);

// Copies min(size, stored length) bytes of the key's default and gives its stored type. Bytes
// copied; -1 no row, empty value or bad argument; -100 no table; -101 cannot open.
int dm_read_def_db(const char *table, const char *key, int32_t *type, void *buffer, int32_t size);
// Stores the key's default (inserted, or updated in place) in one transaction. 0; -1 bad argument
// (a negative length among them) or statement failure; -101 cannot open.
int dm_write_def_db(const char *table, const char *key, int32_t type, const void *data,
                    int32_t length);

// The def_write operation: writes the default of loc by its working type (types 1 to 4: the
// number, length bytes of it; 5: the text without its NUL; 6: length bytes). The first call of the
// process also writes the version row. The item write's result.
int dm_sqlite_def_write(vant_dm_item_id id, vant_dm_item_locator *loc,
                        const vant_dm_def_value *value, int32_t length);
// The def_read operation: dm_read_def_db of loc; a row found gives loc its stored type.
int dm_sqlite_def_read(vant_dm_item_id id, vant_dm_item_locator *loc, void *buffer, int32_t size);
// The def_ver_read operation, under the backend mutex: the 4-byte version row. -1 no buffer.
int dm_sqlite_def_ver_read(void *buffer);

// Sets *match to 1 when the default database's version is the schema version and equals the
// store's, to 0 when it differs; leaves it as it was when either version cannot be read.
void sqlite_chk_db_ver_match(uint8_t *match);
