// The location-API client library: one client per open, requests to the modem's positioning
// service (records in vant_loc_v02.h) and the synchronous-request layer above it. The client's
// callbacks run on the library's own thread, one at a time, in the order the modem sent them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vant_loc_v02.h"

struct loc_client;
typedef loc_client *locClientHandleType;  // NULL: no client
typedef uint32_t locClientStatusEnumType;   // vant_loc_status
typedef uint64_t locClientEventMaskType;    // VANT_LOC_EVENT_MASK_* bits

// Event indication: payload is the indication's record (vant_loc_nmea_ind for 0x0026,
// vant_loc_position_report_ind for 0x0024), valid during the call.
typedef void (*locClientEventIndCbType)(locClientHandleType handle, uint32_t eventIndId,
                                        const void *eventIndPayload, void *pClientCookie);
// Answering indication of a request: its record, status word first.
typedef void (*locClientRespIndCbType)(locClientHandleType handle, uint32_t respIndId,
                                       const void *respIndPayload, uint32_t respIndPayloadSize,
                                       void *pClientCookie);
typedef void (*locClientErrorCbType)(locClientHandleType handle, uint32_t errorId,
                                     void *pClientCookie);

struct locClientCallbacksType {
  size_t size;  // sizeof(locClientCallbacksType)
  locClientEventIndCbType eventIndCb;
  locClientRespIndCbType respIndCb;
  locClientErrorCbType errorCb;
};

// Opens a client that receives the events of the mask. 0 and *handle set; otherwise a status and
// *handle NULL.
locClientStatusEnumType locClientOpen(locClientEventMaskType eventRegMask,
                                      const locClientCallbacksType *callbacks,
                                      locClientHandleType *handle, const void *cookie);
// Sends a request without waiting for its indication. 0 sent; 2 the service lacks the message;
// 3 a bad argument; 6 time-out; 1 any other failure.
locClientStatusEnumType locClientSendReq(locClientHandleType handle, uint32_t reqId,
                                         const void *req);
// Closes the client and sets *handle to NULL; no callback of it runs afterwards (unless called
// from one). 0, or 3 for an unknown handle.
locClientStatusEnumType locClientClose(locClientHandleType *handle);

// Synchronous requests. Call loc_sync_req_init once before the first; the client's response
// callback must hand every answering indication to loc_sync_process_ind.
void loc_sync_req_init(void);
// Sends the request and waits up to timeout_ms for indication ind_id of that client, copied into
// ind (the record of ind_id). 0 arrived; 6 time-out; otherwise the failed send's status.
int loc_sync_send_req(locClientHandleType handle, uint32_t req_id, const void *req,
                      uint32_t timeout_ms, uint32_t ind_id, void *ind);
void loc_sync_process_ind(locClientHandleType handle, uint32_t ind_id, const void *payload,
                          size_t size);
