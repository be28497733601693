// Storage codes, the preferred storages (+CPMS) and the message index of the receive storage.
#include <strings.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vant_abort.h"
#include "vant_log.h"
#include "vant_sms_codec.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"

// Maps storage codes to names and to adapter storages, serves the +CPMS acts that choose and
// report the three preferred storages, and builds the message index of the receive storage.
// vant_sms_get_mapping_table lists the valid indices of the receive storage, reads and decodes
// each message, and files it as a one-part entry or in slot seq-1 of the entry sharing its
// concatenation reference, part count and status. The new table replaces the global, and the old
// one is freed at the swap. Storage codes index the name tables and k_to_pal, so the order BM, SM,
// ME, MT, SR must stay the same in all three.
const char *const vant_sms_storage_names[VANT_SMS_STORAGE_COUNT] = {"BM", "SM", "ME", "MT", "SR"};
const char *const vant_sms_storage_names_quoted[VANT_SMS_STORAGE_COUNT] = {
    "\"BM\"", "\"SM\"", "\"ME\"", "\"MT\"", "\"SR\""};

// Null until the first build; install replaces it and vant_sms_free_mapping_table releases each
// entry's slot array, the entries and the table.
vant_sms_mapping_table *g_sms_mapping_table = nullptr;

namespace {

// BM and SR have no adapter storage, marked -1, which callers turn into error 3.
const int32_t k_to_pal[VANT_SMS_STORAGE_COUNT] = {-1, E_SMS_PAL_STORAGE_SIM, E_SMS_PAL_STORAGE_ME,
                                                  E_SMS_PAL_STORAGE_AP, -1};

// Element ids of storages 1 to 3, indexed like g_sms_pref_storage.
const uint32_t k_mem_type[3] = {E_SMS_PARAM_SMS_MEM_TYPE, E_SMS_PARAM_SMS_MEM_TYPE2,
                                E_SMS_PARAM_SMS_MEM_TYPE3};
const uint32_t k_mem_used[3] = {E_SMS_PARAM_SMS_MEM_USED, E_SMS_PARAM_SMS_MEM_USED2,
                                E_SMS_PARAM_SMS_MEM_USED3};
const uint32_t k_mem_total[3] = {E_SMS_PARAM_SMS_MEM_TOTAL, E_SMS_PARAM_SMS_MEM_TOTAL2,
                                 E_SMS_PARAM_SMS_MEM_TOTAL3};

// Used and total of the three storages; 3 when one has no adapter storage or cannot be read.
int32_t storage_infos(const int32_t codes[3], vant_sms_store_info info[3])
{
  // Stops at the first failing storage, leaving the later info entries unset.
  for (int i = 0; i < 3; i++) {
    int32_t pal = vant_sms_storage_to_pal(codes[i]);
    if (pal == -1) {
      VANT_LOG(VANT_LOG_ERR, "invalid storage type:%d\r\n", codes[i]);
      return 3;
    }
    int rc = vant_sms_pal_get_storage_info(pal, &info[i]);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "pal_get_storage_info failed:%d\r\n", rc);
      return 3;
    }
  }
  return 0;
}

// The concatenation element of a decoded DELIVER or SUBMIT; false for a single message.
bool concat_of(const vant_sms_decoded_msg &m, uint16_t &ref, uint8_t &total, uint8_t &seq)
{
  const sms_ts_user_data *ud;
  bool udhi;
  // Any type other than DELIVER is read as SUBMIT; the only caller passes just those two.
  if (m.msg_type == SMS_MSG_DELIVER) {
    ud = &m.deliver.user_data;
    udhi = m.deliver.udhi;
  } else {
    ud = &m.submit.user_data;
    udhi = m.submit.udhi;
  }
  if (!udhi)
    return false;
  // TS 23.040 9.2.3.24: of repeated concatenation elements (8- or 16-bit) the last one counts.
  bool found = false;
  // num_headers is capped by the header array size.
  for (uint8_t i = 0; i < ud->num_headers && i < SMS_MAX_UD_HEADERS; i++) {
    const sms_ts_udh_ie &h = ud->headers[i];
    if (h.type == SMS_UDH_CONCAT_8) {
      ref = h.u.concat_8.ref;
      total = h.u.concat_8.total;
      seq = h.u.concat_8.seq;
    } else if (h.type == SMS_UDH_CONCAT_16) {
      ref = h.u.concat_16.ref;
      total = h.u.concat_16.total;
      seq = h.u.concat_16.seq;
    } else {
      continue;
    }
    found = true;
  }
  // A part without a slot of its own (sequence 0, beyond the count) is indexed as a message of
  // its own.
  return found && total != 0 && seq != 0 && seq <= total;
}

