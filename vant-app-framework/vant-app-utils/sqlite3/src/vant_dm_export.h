// CSV export of a data-manager database: every table of the file, as lines of
// "key,len,type,value," ended by CR LF, after the header "key,len,type,value,". Written to
// "/data/ExportCSV.csv", rewritten from scratch by every export.
#pragma once

#include <sqlite3.h>

#include <cstdio>

const char *dm_sqlite_export_path(void);

// 0 done; -1 no path; -101 the database cannot be opened; 4 the export file cannot be opened.
int dm_read_all_tabs_from_db(const char *path);
// The row callback of the table listing: exports the table each value names into the export
// file. 0, or 4 when the export file cannot be opened (which ends the listing).
int dm_sqlite_db2csv_cb(void *db, int count, char **values, char **names);
// Appends one line per row of table. A type-5 value is written as its first len bytes, any other
// as its first four bytes read as a little-endian signed 32-bit number. 0; 3 table name or file
// absent; -1 the table cannot be read (a name that is not a plain identifier among them).
int dm_export_by_table(sqlite3 *db, const char *table, FILE *file);
