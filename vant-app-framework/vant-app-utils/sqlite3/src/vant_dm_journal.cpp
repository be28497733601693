#include "vant_dm_journal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vant_dm_conn.h"
#include "vant_log.h"

namespace {

const char kTable[] = "state";
const char kKey[] = "write_state";

const char kCreate[] =
    "create table if not exists state (key text not null,item_table text not null,id integer "
    "not null,item_key text not null,type integer,len integer,state integer)";
const char kUpdate[] =
    "update state set item_table=?2,id=?3,item_key=?4,type=?5,len=?6,state=?7 where key=?1";
const char kInsert[] =
    "insert into state (key,item_table,id,item_key,type,len,state) values(?1,?2,?3,?4,?5,?6,?7)";
const char kSelect[] =
    "select item_table,item_key,id,type,len,state from state where key=?1";

// Prepares text; a journal of an older schema gets its missing columns and a second try.
bool prepare_upgrading(sqlite3 *db, dm_db_stmt &st, const char *text)
{
  if (st.prepare(db, text))
    return true;
  VANT_LOG(VANT_LOG_WARN, "errmsg %s\n", sqlite3_errmsg(db));
  if (!strstr(sqlite3_errmsg(db), "no such column"))
    return false;
  if (alter_table_add_column(db, kTable, kKey) != 0) {
    VANT_LOG(VANT_LOG_ERR, "alter_table_add_column failed\n");
    return false;
  }
  if (st.prepare(db, text))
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

}  // namespace

int dm_write_state_db(const char *item_table, int32_t id, const char *item_key, int32_t type,
                      int32_t length, int32_t state)
{
  if (!item_table || !item_key) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return -1;
  }
  dm_db_conn conn(dm_sqlite_state_path());
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return -1;
  }
  dm_db_txn txn(conn.db);
  if (!txn.open || sqlite3_exec(conn.db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  for (const char *text : {kUpdate, kInsert}) {
    dm_db_stmt st;
    if (!prepare_upgrading(conn.db, st, text))
      return -1;
    sqlite3_bind_text(st.st, 1, kKey, -1, SQLITE_STATIC);
    sqlite3_bind_text(st.st, 2, item_table, -1, SQLITE_STATIC);
    sqlite3_bind_int(st.st, 3, id);
    sqlite3_bind_text(st.st, 4, item_key, -1, SQLITE_STATIC);
    sqlite3_bind_int(st.st, 5, type);
    sqlite3_bind_int(st.st, 6, length);
    sqlite3_bind_int(st.st, 7, state);
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      VANT_LOG(VANT_LOG_ERR, "[%d] %s error, %s\n", __LINE__, text == kUpdate ? "update" : "insert",
               sqlite3_errmsg(conn.db));
      return -1;
    }
    if (sqlite3_changes(conn.db) > 0)
      break;
  }
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "[%d] update error, %s\n", __LINE__, sqlite3_errmsg(conn.db));
    return -1;
  }
  return 0;
}

int dm_read_state_db(vant_dm_write_state *out)
{
  if (!out)
    return -1;
  dm_db_conn conn(dm_sqlite_state_path());
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "szSql %s\n", kSelect);
  dm_db_stmt st;
  if (!prepare_upgrading(conn.db, st, kSelect))
    return -1;
  sqlite3_bind_text(st.st, 1, kKey, -1, SQLITE_STATIC);
  if (sqlite3_step(st.st) != SQLITE_ROW)
    return -1;
  copy_name(out->item_table, sqlite3_column_text(st.st, 0));
  copy_name(out->item_key, sqlite3_column_text(st.st, 1));
  out->id = sqlite3_column_int(st.st, 2);
  out->type = sqlite3_column_int(st.st, 3);
  out->len = sqlite3_column_int(st.st, 4);
  out->state = sqlite3_column_int(st.st, 5);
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
  if (row.state != DM_WRITE_BACKUP_BEGUN || row.len <= 0)
    return -1;
  // The names come from a file: only a plain table name goes any further.
  if (!dm_sqlite_valid_table_name(row.item_table) || row.item_key[0] == '\0') {
    VANT_LOG(VANT_LOG_ERR, "journal names no usable item\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "dm_sqlite_check_database read primary\n");
  std::vector<unsigned char> value;
  int n = dm_read_db_value(dm_sqlite_primary_path(), row.item_table, row.item_key, &value);
  if (n <= 0)
    return n < 0 ? n : DM_DB_NO_ROW;
  return dm_write_db(dm_sqlite_backup_path(), row.item_table, row.id, row.item_key, row.type,
                     value.data(), n);
}