// sms_index is the entry's position in the table; slots start at -1 so parts not found stay marked
// missing.
vant_sms_mapping_entry new_entry(int32_t position, int16_t flag, uint8_t count, int32_t status)
{
  vant_sms_mapping_entry e{};
  e.sms_index = position;
  e.sms_flag = flag;
  e.count = count;
  e.status = status;
  e.sms_index_arry = static_cast<int32_t *>(malloc(sizeof(int32_t) * count));
  VANT_CHECK_ALLOC(e.sms_index_arry);
  for (uint8_t i = 0; i < count; i++)
    e.sms_index_arry[i] = -1;
  return e;
}

void install(std::vector<vant_sms_mapping_entry> &entries)
{
  // calloc leaves entries null and count 0 when the storage held nothing usable.
  auto *t = static_cast<vant_sms_mapping_table *>(calloc(1, sizeof(vant_sms_mapping_table)));
  VANT_CHECK_ALLOC(t);
  if (!entries.empty()) {
    t->entries = static_cast<vant_sms_mapping_entry *>(malloc(sizeof(vant_sms_mapping_entry) * entries.size()));
    VANT_CHECK_ALLOC(t->entries);
    // Entries are copied bitwise, so ownership of their slot arrays passes to the table.
    std::copy(entries.begin(), entries.end(), t->entries);
    t->count = int32_t(entries.size());
  }
  // The old table is released just before the pointer swap.
  vant_sms_free_mapping_table(g_sms_mapping_table);
  g_sms_mapping_table = t;
}

}  // namespace

int32_t vant_sms_storage_to_pal(int32_t code)
{
  // The unsigned cast also sends negative codes to the abort, so any code outside the table ends
  // the process instead of returning.
  if (uint32_t(code) >= VANT_SMS_STORAGE_COUNT) {
    printf("%s, line: %d\n", "vant-app-modules/sms/vant_app_sms", __LINE__);
    abort();
  }
  return k_to_pal[code];
}

int32_t vant_sms_format_to_protocol(int32_t format)
{
  static const int32_t protocols[] = {SMS_PROTOCOL_3GPP2, SMS_PROTOCOL_3GPP, SMS_PROTOCOL_CB, 4};
  // Formats 0 to 3 map by position; any other gives 0.
  return format >= 0 && format <= 3 ? protocols[format] : 0;
}

int32_t vant_sms_status_to_direction(int32_t status)
{
  // Status 0 or 1 decodes as incoming, any other as outgoing.
  return status == 0 || status == 1 ? SMS_DIRECTION_MT : SMS_DIRECTION_MO;
}

void vant_sms_free_mapping_table(vant_sms_mapping_table *table)
{
  if (!table)
    return;
  for (int32_t i = 0; i < table->count; i++)
    free(table->entries[i].sms_index_arry);
  free(table->entries);
  free(table);
}

int32_t vant_sms_get_mapping_table(void)
{
  int32_t pal = vant_sms_storage_to_pal(g_sms_pref_storage[2]);
  if (pal == -1) {
    VANT_LOG(VANT_LOG_ERR, "invalid sms_storage_type:%d\r\n", g_sms_pref_storage[2]);
    return 3;
  }
  std::vector<vant_sms_mapping_entry> entries;
  // The first call, with no buffer, gives the count; the second call's result bounds the loop, and
  // a negative first result installs an empty table.
  int32_t n = vant_sms_pal_get_valid_index(pal, 4, nullptr, 0);
  std::vector<vant_sms_pal_index_entry> pairs(size_t(n > 0 ? n : 0));
  if (n > 0)
    n = vant_sms_pal_get_valid_index(pal, 4, pairs.data(), n);
  // One read buffer and one decode buffer serve every index; dec is reset before each decode.
  auto msg = std::make_unique<vant_sms_pal_msg>();
  auto dec = std::make_unique<vant_sms_decoded_msg>();
  for (int32_t i = 0; i < n; i++) {
    int32_t index = pairs[size_t(i)].index;
    // A failed read, failed decode or type other than DELIVER and SUBMIT skips the index, so the
    // table holds only those two kinds.
    if (vant_sms_pal_read_msg(pal, index, msg.get(), 1) != 1) {
      VANT_LOG(VANT_LOG_ERR, "=== vant_sms_pal_read_msg fail === \n");
      continue;
    }
    *dec = {};
    if (vant_sms_decode(vant_sms_status_to_direction(msg->status),
                        vant_sms_format_to_protocol(msg->format), msg->data, uint32_t(msg->length),
                        dec.get()) != 0)
      continue;
    if (dec->msg_type != SMS_MSG_DELIVER && dec->msg_type != SMS_MSG_SUBMIT)
      continue;
    uint16_t ref = 0;
    uint8_t total = 0, seq = 0;
    if (!concat_of(*dec, ref, total, seq)) {
      // A single message gets flag -1 and one slot.
      entries.push_back(new_entry(int32_t(entries.size()), -1, 1, msg->status));
      entries.back().sms_index_arry[0] = index;
      continue;
    }
    bool matched = false;
    for (vant_sms_mapping_entry &e : entries) {
      // Parts match on reference, part count and status: ref 7, total 3, seq 2 fills slot 1 of an
      // entry with flag 7 and count 3. A repeated seq overwrites the earlier index.
      if (uint16_t(e.sms_flag) == ref && e.count == total && e.status == msg->status) {
        e.sms_index_arry[seq - 1] = index;
        matched = true;
      }
    }
    if (!matched) {
      // The reference is stored as int16 and compared back through uint16, so references above
      // 32767 still match.
      entries.push_back(new_entry(int32_t(entries.size()), int16_t(ref), total, msg->status));
      entries.back().sms_index_arry[seq - 1] = index;
    }
  }
  install(entries);
  return 0;
}

