// Stored and sent messages: send, write, read, list, delete, re-tag and storage sizes.
#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>

#include "qmi_wms_v01.h"
#include "vant_log.h"
#include "vant_sms_pal.h"
#include "vant_sms_pal_internal.h"

namespace {

// Only SIM and modem storage have a WMS counterpart; the adapter's number is passed straight
// through as storage_type.
bool wms_storage(int32_t storage)
{
  return storage == E_SMS_PAL_STORAGE_SIM || storage == E_SMS_PAL_STORAGE_ME;
}

// Every request that takes a mode gets GW through this helper, so each of them asks only about GW
// messages.
void gw_mode(wms_mode_v01 &m)
{
  m.message_mode_valid = 1;
  m.message_mode = WMS_MESSAGE_MODE_GW_V01;
}

// Message bytes are user data: logged at debug level only.
void log_pdu(const uint8_t *pdu, int32_t len)
{
  // Prints eight bytes per log line, flushing after every eighth byte and after the last one; a
  // length of 10 gives a line of 8 bytes and a line of 2. b holds the six characters of one byte
  // plus the terminator.
  std::string line;
  char b[8];
  for (int32_t i = 0; i < len; i++) {
    snprintf(b, sizeof b, " 0x%02x ", pdu[i]);
    line += b;
    if (i % 8 == 7 || i == len - 1) {
      VANT_LOG(VANT_LOG_DEBUG, "%s\n", line.c_str());
      line.clear();
    }
  }
}

// Each pair prints the valid flag, then the value. Callers zero-initialise the response, so fields
// the modem did not fill print as 0.
void log_send_failure(const char *what, const wms_send_failure_v01 &f)
{
  VANT_LOG(VANT_LOG_ERR, "%s failed: cause %d/%u class %d/%u rp/tp %d/%u/%u failure %d/%u\n", what,
           f.cause_code_valid, f.cause_code, f.error_class_valid, f.error_class,
           f.gw_cause_info_valid, f.rp_cause, f.tp_cause, f.delivery_failure_valid,
           f.delivery_failure);
}

// Maps a WMS format to the adapter's numbering: 0 CDMA, 1 GW point-to-point, 2 GW broadcast, 3
// MWI. Anything else becomes -1.
int32_t format_of(uint32_t wms_format)
{
  switch (wms_format) {
  case WMS_MESSAGE_FORMAT_CDMA_V01:
    return 0;
  case WMS_MESSAGE_FORMAT_GW_PP_V01:
    return 1;
  case WMS_MESSAGE_FORMAT_GW_BC_V01:
    return 2;
  case WMS_MESSAGE_FORMAT_MWI_V01:
    return 3;
  default:
    return -1;
  }
}

}  // namespace

// Sends one GW point-to-point PDU as given. The order of checks decides the return code: a null
// PDU or zero length gives -1; send-and-save gives 3 even for a good PDU; a negative or over-255
// length gives 3. On success, msg_id receives the modem's message id; in the test this is the
// simulator's next message reference.
int vant_sms_pal_send_msg(const uint8_t *pdu, int32_t len, int32_t mode, uint16_t *msg_id)
{
  if (!pdu || len == 0) {
    VANT_LOG(VANT_LOG_ERR, "NULL p_pdu.\n");
    return -1;
  }
  if (mode == E_SMS_PAL_SEND_AND_SAVE) {
    VANT_LOG(VANT_LOG_ERR, "not support E_SMS_PAL_SEND_AND_SAVE.\n");
    return 3;
  }
  if (len < 0 || len > VANT_SMS_PAL_MSG_MAX) {
    VANT_LOG(VANT_LOG_ERR, "pdu_len err=%d.\n", len);
    return 3;
  }
  log_pdu(pdu, len);  // only a length that passed the check: the bytes must be there
  wms_raw_send_req_msg_v01 req{};
  req.format = WMS_MESSAGE_FORMAT_GW_PP_V01;
  req.raw_message_len = uint32_t(len);
  memcpy(req.raw_message, pdu, size_t(len));
  wms_raw_send_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_RAW_SEND_REQ_V01", QMI_WMS_RAW_SEND_REQ_V01, &req, sizeof req,
                           &resp, sizeof resp) != 0) {
    log_send_failure("raw send", resp.failure);
    return -1;
  }
  if (msg_id)
    *msg_id = resp.message_id;
  return 0;
}

