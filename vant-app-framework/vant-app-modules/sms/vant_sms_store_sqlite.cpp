// The SQLite store back-end: messages in "/data/sms_msg.db", table "sms_db", one row a message,
// and a bitmap of the used indexes rebuilt from the table at init. Every value reaches SQLite as
// a bound parameter, so no text of a message can change a statement.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "vant_abort.h"
#include "vant_dm_conn.h"
#include "vant_log.h"
#include "vant_sms_store.h"

// Spliced into the statement literals below at compile time; only the create statement takes it
// through %s.
#define SMS_STORE_TABLE "sms_db"

namespace {

const char k_src[] = "vant-app-modules/sms/vant_sms_store_sqlite";
const char k_db_path[] = "/data/sms_msg.db";

// The column sizes come from VANT_SMS_STORE_DA_MAX and VANT_SMS_STORE_TIME_MAX; write binds
// sms_index explicitly, so each row's key is its slot number rather than an autoincremented one.
const char k_sql_create_fmt[] =
    "create table if not exists %s (sms_index integer PRIMARY KEY autoincrement,sms_format "
    "integer,sms_status integer,sms_extra_da varchar(%d),sms_extra_time char(%d),sms_pdu_len "
    "integer,sms_pdu_data blob)";
// Columns 0 to 5 in this order are what read fetches by position.
const char k_sql_select_row[] =
    "select sms_format, sms_status, sms_extra_da, sms_extra_time, sms_pdu_len, sms_pdu_data "
    "from " SMS_STORE_TABLE " where sms_index=?";
const char k_sql_delete[] = "delete from " SMS_STORE_TABLE " where sms_index=?";
const char k_sql_status[] = "select sms_status from " SMS_STORE_TABLE " where sms_index=?";
const char k_sql_update_msg[] =
    "update " SMS_STORE_TABLE " set sms_status=?, sms_extra_da=?, sms_extra_time=?, "
    "sms_pdu_len=?, sms_pdu_data=? where sms_index=?";
// Seven values in table column order, the first being the slot index.
const char k_sql_insert[] = "insert into " SMS_STORE_TABLE " values(?, ?, ?, ?, ?, ?, ?)";
const char k_sql_update_status[] = "update " SMS_STORE_TABLE " set sms_status=? where sms_index=?";
const char k_sql_indexes[] = "select sms_index from " SMS_STORE_TABLE;

// Guards the handle, its bitmap and every use of the database file.
std::mutex g_mutex;
// The only handle; is_store accepts no other pointer.
vant_sms_store *g_store = nullptr;

// One operation's hold on the store: the mutex for its whole life, and the database once opened;
// both are released on every path out of the operation.
struct session {
  // Taken when a session is built and held until it is destroyed; std::mutex is not recursive, so
  // an operation holding a session must not call another public operation.
  std::lock_guard<std::mutex> lock{g_mutex};
  std::optional<dm_db_conn> conn;

  // Opens the file and creates the table if absent, on every operation; on failure conn is emptied
  // again and 3 is returned.
  int32_t open()
  {
    conn.emplace(k_db_path);
    if (!conn->ok()) {
      VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn->errmsg());
      conn.reset();
      return VANT_SMS_STORE_DB_ERROR;
    }
    char sql[320];
    snprintf(sql, sizeof sql, k_sql_create_fmt, SMS_STORE_TABLE, VANT_SMS_STORE_DA_MAX,
             VANT_SMS_STORE_TIME_MAX);
    char *err = nullptr;
    if (sqlite3_exec(conn->db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, "[%d] create sms create table error, %s\n", __LINE__,
               err ? err : conn->errmsg());
      sqlite3_free(err);
      conn.reset();
      return VANT_SMS_STORE_DB_ERROR;
    }
    return VANT_SMS_STORE_OK;
  }
  // Valid only after open returned 0; every caller checks that first.
  sqlite3 *db() const { return conn->db; }
};

bool is_store(const vant_sms_store *store)
{
  // NULL never matches, even while no store is open.
  return store && store == g_store;
}

// Whether index holds a message; indexes outside the capacity never do.
bool slot_used(const vant_sms_store *store, int32_t index)
{
  // The range check comes before the array access, so a negative index or one at or above count
  // never reads the bitmap.
  return index >= 0 && index < store->count && (store->used->slots[index] & 1);
}

// No range check: every caller passes an index already checked by slot_used or the loop bounds.
void set_slot(vant_sms_store *store, int32_t index, bool used)
{
  if (used)
    store->used->slots[index] |= 1;
  else
    store->used->slots[index] &= uint8_t(~1u);
}

