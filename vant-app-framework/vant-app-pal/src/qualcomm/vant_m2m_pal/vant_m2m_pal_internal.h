// What the files of the m2m adapter share: access to the one client, the request call and the
// profile semaphore.
#pragma once

#include <semaphore.h>

#include <cstdint>

#include "qmi_client.h"
#include "vant_m2m_pal.h"
#include "vant_qmi_common.h"

// Handle of the ready client, or NULL. Lock-free; it is published once the client is ready.
qmi_client_type vant_m2m_client_ready(void);
// Lazy access: creates the client when it is not ready; NULL when there still is none.
qmi_client_type vant_m2m_client_lazy(void);

// One synchronous request of the m2m service (req NULL with req_len 0: none).
int vant_m2m_send(qmi_client_type client, unsigned msg_id, const void *req, unsigned req_len,
                  void *resp, unsigned resp_len, unsigned timeout_ms);

// Posts a heap block to every listener of the event list, then frees it.
void vant_m2m_post_event(int32_t event, void *data, int32_t len);

// Counting semaphore (starts at 0) posted by every WDS profile report.
sem_t *vant_m2m_profile_sem(void);

// Writes count bytes as 2 x count upper-case hex digits into out, without a NUL.
void vant_m2m_hex_text(const uint8_t *bytes, uint32_t count, char *out);

enum {
  VANT_M2M_TIMEOUT_LONG_MS = 10000,
  VANT_M2M_TIMEOUT_SHORT_MS = 3000,
};

// The software radio state of the module (0 to 15), or -1 when it cannot be read.
int get_radio_state_info(void);
