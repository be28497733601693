// The message acts of the front end: settings, storage statistics, count, list, read and delete
// by message id (a position in the message index of the receive storage), and the SIM import.
// Module thread only.
#include "vant_sms_front.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "vant_log.h"
#include "vant_sms_codec.h"
#include "vant_sms_internal.h"

namespace {

constexpr int32_t kErrNoIndex = 1313;
constexpr int32_t kObjectCapacity = 5;

// Storage status 0..3 by front-end code 1..4.
const int32_t k_code_status[5] = {-1, 0, 1, 3, 2};

bool has_index() { return g_sms_mapping_table != nullptr; }
bool index_empty() { return !g_sms_mapping_table || g_sms_mapping_table->count == 0; }

// The request's single int32 element id, when the request carries exactly one element.
bool single_int(const vant_act_ctx *ctx, uint32_t id, int32_t &value, bool &present)
{
  if (vant_get_act_data_ele_num(ctx->req) != 1)
    return false;
  present = vant_get_act_data_ele_int32(ctx->req, id, &value) == 0;
  return true;
}

enum class id_check { ok, not_single, bad };

// Builds the index when there is none and takes the request's message id: bad for an empty
// index or a missing or unknown id.
id_check message_id(const vant_act_ctx *ctx, int32_t &id)
{
  if (!has_index())
    vant_sms_get_mapping_table();
  if (index_empty())
    return id_check::bad;
  bool present = false;
  if (!single_int(ctx, E_SMS_PARAM_SMS_ID, id, present))
    return id_check::not_single;
  return present && id >= 0 && id < g_sms_mapping_table->count ? id_check::ok : id_check::bad;
}

// One message's fields, gathered over its parts and added to the object at the end.
struct message_fields {
  bool head = false;  // a DELIVER or SUBMIT part gave id, address, time and status
  std::string address, time, text;
  int32_t status = 0;
  // The first half of a surrogate pair that ended the last UCS2 part: some senders split a pair
  // across parts, and the next part then opens with its second half.
  std::vector<uint8_t> held;
};

void append_text(message_fields &f, const uint8_t *data, int32_t len, int32_t alphabet)
{
  char *text = vant_sms_get_content_data(data, len, alphabet == SMS_ALPHABET_GSM7, alphabet);
  if (text) {
    f.text += text;
    free(text);
  }
}

// A held half that no following part completes reads as the replacement character.
void release_held(message_fields &f)
{
  if (!f.held.empty())
    append_text(f, f.held.data(), int32_t(f.held.size()), SMS_ALPHABET_UCS2);
  f.held.clear();
}

void add_text(message_fields &f, const sms_ts_user_data &ud, const sms_ts_dcs &dcs)
{
  if (dcs.alphabet != SMS_ALPHABET_UCS2) {
    release_held(f);
    append_text(f, ud.data, ud.data_len, dcs.alphabet);
    return;
  }
  // The units are joined across parts before they are converted, so that a pair split between
  // two parts reads as its one character.
  std::vector<uint8_t> units;
  units.swap(f.held);
  units.insert(units.end(), ud.data, ud.data + (ud.data_len & ~1u));
  size_t n = units.size();
  if (n >= 2 && (units[n - 2] & 0xFC) == 0xD8) {  // a high surrogate ends the part
    f.held.assign(units.end() - 2, units.end());
    units.resize(n - 2);
  }
  if (!units.empty())
    append_text(f, units.data(), int32_t(units.size()), SMS_ALPHABET_UCS2);
}

// One part into the fields; false when it is missing or cannot be read (it adds nothing).
bool take_part(message_fields &f, int32_t storage, int32_t index, bool mark_read)
{
  if (index < 0)
    return false;
  auto rec = std::make_unique<vant_sms_fe_msg>();
  if (vant_sms_pal_read_msg(storage, index, &rec->msg, 1) != 1) {
    VANT_LOG(VANT_LOG_ERR, "sms part %d unreadable, skipped\r\n", index);
    return false;
  }
  if (mark_read && rec->msg.status == 0 && vant_sms_pal_modify_msg(storage, index, 1) != 0)
    VANT_LOG(VANT_LOG_ERR, "mark sms %d read failed\r\n", index);
  auto m = std::make_unique<vant_sms_decoded_msg>();
  if (vant_sms_decode(vant_sms_status_to_direction(rec->msg.status),
                      vant_sms_format_to_protocol(rec->msg.format), rec->msg.data,
                      uint32_t(rec->msg.length), m.get()) != 0)
    return false;
  if (m->msg_type == SMS_MSG_DELIVER) {
    if (!f.head) {
      f.address = vant_sms_address_utf8(m->deliver.orig_address);
      f.time = m->deliver.timestamp_text;
    }
    add_text(f, m->deliver.user_data, m->deliver.dcs);
  } else if (m->msg_type == SMS_MSG_SUBMIT) {
    if (!f.head) {
      f.address = vant_sms_address_utf8(m->submit.dest_address);
      if (rec->sms_extra_da[0])
        f.address += std::string(",") + rec->sms_extra_da;
      // A SUBMIT has no time stamp: the copy's own time where its store keeps one.
      f.time = rec->sms_extra_time;
    }
    add_text(f, m->submit.user_data, m->submit.dcs);
  } else {
    VANT_LOG(VANT_LOG_ERR, "unsupport type=%d\r\n", m->msg_type);
    return false;
  }
  if (!f.head)
    f.status = vant_sms_fe_status_code(rec->msg.status);
  f.head = true;
  return true;
}

}  // namespace

