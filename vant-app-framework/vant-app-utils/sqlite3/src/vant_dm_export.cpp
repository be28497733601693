/*
 * Exports a whole database file to CSV. dm_read_all_tabs_from_db opens an existing file, removes
 * the old export, and writes the header in a file that is closed right away. It then lists every
 * table through sqlite3_exec, whose callback dm_sqlite_db2csv_cb reopens the export in append mode
 * for each listed row and hands each table name to dm_export_by_table. A table that is skipped
 * does not stop the listing. If the export cannot be reopened, the callback returns nonzero, which
 * aborts the listing and becomes result 4.
 */
#include "vant_dm_export.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "vant_dm_db.h"
#include "vant_log.h"

namespace {

const char kExportPath[] = "/data/ExportCSV.csv";
// sqlite3_exec stops on a nonzero callback result and returns SQLITE_ABORT, which the exporter
// maps back to this value.
const int kFileFailed = 4;

// Owns the export file while one table is appended.
struct export_file {
  FILE *f;
  // The mode "a+e" makes every write go to the end of the file; the 'e' is the glibc flag that
  // sets close-on-exec.
  explicit export_file(const char *mode) : f(fopen(kExportPath, mode)) {}
  ~export_file()
  {
    if (f)
      fclose(f);
  }
  // Copying is deleted so the FILE is closed exactly once.
  export_file(const export_file &) = delete;
  export_file &operator=(const export_file &) = delete;
};

}  // namespace

const char *dm_sqlite_export_path(void)
{
  return kExportPath;
}

int dm_export_by_table(sqlite3 *db, const char *table, FILE *file)
{
  if (!table || !file) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    // An absent name or file gives 3, checked before the database handle.
    return 3;
  }
  // The name comes from the file being exported: only a plain identifier goes into SQL text.
  if (!db || !dm_sqlite_valid_table_name(table)) {
    VANT_LOG(VANT_LOG_ERR, "skip table %s\n", table);
    return -1;
  }
  char text[512];
  snprintf(text, sizeof text, "select key, len, type, value from %s", table);
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sqlite3_prepare error, %s\n", __LINE__, sqlite3_errmsg(db));
    // sqlite3_finalize on a statement that was never made does nothing, so this is fine when
    // prepare left st null.
    sqlite3_finalize(st);
    return -1;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char *key = sqlite3_column_text(st, 0);
    const int len = sqlite3_column_int(st, 1);
    const int type = sqlite3_column_int(st, 2);
    const auto *value = static_cast<const unsigned char *>(sqlite3_column_blob(st, 3));
    const int bytes = sqlite3_column_bytes(st, 3);
    // A NULL key prints as an empty field.
    fprintf(file, "%s,%d,%d,", key ? reinterpret_cast<const char *>(key) : "", len, type);
    if (type == 5) {
      // Type 5 writes min(len, stored bytes) raw bytes, with no quoting. A TIMEZONE row of len 6
      // writes its six bytes, the NUL included.
      int n = len < bytes ? len : bytes;
      if (n > 0)
        fwrite(value, 1, static_cast<size_t>(n), file);
    } else {
      // Little-endian, whatever the host; a shorter value counts as zero-filled.
      uint32_t word = 0;
      // Only the stored bytes are read. One stored byte 0x05 gives 5, the bytes FE FF FF FF give
      // -2, and an empty value gives 0.
      for (int i = 0; i < 4 && i < bytes; i++)
        word |= static_cast<uint32_t>(value[i]) << (8 * i);
      VANT_LOG(VANT_LOG_ERR, "value:%d\n", static_cast<int32_t>(word));
      fprintf(file, "%d", static_cast<int32_t>(word));
    }
    // Every line ends with a comma and CR LF after the value, matching the header.
    fputs(",\r\n", file);
  }
  sqlite3_finalize(st);
  return 0;
}

int dm_sqlite_db2csv_cb(void *db, int count, char **values, char **names)
{
  // The export is opened once per listed row; for the table listing, count is 1.
  export_file out("a+e");
  if (!out.f)
    return kFileFailed;
  for (int i = 0; i < count; i++) {
    VANT_LOG(VANT_LOG_DEBUG, "%s = %s\n", names && names[i] ? names[i] : "NULL",
             values[i] ? values[i] : "NULL");
    // The result is ignored, so a table that cannot be read or named adds nothing and the listing
    // goes on. A NULL value gives 3.
    dm_export_by_table(static_cast<sqlite3 *>(db), values[i], out.f);
  }
  return 0;
}

int dm_read_all_tabs_from_db(const char *path)
{
  if (!path) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return -1;
  }
  // An export reads: a missing file is an error, not a new empty database.
  sqlite3 *db = nullptr;
  // No SQLITE_OPEN_CREATE flag, so a missing path is never created.
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", db ? sqlite3_errmsg(db) : "no memory");
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed in both cases.
    sqlite3_close(db);
    return DM_DB_CANNOT_OPEN;
  }
  // Append mode never truncates, so the old export is removed first and the header starts a new
  // file.
  unlink(kExportPath);
  {
    export_file out("a+e");
    if (!out.f) {
      sqlite3_close(db);
      return kFileFailed;
    }
    fputs("key,len,type,value,\r\n", out.f);
  }
  char *error = nullptr;
  int rc = sqlite3_exec(db, "SELECT name FROM sqlite_master WHERE type='table';",
                        dm_sqlite_db2csv_cb, db, &error);
  if (rc != SQLITE_OK) {
    fprintf(stderr, "SQL error: %s\n", error ? error : sqlite3_errstr(rc));
  } else {
    fprintf(stdout, "Operation done successfully\n");
  }
  sqlite3_free(error);
  sqlite3_close(db);
  // SQLITE_ABORT only comes from the callback failing to open the export file.
  if (rc == SQLITE_ABORT)
    return kFileFailed;
  // Any other failure of the listing is reported as -101.
  return rc == SQLITE_OK ? 0 : DM_DB_CANNOT_OPEN;
}
