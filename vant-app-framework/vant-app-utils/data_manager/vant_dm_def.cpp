// Item defaults: the compiled-in value of a registered row, or the default-item database's when
// its version matches the store's.
#include <cstring>

#include "vant_abort.h"
#include "vant_app_dm.h"
#include "vant_dm_def_db.h"
#include "vant_dm_internal.h"
#include "vant_log.h"

namespace {

// The compiled-in default of a row: its length, or -1 when the row has none.
int compiled_default(const vant_dm_def_item &row, std::vector<unsigned char> *value)
{
  // Emptied first, so every path that returns -1 or 0 leaves the caller with no bytes.
  value->clear();
  const void *pointer = row.def_value.pointer;
  // A string with no pointer, or a blob with a positive length and no pointer, has no bytes to
  // copy. A blob of length 0 with no pointer is not lost: it yields 0.
  const bool lost = !pointer && (row.def_type == VANT_DM_TYPE_STRING ||
                                 (row.def_type == VANT_DM_TYPE_BLOB && row.def_len > 0));
  // A negative def_len rejects the row whatever its type.
  if (row.def_len < 0 || lost) {
    VANT_LOG(VANT_LOG_ERR, "%s def value is a NULL!\n", row.loc.item_key);
    return -1;
  }
  const uint32_t n = row.def_value.number;
  switch (row.def_type) {
  case VANT_DM_TYPE_INT8:
  case VANT_DM_TYPE_INT16:
  case VANT_DM_TYPE_INT32:
  case VANT_DM_TYPE_UINT32: {
    // The number's little-endian bytes: its low byte, its low 16 bits or all 32.
    const size_t width = row.def_type == VANT_DM_TYPE_INT8    ? 1
                         : row.def_type == VANT_DM_TYPE_INT16 ? 2
                                                              : 4;
    for (size_t i = 0; i < width; i++)
      value->push_back(static_cast<unsigned char>(n >> (8 * i)));
    // The padding or cut follows def_len. Example: number 1 as INT32 with def_len 4 gives 01 00 00
    // 00 and returns 4; def_len 2 keeps only 01 00; def_len 6 adds two zero bytes.
    value->resize(static_cast<size_t>(row.def_len), 0);
    return row.def_len;
  }
  case VANT_DM_TYPE_STRING: {
    const char *text = static_cast<const char *>(pointer);
    // The length comes from strlen and def_len is ignored. No terminator is stored, so "UTC+8"
    // gives 5 bytes.
    value->assign(text, text + strlen(text));
    return static_cast<int>(value->size());
  }
  case VANT_DM_TYPE_BLOB: {
    const auto *bytes = static_cast<const unsigned char *>(pointer);
    // The pointer is null here only when def_len is 0, since the lost check catches the rest; the
    // value stays empty and 0 is returned.
    if (bytes)
      value->assign(bytes, bytes + row.def_len);
    return static_cast<int>(value->size());
  }
  // Any other type, such as NONE, gives an empty default of length 0.
  default:
    return 0;
  }
}

}  // namespace

int vant_dm_default_value(const vant_dm_handle *handle, vant_dm_item_id id,
                          std::vector<unsigned char> *value)
{
  vant_dm_def_item *row = vant_dm_listed_row(id);
  if (!row) {
    VANT_LOG(VANT_LOG_ERR, "%s def value not found!\n", "vant_dm_try_read_def_value");
    return -1;
  }
  uint8_t match = 0;
  // match stays 0 unless the kind's check sets it. For kinds other than SQLite nothing sets it, so
  // they always fall back to the compiled-in default.
  vant_dm_chk_db_ver_match_by_kind(handle->kind, &match);
  if (!match) {
    VANT_LOG(VANT_LOG_ERR, "ver_match fail,so ignore DefItems data!\n");
    return compiled_default(*row, value);
  }
  VANT_CHECK_ALLOC(handle->ops.def_read);
  // The default database is asked with growing buffers, so a default longer than any single guess
  // is still read whole.
  int rc = vant_dm_read_whole(
      [&](void *buffer, int32_t size) { return handle->ops.def_read(id, &row->loc, buffer, size); },
      value);
  // Logging only. The size guard keeps memcpy within the bytes actually read.
  if (rc > 0 && row->loc.type == VANT_DM_TYPE_INT32 && value->size() >= 4) {
    int32_t number;
    memcpy(&number, value->data(), sizeof number);
    VANT_LOG(VANT_LOG_ERR, "%s def value is %d\n", row->loc.item_key, number);
  } else if (rc > 0 && row->loc.type == VANT_DM_TYPE_STRING) {
    // The bytes carry no terminator, so the print is bounded by rc.
    VANT_LOG(VANT_LOG_ERR, "%s def value is %.*s\n", row->loc.item_key, rc,
             reinterpret_cast<const char *>(value->data()));
  }
  return rc;
}