int32_t vant_sms_fe_storage(void)
{
  int32_t pal = vant_sms_storage_to_pal(g_sms_pref_storage[2]);
  if (pal == -1)
    VANT_LOG(VANT_LOG_ERR, "invalid sms_storage_type:%d\r\n", g_sms_pref_storage[2]);
  return pal;
}

int32_t vant_sms_fe_status_code(int32_t storage_status)
{
  for (int32_t code = 1; code <= 4; code++)
    if (k_code_status[code] == storage_status)
      return code;
  return 0;
}

int32_t vant_sms_fe_storage_status(int32_t code)
{
  return code >= 1 && code <= 4 ? k_code_status[code] : -1;
}

void vant_sms_fe_time_text(char *out, size_t size)
{
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  snprintf(out, size, "%d/%d/%d,%d:%d:%d+32", t.tm_year + 1900 - 2000, t.tm_mon + 1, t.tm_mday,
           t.tm_hour, t.tm_min, t.tm_sec);
}

// Fills object pos of rsp with message id. A part that is missing or cannot be read is skipped;
// when no part gave anything the object holds empty address, time and text.
int32_t vant_sms_act_rsp_msg(vant_act_rsp_msg *rsp, int32_t id, int32_t pos, int32_t mark_read)
{
  if (!has_index()) {
    VANT_LOG(VANT_LOG_ERR, "SMS table is null\r\n");
    return kErrNoIndex;
  }
  int32_t storage = vant_sms_fe_storage();
  if (storage == -1)
    return 3;
  const vant_sms_mapping_entry &e = g_sms_mapping_table->entries[id];
  message_fields f;
  for (int32_t k = 0; k < e.count; k++) {
    if (!take_part(f, storage, e.sms_index_arry[k], mark_read == 1))
      release_held(f);  // no pair is joined across a gap
  }
  release_held(f);
  if (f.head) {
    vant_add_act_data_ele_int32(rsp, pos, E_SMS_PARAM_SMS_ID, id);
    vant_add_act_data_ele_str(rsp, pos, E_SMS_PARAM_SMS_PHONENUMBER_ONE, f.address.c_str());
    vant_add_act_data_ele_str(rsp, pos, E_SMS_PARAM_SMS_TIME, f.time.c_str());
    vant_add_act_data_ele_int32(rsp, pos, E_SMS_PARAM_SMS_STATUS, f.status);
  } else {
    vant_add_act_data_ele_str(rsp, pos, E_SMS_PARAM_SMS_PHONENUMBER_ONE, "");
    vant_add_act_data_ele_str(rsp, pos, E_SMS_PARAM_SMS_TIME, "");
  }
  vant_add_act_data_ele_str(rsp, pos, E_SMS_PARAM_SMS_CONTENT, f.text.c_str());
  return 0;
}

