#include "vant_dm_journal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vant_dm_conn.h"
#include "vant_dm_row.h"
#include "vant_log.h"

namespace {

const char kTable[] = "state";
const char kKey[] = "write_state";
const char kGroupKey[] = "write_group";

const char kCreate[] =
    "create table if not exists %s (key text not null,item_table text not null,id integer "
    "not null,item_key text not null,type integer,len integer,state integer)";
const char kUpdate[] =
    "update %s set item_table=?2,id=?3,item_key=?4,type=?5,len=?6,state=?7 where key=?1";
const char kInsert[] =
    "insert into %s (key,item_table,id,item_key,type,len,state) values(?1,?2,?3,?4,?5,?6,?7)";
const char kDeleteGroup[] = "delete from %s where key=?1";
const char kSelect[] =
    "select item_table,item_key,id,type,len,state from %s where key=?1 order by rowid";

// Prepares format for the journal table (named in its database); a journal of an older schema gets
// its missing columns and a second try.
bool prepare_upgrading(sqlite3 *db, dm_db_stmt &st, const std::string &table, const char *format)
{
  const std::string text = dm_row_sql(format, table.c_str());
  if (st.prepare(db, text.c_str()))
    return true;
  VANT_LOG(VANT_LOG_WARN, "errmsg %s\n", sqlite3_errmsg(db));
  if (!strstr(sqlite3_errmsg(db), "no such column"))
    return false;
  if (alter_table_add_column(db, table.c_str(), kKey) != 0) {
    VANT_LOG(VANT_LOG_ERR, "alter_table_add_column failed\n");
    return false;
  }
  if (st.prepare(db, text.c_str()))
    return true;
  VANT_LOG(VANT_LOG_ERR, "[%d] update error, %s\n", __LINE__, sqlite3_errmsg(db));
  return false;
}

void copy_name(char *out, const unsigned char *text)
{
  out[0] = '\0';
  if (text && strlen(reinterpret_cast<const char *>(text)) < DM_DB_NAME_SIZE)
    snprintf(out, DM_DB_NAME_SIZE, "%s", reinterpret_cast<const char *>(text));
}

// Runs format (kUpdate or kInsert) for the journal row of key naming row. True when it ran.
bool put_row(sqlite3 *db, const std::string &table, const char *format, const char *key,
             const dm_db_row &row, int32_t state)
{
  dm_db_stmt st;
  if (!prepare_upgrading(db, st, table, format))
    return false;
  sqlite3_bind_text(st.st, 1, key, -1, SQLITE_STATIC);
  sqlite3_bind_text(st.st, 2, row.table, -1, SQLITE_STATIC);
  sqlite3_bind_int(st.st, 3, row.id);
  sqlite3_bind_text(st.st, 4, row.key, -1, SQLITE_STATIC);
  sqlite3_bind_int(st.st, 5, row.type);
  sqlite3_bind_int(st.st, 6, row.length);
  sqlite3_bind_int(st.st, 7, state);
  if (sqlite3_step(st.st) == SQLITE_DONE)
    return true;
  VANT_LOG(VANT_LOG_ERR, "[%d] %s error, %s\n", __LINE__, format == kUpdate ? "update" : "insert",
           sqlite3_errmsg(db));
  return false;
}

// Every journal row of key, in the order written. 0, or -1 when the journal cannot be read.
int read_rows(const char *key, std::vector<vant_dm_write_state> *out)
{
  dm_db_conn conn(dm_sqlite_state_path());
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "szSql %s\n", kSelect);
  dm_db_stmt st;
  if (!prepare_upgrading(conn.db, st, kTable, kSelect))
    return -1;
  sqlite3_bind_text(st.st, 1, key, -1, SQLITE_STATIC);
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
    vant_dm_write_state row{};
    copy_name(row.item_table, sqlite3_column_text(st.st, 0));
    copy_name(row.item_key, sqlite3_column_text(st.st, 1));
    row.id = sqlite3_column_int(st.st, 2);
    row.type = sqlite3_column_int(st.st, 3);
    row.len = sqlite3_column_int(st.st, 4);
    row.state = sqlite3_column_int(st.st, 5);
    out->push_back(row);
  }
  return rc == SQLITE_DONE ? 0 : -1;
}

// The names come from a file: only a plain table name, a key and a length go any further.
bool usable(const vant_dm_write_state &row)
{
  if (dm_sqlite_valid_table_name(row.item_table) && row.item_key[0] != '\0' && row.len > 0)
    return true;
  VANT_LOG(VANT_LOG_ERR, "journal names no usable item\n");
  return false;
}

}  // namespace

int dm_write_state_db(const char *item_table, int32_t id, const char *item_key, int32_t type,
                      int32_t length, int32_t state)
{
  const dm_db_row row = {item_table, id, item_key, type, nullptr, length};
  return dm_write_state_rows(&row, 1, state);
}