// Message text as stored: at most the field's size less its NUL.
int bind_field(sqlite3_stmt *st, int param, const char *text, size_t size)
{
  // strnlen stops at size - 1, so a field without a NUL is cut: extra_da gives at most 299
  // characters and extra_time 39; SQLITE_STATIC works because every statement steps before the
  // message can go away.
  return sqlite3_bind_text(st, param, text, int(strnlen(text, size - 1)), SQLITE_STATIC);
}

int bind_pdu(sqlite3_stmt *st, int param, const vant_sms_store_msg *msg)
{
  // Binds exactly pdu_len bytes, so callers check pdu_len_ok first.
  return sqlite3_bind_blob(st, param, msg->pdu, msg->pdu_len, SQLITE_STATIC);
}

// Limits a record must keep to be stored: what read would refuse is never written.
bool pdu_len_ok(int32_t len)
{
  return len >= 0 && len <= VANT_SMS_STORE_PDU_MAX;
}

bool status_ok(int32_t status)
{
  return status >= 0 && status <= 3;
}

// The stored status of index: 0, 3 when the statement fails, 9 when there is no row.
int32_t stored_status(sqlite3 *db, int32_t index, int32_t *status)
{
  dm_db_stmt st(db, k_sql_status);
  if (!st.ok()) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sms_store_get failed, %s\n", __LINE__, sqlite3_errmsg(db));
    return VANT_SMS_STORE_DB_ERROR;
  }
  sqlite3_bind_int(st.st, 1, index);
  int rc = sqlite3_step(st.st);
  if (rc == SQLITE_ROW) {
    *status = sqlite3_column_int(st.st, 0);
    return VANT_SMS_STORE_OK;
  }
  VANT_LOG(VANT_LOG_ERR, "sqlite3_step error, %d\n", rc);
  // SQLITE_DONE with no row means the index has no message, 9; any other result is 3.
  return rc == SQLITE_DONE ? VANT_SMS_STORE_NO_MSG : VANT_SMS_STORE_DB_ERROR;
}

// Runs a prepared statement that returns no rows; 0 or 3.
int32_t step_done(sqlite3_stmt *st, int32_t index)
{
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE)
    return VANT_SMS_STORE_OK;
  VANT_LOG(VANT_LOG_ERR, "index=%d step failed rc: %d\n", index, rc);
  return VANT_SMS_STORE_DB_ERROR;
}

// Opens the database for an operation on index of store: 0, 4 for a foreign handle, 3 when the
// database cannot be opened, 9 when the index holds no message.
int32_t open_used(session &s, vant_sms_store *store, int32_t index)
{
  // The handle is checked before the file is opened, and the slot only after, so a foreign handle
  // never touches the database.
  if (!is_store(store))
    return VANT_SMS_STORE_BAD_HANDLE;
  int32_t rc = s.open();
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  if (!slot_used(store, index)) {
    VANT_LOG(VANT_LOG_ERR, "msg not exist:%d\n", index);
    return VANT_SMS_STORE_NO_MSG;
  }
  return VANT_SMS_STORE_OK;
}

// As open_used, then the stored status of the index.
int32_t open_with_status(session &s, vant_sms_store *store, int32_t index, int32_t *stored)
{
  int32_t rc = open_used(s, store, index);
  return rc != VANT_SMS_STORE_OK ? rc : stored_status(s.db(), index, stored);
}

void *alloc_or_stop(size_t size, int line)
{
  // calloc zeroes the bitmap, so every slot starts free; a failed allocation stops the process
  // rather than returning NULL.
  void *p = calloc(1, size);
  if (!p)
    vant_abort_no_memory(k_src, line);
  return p;
}

// Marks the indexes of the rows already stored.
void load_used(session &s, vant_sms_store *store)
{
  dm_db_stmt st(s.db(), k_sql_indexes);
  // If the query cannot be prepared the bitmap stays empty and init still succeeds.
  if (!st.ok()) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sms_store_get failed, %s\n", __LINE__, sqlite3_errmsg(s.db()));
    return;
  }
  while (sqlite3_step(st.st) == SQLITE_ROW) {
    int32_t index = sqlite3_column_int(st.st, 0);
    // Rows outside the capacity are skipped: with capacity 10, a row at 12 stays in the table, but
    // read and delete answer 9 and write never chooses it.
    if (index < 0 || index >= store->count) {
      VANT_LOG(VANT_LOG_WARN, "[%d] index out of range, %d\n", __LINE__, index);
      continue;
    }
    if (slot_used(store, index))
      VANT_LOG(VANT_LOG_WARN, "[%d] index repeated, %d\n", __LINE__, index);
    set_slot(store, index, true);
  }
}

