// Synchronous requests: the caller waits for the answering indication that the client's response
// callback hands over.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>

#include "loc_api.h"

namespace {

// One caller's wait, kept on the caller's own stack; out receives up to out_size bytes of the
// answer.
struct waiter {
  locClientHandleType handle;
  uint32_t ind_id;
  void *out;
  size_t out_size;
  bool done = false;
};

struct sync_layer {
  std::mutex mu;
  std::condition_variable cv;
  std::list<waiter *> waiters;
};

sync_layer &layer()
{
  static sync_layer *s = new sync_layer();
  return *s;
}

}  // namespace

void loc_sync_req_init(void)
{
  layer();
}

int loc_sync_send_req(locClientHandleType handle, uint32_t req_id, const void *req,
                      uint32_t timeout_ms, uint32_t ind_id, void *ind)
{
  sync_layer &s = layer();
  size_t size = vant_loc_answer_size(ind_id);
  if (!ind || !size)
    return VANT_LOC_INVALID_PARAMETER;
  // The waiter is listed before the request is sent, so an answer that arrives before the wait
  // begins still finds it.
  waiter w{handle, ind_id, ind, size};
  {
    std::lock_guard<std::mutex> l(s.mu);
    s.waiters.push_back(&w);
  }
  int rc = int(locClientSendReq(handle, req_id, req));
  std::unique_lock<std::mutex> l(s.mu);
  // A failed send returns its own status at once, without waiting.
  if (rc == VANT_LOC_SUCCESS &&
      !s.cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return w.done; }))
    rc = VANT_LOC_TIMEOUT;
  // The waiter is removed under the lock before returning, so process_ind never writes into the
  // frame of a caller that has returned.
  s.waiters.remove(&w);
  return rc;
}

void loc_sync_process_ind(locClientHandleType handle, uint32_t ind_id, const void *payload,
                          size_t size)
{
  if (!payload)
    return;
  sync_layer &s = layer();
  std::lock_guard<std::mutex> l(s.mu);
  // The oldest waiter for it takes the answer; an answer nobody waits for is dropped.
  for (waiter *w : s.waiters) {
    // Waiters already done are skipped, so two waiters for the same handle and id take successive
    // answers.
    if (w->done || w->handle != handle || w->ind_id != ind_id)
      continue;
    // Zero-fills the output, then copies at most out_size bytes: an 8-byte output given a 4-byte
    // payload gets those 4 bytes followed by 4 zeros.
    memset(w->out, 0, w->out_size);
    memcpy(w->out, payload, size < w->out_size ? size : w->out_size);
    w->done = true;
    s.cv.notify_all();
    return;
  }
}