// index is passed unchecked, so the modem decides whether the slot exists. A failed request
// returns 1308, and msg_id is written only when the reply marks an id as valid.
int vant_sms_pal_send_sms_storage_msg(int32_t storage, int32_t index, uint16_t *msg_id)
{
  if (!wms_storage(storage))
    return -1;
  wms_send_from_mem_store_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  req.storage_index = uint32_t(index);
  gw_mode(req.mode);
  wms_send_from_mem_store_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_SEND_FROM_MEM_STORE_REQ_V01", QMI_WMS_SEND_FROM_MEM_STORE_REQ_V01,
                           &req, sizeof req, &resp, sizeof resp) != 0) {
    log_send_failure("send from store", resp.failure);
    return 1308;
  }
  if (msg_id && resp.message_id_valid)
    *msg_id = resp.message_id;
  return 0;
}

// Stores a PDU with the tag derived from status and returns the index the modem chose; in the test
// that is the lowest free one. A negative length or one of 256 or more returns 3. An unknown
// status, an AP or other storage, or a refused write such as a full store returns -1.
int vant_sms_pal_write_msg(int32_t storage, const uint8_t *pdu, int32_t len, int32_t status,
                           int32_t *index)
{
  if (!pdu || len == 0) {
    VANT_LOG(VANT_LOG_ERR, "NULL pdu_ptr.\n");
    return -1;
  }
  if (len < 0 || len >= 256) {
    VANT_LOG(VANT_LOG_ERR, "pdu_len err=%d.\n", len);
    return 3;
  }
  int32_t tag = vant_sms_pal_status_to_tag(status);
  if (tag < 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid write_flag: %d.\n", status);
    return -1;
  }
  if (!wms_storage(storage) || len > VANT_SMS_PAL_MSG_MAX)
    return -1;
  wms_raw_write_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  req.format = WMS_MESSAGE_FORMAT_GW_PP_V01;
  req.raw_message_len = uint32_t(len);
  memcpy(req.raw_message, pdu, size_t(len));
  req.tag_type_valid = 1;
  req.tag_type = uint32_t(tag);
  wms_raw_write_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_RAW_WRITE_REQ_V01", QMI_WMS_RAW_WRITE_REQ_V01, &req, sizeof req,
                           &resp, sizeof resp) != 0)
    return -1;
  if (index)
    *index = int32_t(resp.storage_index);
  return 0;
}

// AP storage returns 2 before msg is checked, so a null msg there is not an error. msg->format is
// ignored because writes are always GW point-to-point.
int vant_sms_pal_write_msg_ex(int32_t storage, const vant_sms_pal_msg *msg, int32_t *index)
{
  if (storage == E_SMS_PAL_STORAGE_AP)
    return 2;
  if (!msg)
    return -1;
  return vant_sms_pal_write_msg(storage, msg->data, msg->length, msg->status, index);
}

// Unlike the other calls, this returns 1 on success and 0 on every failure, including a null msg;
// the last argument is ignored. The response is held on the heap rather than on the stack.
int vant_sms_pal_read_msg(int32_t storage, int32_t index, vant_sms_pal_msg *msg, int32_t)
{
  if (!msg) {
    VANT_LOG(VANT_LOG_ERR, "NULL p_sms_msg.\n");
    return 0;
  }
  if (index == SMS_PAL_INDEX_ALL) {
    VANT_LOG(VANT_LOG_ERR, "not support SMS_PAL_INDEX_ALL\n");
    return 0;
  }
  if (!wms_storage(storage) || index < 0)
    return 0;
  wms_raw_read_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  req.storage_index = uint32_t(index);
  gw_mode(req.mode);
  auto resp = std::make_unique<wms_raw_read_resp_msg_v01>();
  if (vant_sms_pal_request("QMI_WMS_RAW_READ_REQ_V01", QMI_WMS_RAW_READ_REQ_V01, &req, sizeof req,
                           resp.get(), sizeof *resp) != 0)
    return 0;
  // Bytes beyond 255 are dropped. The data and length are stored even when the tag or format turns
  // out invalid; in that case rc is 0 and the bad field in msg keeps its old value.
  size_t n = std::min<size_t>(resp->data_len, VANT_SMS_PAL_MSG_MAX);
  memcpy(msg->data, resp->data, n);
  msg->length = int32_t(n);
  int rc = 1;
  int32_t status = vant_sms_pal_tag_to_status(resp->tag_type);
  if (status < 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid tag_type=%d.\n", int(resp->tag_type));
    rc = 0;
  } else {
    msg->status = status;
  }
  int32_t format = format_of(resp->format);
  if (format < 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid format=%d.\n", int(resp->format));
    rc = 0;
  } else {
    msg->format = format;
  }
  return rc;
}