// The list filters 0..3 are the adapter's message tags; each selects one status.
bool filter_matches(int32_t filter, int32_t status)
{
  // Filter to status: 0 gives 1 (read), 1 gives 0 (unread), 2 gives 3 (sent), 3 gives 2 (unsent);
  // filter 4 matches every status and any other value none.
  static const int32_t k_status_of_filter[4] = {1, 0, 3, 2};
  if (filter == VANT_SMS_STORE_FILTER_ALL)
    return true;
  return filter >= 0 && filter < 4 && status == k_status_of_filter[filter];
}

}  // namespace

vant_sms_store *vant_sms_store_sqlite_init(int32_t capacity)
{
  // A negative capacity is refused; 0 is accepted and gives a store whose every write returns 10.
  if (capacity < 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid capacity:%d\n", capacity);
    return nullptr;
  }
  // The lock is taken before g_store is tested, so two concurrent inits cannot both allocate.
  session s;
  if (g_store) {
    VANT_LOG(VANT_LOG_WARN, "already open the sqlite db\n");
    // A second init returns the open handle with its first capacity, ignoring the new one.
    return g_store;
  }
  auto *store = static_cast<vant_sms_store *>(alloc_or_stop(sizeof(vant_sms_store), __LINE__));
  store->type = VANT_SMS_STORE_TYPE_SQLITE;
  store->count = capacity;
  store->used = static_cast<vant_sms_store_used_info *>(
      alloc_or_stop(sizeof(vant_sms_store_used_info), __LINE__));
  // One byte more than the capacity; used_info aborts if size is ever below count.
  store->used->size = capacity + 1;
  store->used->slots = static_cast<uint8_t *>(alloc_or_stop(size_t(capacity) + 1, __LINE__));
  // Without the database the store starts empty; a write then fails on a row already there
  // rather than replacing it.
  if (s.open() == VANT_SMS_STORE_OK)
    load_used(s, store);
  // The handle is published only once its bitmap is loaded, still under the lock.
  g_store = store;
  return store;
}

int32_t vant_sms_store_sqlite_deinit(vant_sms_store *store)
{
  // The lock keeps the bitmap from being freed while another operation uses it; the database is
  // not opened.
  session s;
  if (!is_store(store)) {
    VANT_LOG(VANT_LOG_ERR, "invalid handle:%p,%p\n", static_cast<void *>(store),
             static_cast<void *>(g_store));
    return VANT_SMS_STORE_BAD_HANDLE;
  }
  free(store->used->slots);
  free(store->used);
  free(store);
  // From now on the old pointer fails is_store and every operation on it returns 4.
  g_store = nullptr;
  return VANT_SMS_STORE_OK;
}

int32_t vant_sms_store_sqlite_used_info(vant_sms_store *store, vant_sms_store_info *out)
{
  session s;
  if (!is_store(store))
    return VANT_SMS_STORE_BAD_HANDLE;
  if (!store->used || !store->used->slots || store->used->size < store->count)
    vant_abort_no_memory(k_src, __LINE__);
  int32_t used = 0;
  // The count comes from bit 0 of each slot in the bitmap; the table itself is not queried.
  for (int32_t i = 0; i < store->count; i++)
    used += store->used->slots[i] & 1;
  out->used = used;
  out->total = store->count;
  return VANT_SMS_STORE_OK;
}