int dm_write_state_rows(const dm_db_row *rows, size_t count, int32_t state)
{
  if (!dm_rows_sound(rows, count, DM_ROWS_NAMED, "dm_write_state_db"))
    return -1;
  dm_db_conn conn(dm_sqlite_state_path());
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return -1;
  }
  if (!dm_db_use_rollback_journal(conn.db, "main"))
    return -1;
  dm_db_txn txn(conn.db);
  if (!txn.open) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  if (dm_put_state_rows(conn.db, "main", rows, count, state) != 0)
    return -1;
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "[%d] update error, %s\n", __LINE__, sqlite3_errmsg(conn.db));
    return -1;
  }
  return 0;
}

int dm_put_state_rows(sqlite3 *db, const char *schema, const dm_db_row *rows, size_t count,
                      int32_t state)
{
  const std::string table = dm_db_table_in(schema, kTable);
  if (sqlite3_exec(db, dm_row_sql(kCreate, table.c_str()).c_str(), nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, sqlite3_errmsg(db));
    return -1;
  }
  bool stored = false;
  for (const char *format : {kUpdate, kInsert}) {
    if (!put_row(db, table, format, kKey, rows[0], state))
      return -1;
    if ((stored = sqlite3_changes(db) > 0))
      break;
  }
  // The items after the first replace those of the write before.
  dm_db_stmt clear(db, dm_row_sql(kDeleteGroup, table.c_str()).c_str());
  if (!stored || !clear.ok() ||
      sqlite3_bind_text(clear.st, 1, kGroupKey, -1, SQLITE_STATIC) != SQLITE_OK ||
      sqlite3_step(clear.st) != SQLITE_DONE) {
    VANT_LOG(VANT_LOG_ERR, "[%d] update error, %s\n", __LINE__, sqlite3_errmsg(db));
    return -1;
  }
  for (size_t i = 1; i < count; i++)
    if (!put_row(db, table, kInsert, kGroupKey, rows[i], state))
      return -1;
  return 0;
}

int dm_read_state_db(vant_dm_write_state *out)
{
  if (!out)
    return -1;
  std::vector<vant_dm_write_state> rows;
  if (read_rows(kKey, &rows) != 0 || rows.empty())
    return -1;
  *out = rows[0];
  return 0;
}

int dm_sqlite_check_database(void)
{
  vant_dm_write_state row{};
  if (dm_read_state_db(&row) != 0)
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "read item_table %s\n", row.item_table);
  VANT_LOG(VANT_LOG_DEBUG, "read item_key %s\n", row.item_key);
  VANT_LOG(VANT_LOG_DEBUG, "read id %d\n", row.id);
  VANT_LOG(VANT_LOG_DEBUG, "read type %d\n", row.type);
  VANT_LOG(VANT_LOG_DEBUG, "read len %d\n", row.len);
  VANT_LOG(VANT_LOG_DEBUG, "read state %d\n", row.state);

  if (row.state == DM_WRITE_DONE) {
    VANT_LOG(VANT_LOG_DEBUG, "dm_sqlite_check_database len: %d\n", row.len);
    VANT_LOG(VANT_LOG_DEBUG, "dm_sqlite_check_database suc, no need sync\n");
    return 0;
  }
  // Earlier builds wrote the primary, then the backup. At 101 the primary holds the write; at 100
  // it holds all of it or none (one transaction), and reads already give what it holds. Either way
  // the backup takes the primary's rows, so that a read after a damaged primary gives what a read
  // gave before; where the write never reached the primary that changes nothing.
  if ((row.state != DM_WRITE_PRIMARY_BEGUN && row.state != DM_WRITE_BACKUP_BEGUN) || row.len <= 0)
    return -1;
  std::vector<vant_dm_write_state> items{row};
  if (read_rows(kGroupKey, &items) != 0)
    return -1;
  // All of them or none: a backup that holds part of a setting is worse than one a write behind.
  std::vector<std::vector<unsigned char>> values(items.size());
  std::vector<dm_db_row> rows;
  for (size_t i = 0; i < items.size(); i++) {
    const vant_dm_write_state &item = items[i];
    if (!usable(item))
      return -1;
    VANT_LOG(VANT_LOG_DEBUG, "dm_sqlite_check_database read primary\n");
    int n = dm_read_db_value(dm_sqlite_primary_path(), item.item_table, item.item_key, &values[i]);
    if (n <= 0)
      return n < 0 ? n : DM_DB_NO_ROW;
    rows.push_back({item.item_table, item.id, item.item_key, item.type, values[i].data(), n});
  }
  return dm_write_db_rows(dm_sqlite_backup_path(), rows.data(), rows.size());
}