int vant_sms_act_read_sms(vant_act_ctx *ctx)
{
  int32_t id = -1;
  id_check c = message_id(ctx, id);
  if (c != id_check::ok)
    return c == id_check::not_single ? 0 : 3;
  if (!vant_sms_rsp(ctx, kObjectCapacity))
    return 1;
  return vant_sms_act_rsp_msg(ctx->rsp, id, 0, 1);
}

int vant_sms_get_lst(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_get_mapping_table();
  if (rc != 0)
    return rc;
  const vant_sms_mapping_table &t = *g_sms_mapping_table;
  for (int32_t i = 0; i < t.count; i++)
    VANT_LOG(VANT_LOG_DEBUG, "i = %d : index %d ; short_sms_count %d ; sms_status_flag %d \n", i,
             t.entries[i].sms_index, t.entries[i].count, t.entries[i].status);
  int32_t location = -1;
  bool present = false;
  if (!single_int(ctx, E_SMS_PARAM_SMS_LOCATION, location, present))
    return 0;
  if (!present || uint32_t(location) > 4)
    return -1;
  int32_t status = vant_sms_fe_storage_status(location);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < t.count; i++)
    if (location == 0 || t.entries[i].status == status)
      ids.push_back(i);
  if (ids.empty())
    return 0;
  ctx->rsp = vant_build_act_rsp_msg(int32_t(ids.size()), kObjectCapacity);
  if (!ctx->rsp)
    return 1;
  for (size_t k = 0; k < ids.size(); k++) {
    rc = vant_sms_act_rsp_msg(ctx->rsp, ids[k], int32_t(k), 0);
    if (rc != 0)
      return rc;
  }
  return 0;
}

int vant_sms_get_cnt(vant_act_ctx *ctx)
{
  int32_t location = -1;
  bool present = false;
  if (!single_int(ctx, E_SMS_PARAM_SMS_LOCATION, location, present))
    return 0;
  if (location > 4)
    return -1;
  if (vant_sms_fe_storage() == -1)
    return 3;
  if (!has_index())
    vant_sms_get_mapping_table();
  int32_t count = 0;
  if (index_empty() || location == 0) {
    count = g_sms_mapping_table ? g_sms_mapping_table->count : 0;
  } else if (location >= 1) {
    int32_t status = vant_sms_fe_storage_status(location);
    for (int32_t i = 0; i < g_sms_mapping_table->count; i++)
      count += g_sms_mapping_table->entries[i].status == status;
  } else {
    VANT_LOG(VANT_LOG_ERR, "invalid location:%d\r\n", location);
    return 3;
  }
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_COUNT, count);
  return 0;
}

// Deletes every stored part; a part the modem refuses does not stop the others, and its code is
// the answer once the index has been rebuilt.
int vant_sms_del(vant_act_ctx *ctx)
{
  int32_t id = -1;
  if (message_id(ctx, id) != id_check::ok)
    return 3;
  int32_t storage = vant_sms_fe_storage();
  if (storage == -1)
    return 3;
  const vant_sms_mapping_entry &e = g_sms_mapping_table->entries[id];
  if (e.count == 1 && e.sms_index_arry[0] < 0)
    return 3;
  int32_t refused = 0;
  for (int32_t k = 0; k < e.count; k++) {
    int32_t index = e.sms_index_arry[k];
    if (index < 0) {
      VANT_LOG(VANT_LOG_INFO, "sms_index_arry[%d] is missing --- storage_index=%d\r\n", k, index);
      continue;
    }
    int rc = vant_sms_pal_delete_msg(storage, index, 0);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "delete sms %d failed:%d\r\n", index, rc);
      if (refused == 0)
        refused = rc;
    }
  }
  int32_t rc = vant_sms_get_mapping_table();
  return rc != 0 ? rc : refused;
}