int32_t vant_sms_store_sqlite_read(vant_sms_store *store, int32_t index, vant_sms_store_msg *out)
{
  session s;
  int32_t rc = open_used(s, store, index);
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  dm_db_stmt st(s.db(), k_sql_select_row);
  if (!st.ok())
    return VANT_SMS_STORE_DB_ERROR;
  sqlite3_bind_int(st.st, 1, index);
  rc = sqlite3_step(st.st);
  if (rc != SQLITE_ROW) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_step error, %d\n", rc);
    // A slot marked used with no row answers 9, and the slot stays marked.
    return rc == SQLITE_DONE ? VANT_SMS_STORE_NO_MSG : VANT_SMS_STORE_DB_ERROR;
  }
  // Filled locally and copied out only at the end, so out is untouched on every failure.
  vant_sms_store_msg msg = {};
  msg.format = sqlite3_column_int(st.st, 0);
  msg.status = sqlite3_column_int(st.st, 1);
  if (!status_ok(msg.status)) {
    VANT_LOG(VANT_LOG_ERR, "invalid status:%d\n", msg.status);
    return VANT_SMS_STORE_BAD_STATUS;
  }
  msg.pdu_len = sqlite3_column_int(st.st, 4);
  const void *blob = sqlite3_column_blob(st.st, 5);
  int blob_len = sqlite3_column_bytes(st.st, 5);
  // The length column must lie in 0..256 and equal the blob's byte count, so the memcpy always
  // fits pdu.
  if (!pdu_len_ok(msg.pdu_len) || msg.pdu_len != blob_len) {
    VANT_LOG(VANT_LOG_ERR, "pdu size not right:%d,%d\n", msg.pdu_len, blob_len);
    return VANT_SMS_STORE_BAD_PDU_LEN;
  }
  // A zero-length or NULL blob yields a NULL pointer, so the copy is skipped.
  if (blob_len > 0)
    memcpy(msg.pdu, blob, size_t(blob_len));
  // A NULL column leaves the zeroed field empty; longer text is cut to 299 or 39 characters.
  if (auto da = sqlite3_column_text(st.st, 2))
    snprintf(msg.extra_da, sizeof msg.extra_da, "%s", reinterpret_cast<const char *>(da));
  if (auto time = sqlite3_column_text(st.st, 3))
    snprintf(msg.extra_time, sizeof msg.extra_time, "%s", reinterpret_cast<const char *>(time));
  *out = msg;
  return VANT_SMS_STORE_OK;
}

int32_t vant_sms_store_sqlite_delete(vant_sms_store *store, int32_t index)
{
  session s;
  int32_t rc = open_used(s, store, index);
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  dm_db_stmt st(s.db(), k_sql_delete);
  // Short-circuit order: a failed prepare never reaches the bind, and a failed bind never reaches
  // the step.
  if (!st.ok() || sqlite3_bind_int(st.st, 1, index) != SQLITE_OK ||
      sqlite3_step(st.st) != SQLITE_DONE) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sms_store_del error, %s\n", __LINE__, sqlite3_errmsg(s.db()));
    return VANT_SMS_STORE_DB_ERROR;
  }
  // Either way the index is free now; a row already gone is reported, not hidden.
  set_slot(store, index, false);
  // sqlite3_changes counts the rows the delete removed; zero means the bitmap marked a row the
  // table did not hold.
  if (sqlite3_changes(s.db()) == 0) {
    VANT_LOG(VANT_LOG_ERR, "msg not exist:%d\n", index);
    return VANT_SMS_STORE_NO_MSG;
  }
  return VANT_SMS_STORE_OK;
}

int32_t vant_sms_store_sqlite_write(vant_sms_store *store, const vant_sms_store_msg *msg,
                                    int32_t *out_index)
{
  session s;
  if (!is_store(store))
    return VANT_SMS_STORE_BAD_HANDLE;
  int32_t rc = s.open();
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  // Any status 0..3 may be written, unlike modify_msg, which takes only 2 and 3.
  if (!status_ok(msg->status)) {
    VANT_LOG(VANT_LOG_ERR, "invalid status:%d\n", msg->status);
    return VANT_SMS_STORE_NOT_ALLOWED;
  }
  if (!pdu_len_ok(msg->pdu_len)) {
    VANT_LOG(VANT_LOG_ERR, "pdu size not right:%d\n", msg->pdu_len);
    return VANT_SMS_STORE_BAD_PDU_LEN;
  }
  // First fit: with slots 0 and 1 used and 2 free, the message goes to 2.
  int32_t index = 0;
  while (index < store->count && slot_used(store, index))
    index++;
  if (index >= store->count)
    return VANT_SMS_STORE_FULL;
  dm_db_stmt st(s.db(), k_sql_insert);
  if (!st.ok())
    return VANT_SMS_STORE_DB_ERROR;
  // Binding the chosen slot as the primary key ties each row to its bitmap bit.
  sqlite3_bind_int(st.st, 1, index);
  sqlite3_bind_int(st.st, 2, msg->format);
  sqlite3_bind_int(st.st, 3, msg->status);
  bind_field(st.st, 4, msg->extra_da, sizeof msg->extra_da);
  bind_field(st.st, 5, msg->extra_time, sizeof msg->extra_time);
  sqlite3_bind_int(st.st, 6, msg->pdu_len);
  // Only the blob bind's result is checked; a failing step is still caught by step_done.
  rc = bind_pdu(st.st, 7, msg);
  if (rc != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "index=%d bind_blob error, %d\n", index, rc);
    return VANT_SMS_STORE_DB_ERROR;
  }
  rc = step_done(st.st, index);
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  // The slot is marked only after the insert succeeded, so a failed write leaves it free.
  set_slot(store, index, true);
  if (out_index)
    *out_index = index;
  return VANT_SMS_STORE_OK;
}

