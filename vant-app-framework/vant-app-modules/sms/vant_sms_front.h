// What the front-end acts share: the message record with the two texts a copy carries, the
// receive storage they work on, and the status codes the front end speaks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vant_sms_pal.h"

// An adapter record with the other recipients and the time of a stored copy; only a store with
// columns for them keeps the two texts, the modem's storages keep status and PDU.
struct vant_sms_fe_msg {
  vant_sms_pal_msg msg;
  char sms_extra_da[300];
  char sms_extra_time[40];
};

// Adapter storage of mem3, or -1 (logged) when it has none.
int32_t vant_sms_fe_storage(void);

// Front-end status code (1 unread, 2 read, 3 sent, 4 unsent) of a storage status, and back.
int32_t vant_sms_fe_status_code(int32_t storage_status);
int32_t vant_sms_fe_storage_status(int32_t code);

// The local time as the copies carry it: "%d/%d/%d,%d:%d:%d+32", the year less 2000.
void vant_sms_fe_time_text(char *out, size_t size);

// Fills object pos of rsp with the message of index entry id (parts marked read when
// mark_read is 1): 0; 1313 without an index; 3 when mem3 has no adapter storage.
struct vant_act_rsp_msg;
int32_t vant_sms_act_rsp_msg(vant_act_rsp_msg *rsp, int32_t id, int32_t pos, int32_t mark_read);