// tag is the modem's tag number and is sent unconverted, while the returned statuses use the
// adapter's numbering. In the test, filter 1 therefore finds the message written with status 0. A
// tag outside 0..3 lists every message. A failed request returns 0, the same as an empty store.
int vant_sms_pal_get_valid_index(int32_t storage, int32_t tag, vant_sms_pal_index_entry *entries,
                                 int32_t capacity)
{
  if (!wms_storage(storage))
    return 0;
  wms_list_messages_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  if (tag >= 0 && tag <= 3) {
    req.tag_type_valid = 1;
    req.tag_type = uint32_t(tag);
  }
  gw_mode(req.mode);
  auto resp = std::make_unique<wms_list_messages_resp_msg_v01>();
  if (vant_sms_pal_request("QMI_WMS_LIST_MESSAGES_REQ_V01", QMI_WMS_LIST_MESSAGES_REQ_V01, &req,
                           sizeof req, resp.get(), sizeof *resp) != 0)
    return 0;
  int32_t count = int32_t(std::min<uint32_t>(resp->message_tuple_len, WMS_MESSAGE_TUPLE_MAX_V01));
  // Without a buffer or any room, only the count is returned, so a caller can size entries first.
  if (!entries || capacity < 1)
    return count;
  // Entries beyond capacity are dropped silently; the return value is the number filled.
  int32_t n = std::min(capacity, count);
  for (int32_t i = 0; i < n; i++) {
    entries[i].index = int32_t(resp->message_tuple[i].message_index);
    entries[i].status = vant_sms_pal_tag_to_status(resp->message_tuple[i].tag_type);
  }
  return n;
}

// flag 0 deletes the single message at index. Flags 1 to 4 delete every message with tag flag - 1
// and ignore index; for example, flag 3 gives tag 2 and clears all sent messages. flag is checked
// before storage, and both failures return -1.
int vant_sms_pal_delete_msg(int32_t storage, int32_t index, int32_t flag)
{
  if (flag < 0 || flag > 4) {
    VANT_LOG(VANT_LOG_ERR, "invalid del_flag: %d.\n", flag);
    return -1;
  }
  if (!wms_storage(storage))
    return -1;
  wms_delete_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  if (flag == 0) {
    req.index_valid = 1;
    req.index = uint32_t(index);
  } else {
    req.tag_type_valid = 1;
    req.tag_type = uint32_t(flag - 1);
  }
  gw_mode(req.mode);
  wms_basic_resp_msg_v01 resp{};
  return vant_sms_pal_request("QMI_WMS_DELETE_REQ_V01", QMI_WMS_DELETE_REQ_V01, &req, sizeof req,
                              &resp, sizeof resp);
}

// An unknown status returns 3, unlike the -1 from write_msg, and is checked before storage. index
// is passed unchecked.
int vant_sms_pal_modify_msg(int32_t storage, int32_t index, int32_t status)
{
  int32_t tag = vant_sms_pal_status_to_tag(status);
  if (tag < 0)
    return 3;
  if (!wms_storage(storage))
    return -1;
  wms_modify_tag_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  req.storage_index = uint32_t(index);
  req.tag_type = uint32_t(tag);
  gw_mode(req.mode);
  wms_basic_resp_msg_v01 resp{};
  return vant_sms_pal_request("QMI_WMS_MODIFY_TAG_REQ_V01", QMI_WMS_MODIFY_TAG_REQ_V01, &req,
                              sizeof req, &resp, sizeof resp);
}

// Handles AP storage and a null msg the same way as vant_sms_pal_write_msg_ex; only msg->status is
// used.
int vant_sms_pal_modify_msg_ex(int32_t storage, int32_t index, const vant_sms_pal_msg *msg)
{
  if (storage == E_SMS_PAL_STORAGE_AP)
    return 2;
  if (!msg)
    return -1;
  return vant_sms_pal_modify_msg(storage, index, msg->status);
}

// total is the store's maximum size. used is the maximum minus the free slots, or the whole
// maximum when the modem gives no free count; in the test, capacity 3 holding three messages gives
// 3 and 3. An invalid storage returns 3 before info is checked.
int vant_sms_pal_get_storage_info(int32_t storage, vant_sms_store_info *info)
{
  if (!wms_storage(storage)) {
    VANT_LOG(VANT_LOG_ERR, "invalid storage_type=%d.\n", storage);
    return 3;
  }
  if (!info)
    return -1;
  wms_get_store_max_size_req_msg_v01 req{};
  req.storage_type = uint32_t(storage);
  gw_mode(req.mode);
  wms_get_store_max_size_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_GET_STORE_MAX_SIZE_REQ_V01", QMI_WMS_GET_STORE_MAX_SIZE_REQ_V01,
                           &req, sizeof req, &resp, sizeof resp) != 0)
    return -1;
  info->total = int32_t(resp.mem_store_max_size);
  info->used = resp.free_slots_valid ? int32_t(resp.mem_store_max_size - resp.free_slots)
                                     : int32_t(resp.mem_store_max_size);
  return 0;
}