int vant_sms_act_set_perf_storage(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  // The first storage must be given, since -1 fails below; the other two default to the current
  // ones.
  int32_t codes[3] = {-1, g_sms_pref_storage[1], g_sms_pref_storage[2]};
  for (int i = 0; i < 3; i++) {
    const char *name = ctx->req ? vant_get_act_data_ele_str(ctx->req, k_mem_type[i]) : nullptr;
    if (!name)
      continue;
    int32_t code = -1;
    for (int32_t c = 0; c < VANT_SMS_STORAGE_COUNT; c++)
      if (strcasecmp(name, vant_sms_storage_names_quoted[c]) == 0)
        code = c;
    // BM and SR cannot be chosen.
    if (code < 0 || code == VANT_SMS_STORAGE_BM || code == VANT_SMS_STORAGE_SR) {
      VANT_LOG(VANT_LOG_ERR, "invalid E_SMS_PARAM_SMS_MEM_TYPE:%d,%s\r\n", i, name);
      return 3;
    }
    codes[i] = code;
  }
  if (codes[0] < 0)
    return 3;
  vant_sms_store_info info[3];
  // All three storages are read before anything changes, so a failure leaves the preferences as
  // they were.
  rc = storage_infos(codes, info);
  if (rc)
    return rc;
  // Only a changed receive storage goes to the modem; if it refuses, the globals stay unchanged.
  if (codes[2] != g_sms_pref_storage[2]) {
    int r = vant_sms_pal_set_receive_msg_storage(vant_sms_storage_to_pal(codes[2]));
    if (r != 0) {
      VANT_LOG(VANT_LOG_ERR, "pal_set_recv_msg_storage failed:%d\r\n", r);
      return 3;
    }
  }
  for (int i = 0; i < 3; i++)
    g_sms_pref_storage[i] = codes[i];
  // The new storages are already in effect when a failed response build returns 1.
  if (!vant_sms_rsp(ctx, 6))
    return 1;
  for (int i = 0; i < 3; i++) {
    vant_add_act_data_ele_int32(ctx->rsp, 0, k_mem_used[i], info[i].used);
    vant_add_act_data_ele_int32(ctx->rsp, 0, k_mem_total[i], info[i].total);
  }
  return 0;
}

int vant_sms_act_get_perf_storage(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  int32_t modem = -1;
  int r = vant_sms_pal_get_receive_msg_storage(&modem, 0);
  if (r != 0) {
    VANT_LOG(VANT_LOG_ERR, "pal_get_recv_msg_storage error:%d\r\n", r);
    return 3;
  }
  int32_t mem3 = vant_sms_storage_to_pal(g_sms_pref_storage[2]);
  // A differing modem receive storage is set back to the kept one; a failure there is only logged
  // and the answer still reports the kept storages.
  if (modem != mem3) {
    VANT_LOG(VANT_LOG_ERR, "inconsistent storage type:%d,%d\r\n", modem, mem3);
    r = vant_sms_pal_set_receive_msg_storage(mem3);
    if (r != 0)
      VANT_LOG(VANT_LOG_ERR, "pal_set_recv_msg_storage failed:%d\r\n", r);
  }
  vant_sms_store_info info[3];
  rc = storage_infos(g_sms_pref_storage, info);
  if (rc)
    return rc;
  // Nine elements: name, used and total for each of the three storages.
  if (!vant_sms_rsp(ctx, 9))
    return 1;
  for (int i = 0; i < 3; i++) {
    vant_add_act_data_ele_str(ctx->rsp, 0, k_mem_type[i], vant_sms_storage_names[g_sms_pref_storage[i]]);
    vant_add_act_data_ele_int32(ctx->rsp, 0, k_mem_used[i], info[i].used);
    vant_add_act_data_ele_int32(ctx->rsp, 0, k_mem_total[i], info[i].total);
  }
  return 0;
}

int vant_sms_act_test_perf_storage(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  // A fixed answer offering ME and SM for each of the three positions.
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_TEXT,
                            "(\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")");
  return 0;
}