int vant_sms_get_static_info(vant_act_ctx *ctx)
{
  int32_t storage = vant_sms_fe_storage();
  if (storage == -1)
    return 3;
  vant_sms_store_info info{};
  if (vant_sms_pal_get_storage_info(storage, &info) != 0)
    return VANT_SMS_ERR_READ;
  if (!vant_sms_rsp(ctx, 6))
    return 1;
  static const struct {
    uint32_t id;
    int32_t tag;
  } counts[] = {{E_SMS_PARAM_SMS_UNREAD_NUM, 1}, {E_SMS_PARAM_SMS_READ_NUM, 0},
                {E_SMS_PARAM_SMS_SENT_NUM, 2}, {E_SMS_PARAM_SMS_UNSENT_NUM, 3}};
  for (const auto &c : counts)
    vant_add_act_data_ele_int32(ctx->rsp, 0, c.id, vant_sms_pal_get_valid_index(storage, c.tag, nullptr, 0));
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_TOTAL_NUM, info.total);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_USED_NUM, info.used);
  return 0;
}

// Copies the SIM's messages into the MT store, which the modem adapter does not keep: the first
// readable message ends the import with the adapter's refusal.
int vant_sms_import(vant_act_ctx *)
{
  int32_t n = vant_sms_pal_get_valid_index(E_SMS_PAL_STORAGE_SIM, 4, nullptr, 0);
  if (n <= 0)
    return 0;
  std::vector<vant_sms_pal_index_entry> pairs(static_cast<size_t>(n));
  n = vant_sms_pal_get_valid_index(E_SMS_PAL_STORAGE_SIM, 4, pairs.data(), n);
  auto rec = std::make_unique<vant_sms_pal_msg>();
  for (int32_t i = 0; i < n; i++) {
    if (vant_sms_pal_read_msg(E_SMS_PAL_STORAGE_SIM, pairs[size_t(i)].index, rec.get(), 1) != 1) {
      VANT_LOG(VANT_LOG_ERR, "vant_sms_pal_read_msg usim failed\r\n");
      continue;
    }
    int rc = vant_sms_pal_write_msg(E_SMS_PAL_STORAGE_AP, rec->data, rec->length, rec->status, nullptr);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "import sms %d failed:%d\r\n", pairs[size_t(i)].index, rc);
      return rc;
    }
  }
  return 0;
}

int vant_sms_get_settings(vant_act_ctx *ctx)
{
  char digits[32] = {0}, type[4] = {0};
  int rc = vant_sms_pal_get_center_address(digits, type);
  if (rc != 0)
    return rc;
  int32_t storage = -1;
  rc = vant_sms_pal_get_receive_msg_storage(&storage, 0);
  if (rc != 0)
    return rc;
  int32_t flag;
  if (storage == E_SMS_PAL_STORAGE_SIM) {
    flag = 0;
  } else if (storage == E_SMS_PAL_STORAGE_AP) {
    flag = 1;
  } else {
    VANT_LOG(VANT_LOG_ERR, "invalid sms_recv_storage_type:%d\r\n", storage);
    return -1;
  }
  if (!vant_sms_rsp(ctx, 2))
    return 1;
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_CENTER, digits);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_STOREFLAG, flag);
  return 0;
}

// Both values are checked before either is applied, so a refused request changes nothing.
int vant_sms_set_settings(vant_act_ctx *ctx)
{
  if (vant_get_act_data_ele_num(ctx->req) != 2)
    return 3;
  const char *center = vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_SMS_CENTER);
  if (center && strlen(center) >= 32)
    return 3;
  int32_t flag = -1;
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_SMS_STOREFLAG, &flag) != 0 ||
      uint32_t(flag) > 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid E_SMS_PARAM_SMS_STOREFLAG: %d,%d\n", flag, 0);
    return 3;
  }
  if (center && vant_sms_pal_set_center_address(center, "") != 0)
    return -1;
  int rc = vant_sms_pal_set_receive_msg_storage(flag == 0 ? E_SMS_PAL_STORAGE_SIM : E_SMS_PAL_STORAGE_AP);
  if (rc != 0)
    return rc;
  g_sms_pref_storage[2] = flag == 0 ? VANT_SMS_STORAGE_SM : VANT_SMS_STORAGE_MT;
  return 0;
}