int32_t vant_sms_store_sqlite_modify_msg(vant_sms_store *store, int32_t index,
                                         const vant_sms_store_msg *msg)
{
  session s;
  int32_t stored = 0;
  int32_t rc = open_with_status(s, store, index, &stored);
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  // Only a stored outgoing message is replaced, and by an outgoing one.
  if (stored != 2 && stored != 3) {
    VANT_LOG(VANT_LOG_ERR, "invalid status:%d\n", stored);
    return VANT_SMS_STORE_BAD_STATUS;
  }
  // Both the stored status and the new one must be outgoing, so a received message is never
  // overwritten this way.
  if (msg->status != 2 && msg->status != 3) {
    VANT_LOG(VANT_LOG_ERR, "invalid status:%d\n", msg->status);
    return VANT_SMS_STORE_NOT_ALLOWED;
  }
  if (!pdu_len_ok(msg->pdu_len)) {
    VANT_LOG(VANT_LOG_ERR, "pdu size not right:%d\n", msg->pdu_len);
    return VANT_SMS_STORE_BAD_PDU_LEN;
  }
  dm_db_stmt st(s.db(), k_sql_update_msg);
  if (!st.ok())
    return VANT_SMS_STORE_DB_ERROR;
  // Parameter numbers follow the order of the ? marks in k_sql_update_msg, 5 the blob and 6 the
  // index; sms_format is not in the statement, so the stored format is kept.
  sqlite3_bind_int(st.st, 1, msg->status);
  bind_field(st.st, 2, msg->extra_da, sizeof msg->extra_da);
  bind_field(st.st, 3, msg->extra_time, sizeof msg->extra_time);
  sqlite3_bind_int(st.st, 4, msg->pdu_len);
  sqlite3_bind_int(st.st, 6, index);
  rc = bind_pdu(st.st, 5, msg);
  if (rc != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "index=%d bind_blob error, %d\n", index, rc);
    return VANT_SMS_STORE_DB_ERROR;
  }
  // No check of sqlite3_changes here: the slot and the stored status were already confirmed.
  return step_done(st.st, index);
}

int32_t vant_sms_store_sqlite_modify(vant_sms_store *store, int32_t index, int32_t status)
{
  session s;
  int32_t stored = 0;
  int32_t rc = open_with_status(s, store, index, &stored);
  if (rc != VANT_SMS_STORE_OK)
    return rc;
  // The same status returns 0 without any write, even before the status is validated.
  if (status == stored)
    return VANT_SMS_STORE_OK;
  // Read and unread swap, and so do unsent and sent; nothing crosses between the pairs.
  if (!status_ok(stored) || !status_ok(status) || (stored ^ 1) != status) {
    VANT_LOG(VANT_LOG_ERR, "invalid flag:%d,%d\n", stored, status);
    return VANT_SMS_STORE_NOT_ALLOWED;
  }
  // Only the pair swaps reach here: 1 ^ 1 gives 0 and 2 ^ 1 gives 3, so read becomes unread and
  // unsent becomes sent.
  dm_db_stmt st(s.db(), k_sql_update_status);
  if (!st.ok() || sqlite3_bind_int(st.st, 1, status) != SQLITE_OK ||
      sqlite3_bind_int(st.st, 2, index) != SQLITE_OK || sqlite3_step(st.st) != SQLITE_DONE) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sms_store_update error, %s\n", __LINE__, sqlite3_errmsg(s.db()));
    return VANT_SMS_STORE_DB_ERROR;
  }
  return VANT_SMS_STORE_OK;
}

int32_t vant_sms_store_sqlite_list(vant_sms_store *store, int32_t filter,
                                   vant_sms_store_list_pair *pairs, int32_t capacity)
{
  session s;
  // A bad handle or an unopenable database also gives 0, the same answer as an empty store.
  if (!is_store(store) || s.open() != VANT_SMS_STORE_OK)
    return 0;
  // Without a buffer the loop only counts matches.
  const bool fill = pairs && capacity > 0;
  int32_t found = 0;
  for (int32_t index = 0; index < store->count; index++) {
    if (!slot_used(store, index))
      continue;
    int32_t status = 0;
    // One status query per used index; an index whose query fails is skipped rather than ending
    // the list.
    if (stored_status(s.db(), index, &status) != VANT_SMS_STORE_OK ||
        !filter_matches(filter, status))
      continue;
    if (fill) {
      pairs[found] = {index, status};
      // Stops at capacity, so pairs is never written past its end and the result then equals
      // capacity.
      if (++found == capacity)
        break;
    } else {
      found++;
    }
  }
  return found;
}
