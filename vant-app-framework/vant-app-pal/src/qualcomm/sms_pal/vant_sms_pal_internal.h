// Shared inside the WMS adapter: its one state record and the request path.
#pragma once

#include <atomic>
#include <cstdint>

#include "qmi_client.h"
#include "safe_list.h"

struct vant_sms_pal_state {
  std::atomic<uint8_t> ready_status_valid{0};
  std::atomic<int32_t> ready_status{0};
  safe_list event_list;
  int32_t route_mt = 0;
  int32_t route_ds = 0;
  int32_t route_service = 0;
  qmi_client_type client = nullptr;
};

vant_sms_pal_state &vant_sms_pal_get_state(void);

// One synchronous WMS request (10 s) with its failure logged under name. 0, or -1 without a
// client, on a transport failure or a refused request.
int vant_sms_pal_request(const char *name, unsigned msg_id, const void *req, unsigned req_len,
                         void *resp, unsigned resp_len);

// Adapter status <-> WMS tag; -1 when out of range.
int32_t vant_sms_pal_status_to_tag(int32_t status);
int32_t vant_sms_pal_tag_to_status(uint32_t tag);