int vant_dm_try_read_def_value(const vant_dm_handle *handle, vant_dm_item_id id, void *buffer,
                               int32_t size)
{
  if (!handle || !buffer || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  std::vector<unsigned char> value;
  int rc = vant_dm_default_value(handle, id, &value);
  // Negative results from the lookup or the read pass through unchanged.
  if (rc < 0)
    return rc;
  // Nothing goes beyond size, whatever the default's length.
  return vant_dm_deliver(value, buffer, size);
}

int vant_dm_def_items_write(const vant_dm_handle *handle, vant_dm_item_id id,
                            vant_dm_item_locator *loc, const vant_dm_def_value *value,
                            int32_t length)
{
  if (!handle || !loc || !value) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  // After a factory clean in this process, writes to the default database are skipped but reported
  // as success.
  if (vant_dm_factory_cleaned())
    return 0;
  VANT_CHECK_ALLOC(handle->ops.def_write);
  return handle->ops.def_write(id, loc, value, length);
}

int vant_dm_def_items_read(const vant_dm_handle *handle, vant_dm_item_id id,
                           vant_dm_item_locator *loc, void *buffer, int32_t size)
{
  if (!handle || !loc || !buffer) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  // Likewise, reads after a factory clean report 0 bytes without touching the store.
  if (vant_dm_factory_cleaned())
    return 0;
  VANT_CHECK_ALLOC(handle->ops.def_read);
  return handle->ops.def_read(id, loc, buffer, size);
}

int vant_dm_construct_def_database(int kind)
{
  vant_dm_handle *handle = vant_dm_ops_new(kind);
  // The first pass only counts rows. An empty list returns -1 before any write.
  int count = vant_dm_for_each_listed_row([](vant_dm_def_item *) {});
  VANT_LOG(VANT_LOG_DEBUG, "tmp_cnt %d!\n", count);
  if (count == 0) {
    vant_dm_ops_free(handle);
    return -1;
  }
  vant_dm_for_each_listed_row([&](vant_dm_def_item *row) {
    // The row's type is copied into its locator before the write, so later reads through this
    // locator carry the default's type.
    row->loc.type = row->def_type;
    if (!vant_dm_factory_cleaned()) {
      VANT_CHECK_ALLOC(handle->ops.def_write);
      handle->ops.def_write(static_cast<vant_dm_item_id>(row->id), &row->loc, &row->def_value,
                            row->def_len);
    }
    // The count falls by one per row visited, so the debug line shows 0 once every row was
    // handled.
    count--;
  });
  VANT_LOG(VANT_LOG_DEBUG, "tmp_cnt-- %d!\n", count);
  vant_dm_ops_free(handle);
  return 0;
}

void vant_dm_chk_db_ver_match(int kind, uint8_t *match)
{
  vant_dm_chk_db_ver_match_by_kind(kind, match);
}

void vant_dm_chk_db_ver_match_by_kind(int kind, uint8_t *match)
{
  // Only the SQLite kind has a version check; for other kinds *match is left as the caller set it.
  if (kind == VANT_DM_KIND_SQLITE)
    sqlite_chk_db_ver_match(match);
}
