// Location-API clients over the modem's QMI positioning service. Answers and events arrive on
// the QMI library's thread and are handed to the library's own thread, so that a slow callback
// never holds up the modem.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "loc_api.h"
#include "qmi_client.h"

// Wraps the modem's QMI positioning service in per-client handles whose answers and events are
// decoded on the QMI thread and then run as callbacks on one detached library thread.
// locClientOpen creates the QMI client and registers the event mask synchronously. Only after that
// does it enter the client into the dispatcher's map, which post consults so that work for unknown
// or closed clients is dropped. locClientSendReq allocates a pending record for each asynchronous
// request and tracks it in the client's in_flight set until on_answer takes ownership of it or
// locClientClose frees it. The dispatcher's mutex guards the map, the job queue, each client's
// open flag and in_flight set, and the running marker that close waits on.
struct loc_client {
  qmi_client_type qmi = nullptr;
  locClientCallbacksType cb{};
  void *cookie = nullptr;
  bool open = true;  // under the dispatcher's lock
  std::set<void *> in_flight;  // answers not yet received (their pending records)
};

namespace {

// The library thread and the open clients.
struct dispatcher {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  // Owning references keyed by the raw handle; an entry exists only between a successful open and
  // the matching close.
  std::map<loc_client *, std::shared_ptr<loc_client>> clients;
  std::thread::id thread_id;
  loc_client *running = nullptr;  // client whose callback runs now
  std::condition_variable idle;

  // Records the thread's id before detaching it, so that close can tell whether it is being called
  // from inside a callback.
  dispatcher()
  {
    std::thread t([this] { run(); });
    thread_id = t.get_id();
    t.detach();
  }

  // Runs jobs one at a time in queue order. The mutex is released around each job so that a
  // callback can call back into this API, which takes the same mutex.
  void run()
  {
    std::unique_lock<std::mutex> l(mu);
    for (;;) {
      cv.wait(l, [this] { return !jobs.empty(); });
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      l.unlock();
      job();
      l.lock();
    }
  }

  // Queues a callback of client c; it is skipped when c has been closed meanwhile.
  void post(loc_client *c, std::function<void(loc_client *)> fn)
  {
    std::lock_guard<std::mutex> l(mu);
    auto it = clients.find(c);
    if (it == clients.end())
      return;
    // The job holds its own reference, so the client object stays valid even if close erases the
    // map entry before the job runs.
    std::shared_ptr<loc_client> keep = it->second;
    jobs.push_back([this, keep, fn] {
      {
        std::lock_guard<std::mutex> g(mu);
        // Rechecked when the job runs, because close may happen between queueing the job and
        // running it.
        if (!keep->open)
          return;
        running = keep.get();
      }
      fn(keep.get());
      std::lock_guard<std::mutex> g(mu);
      // Cleared and signalled so that a close waiting on this client can return.
      running = nullptr;
      idle.notify_all();
    });
    cv.notify_one();
  }
};

dispatcher &lib()
{
  static dispatcher *d = new dispatcher();  // its thread runs until the process ends
  return *d;
}

// An answer in flight: the response buffer the QMI library writes.
struct pending {
  loc_client *client;
  std::vector<uint8_t> resp;
};

// Only NMEA and position-report indications are decoded, into a union big enough for either; any
// other id, and any message that fails to decode, is dropped here.
void on_event(qmi_client_type, unsigned msg_id, void *buf, unsigned len, void *data)
{
  auto *c = static_cast<loc_client *>(data);
  union {
    vant_loc_nmea_ind nmea;
    vant_loc_position_report_ind position;
  } rec;
  if (msg_id != VANT_LOC_EVENT_NMEA_IND_V02 && msg_id != VANT_LOC_EVENT_POSITION_REPORT_IND_V02)
    return;
  if (qmi_client_message_decode(c->qmi, QMI_IDL_INDICATION, msg_id, buf, len, &rec, sizeof rec) !=
      QMI_NO_ERR)
    return;
  // The lambda captures the decoded record by value, so the callback gets a copy that outlives the
  // QMI buffer.
  lib().post(c, [msg_id, rec](loc_client *cl) {
    if (cl->cb.eventIndCb)
      cl->cb.eventIndCb(cl, msg_id, &rec, cl->cookie);
  });
}

void on_answer(qmi_client_type, unsigned msg_id, void *resp, unsigned len, void *data,
               qmi_client_error_type)
{
  // Takes ownership of the record created by locClientSendReq; the record is freed when this
  // returns, on every path.
  std::unique_ptr<pending> p(static_cast<pending *>(data));
  {
    std::lock_guard<std::mutex> l(lib().mu);
    p->client->in_flight.erase(p.get());
  }
  size_t hdr = sizeof(vant_loc_resp_hdr);
  // An answer needs the header plus one 32-bit status word after it; a shorter answer is dropped
  // and no callback runs.
  if (len < hdr + sizeof(uint32_t))
    return;
  auto *h = static_cast<const vant_loc_resp_hdr *>(resp);
  // The indication handed on is everything after the header, starting with its status word.
  std::vector<uint8_t> ind(static_cast<uint8_t *>(resp) + hdr, static_cast<uint8_t *>(resp) + len);
  // A failure the modem put in the header is the answer's status.
  if (h->resp.result != 0)
    memcpy(ind.data(), &h->resp.result, sizeof(uint32_t));
  // Example: a header result of 4 overwrites the first four bytes, so the callback sees status 4
  // even though the call itself succeeded.
  lib().post(p->client, [msg_id, ind](loc_client *cl) {
    if (cl->cb.respIndCb)
      cl->cb.respIndCb(cl, msg_id, ind.data(), uint32_t(ind.size()), cl->cookie);
  });
}

// Zero is success and positive codes pass through unchanged as statuses. The three known negative
// codes map to their own statuses, and every other negative code is a general failure.
locClientStatusEnumType status_of(int qmi_rc)
{
  if (qmi_rc == QMI_NO_ERR)
    return VANT_LOC_SUCCESS;
  if (qmi_rc > 0)
    return locClientStatusEnumType(qmi_rc);  // a status the modem chose
  if (qmi_rc == QMI_TIMEOUT_ERR)
    return VANT_LOC_TIMEOUT;
  if (qmi_rc == QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND)
    return VANT_LOC_UNSUPPORTED;
  if (qmi_rc == QMI_CLIENT_PARAM_ERR)
    return VANT_LOC_INVALID_PARAMETER;
  return VANT_LOC_GENERAL_FAILURE;
}

std::shared_ptr<loc_client> find(locClientHandleType handle)
{
  dispatcher &d = lib();
  std::lock_guard<std::mutex> l(d.mu);
  auto it = d.clients.find(handle);
  // To callers, a closed handle and an unknown handle look the same.
  return it == d.clients.end() || !it->second->open ? nullptr : it->second;
}

}  // namespace

locClientStatusEnumType locClientOpen(locClientEventMaskType eventRegMask,
                                      const locClientCallbacksType *callbacks,
                                      locClientHandleType *handle, const void *cookie)
{
  if (!handle)
    return VANT_LOC_INVALID_PARAMETER;
  *handle = nullptr;
  // The callbacks struct must be exactly the size this library expects and must carry a response
  // callback; the event callback may be null.
  if (!callbacks || callbacks->size != sizeof(locClientCallbacksType) || !callbacks->respIndCb)
    return VANT_LOC_INVALID_PARAMETER;
  qmi_idl_service_object_type svc = vant_loc_get_service_object_v02();
  auto c = std::make_shared<loc_client>();
  c->cb = *callbacks;
  c->cookie = const_cast<void *>(cookie);
  // The client object is passed as the QMI callback data, so on_event receives it.
  int rc = qmi_client_init_instance(svc, QMI_CLIENT_INSTANCE_ANY, on_event, c.get(), nullptr, 2000,
                                    &c->qmi);
  if (rc != QMI_NO_ERR)
    return status_of(rc);
  vant_loc_reg_events_req req{eventRegMask};
  uint8_t resp[sizeof(vant_loc_resp_hdr) + sizeof(vant_loc_status_ind)] = {};
  // Registers the mask synchronously with a 2000 ms limit; the answer buffer holds the header plus
  // a status indication.
  rc = qmi_client_send_msg_sync(c->qmi, VANT_LOC_REG_EVENTS_V02, &req, sizeof req, resp, sizeof resp,
                                2000);
  locClientStatusEnumType st = status_of(rc);
  // The modem's own result in the header is read only when the transport succeeded.
  if (st == VANT_LOC_SUCCESS)
    st = reinterpret_cast<vant_loc_resp_hdr *>(resp)->resp.result;
  if (st != VANT_LOC_SUCCESS) {
    qmi_client_release(c->qmi);
    return st;
  }
  // The client enters the map only now, so indications that arrive during registration find no
  // entry in post and are dropped.
  dispatcher &d = lib();
  std::lock_guard<std::mutex> l(d.mu);
  d.clients[c.get()] = c;
  *handle = c.get();
  return VANT_LOC_SUCCESS;
}

locClientStatusEnumType locClientSendReq(locClientHandleType handle, uint32_t reqId, const void *req)
{
  std::shared_ptr<loc_client> c = find(handle);
  if (!c)
    return VANT_LOC_INVALID_PARAMETER;
  const vant_qmi_msg_desc *desc = vant_qmi_find_msg(vant_loc_get_service_object_v02(), reqId);
  if (!desc || !desc->resp_size)
    return VANT_LOC_UNSUPPORTED;
  if (desc->req_size && !req)
    return VANT_LOC_INVALID_PARAMETER;
  // The record goes into in_flight before the send, because on_answer can run on the QMI thread
  // before the send returns and must find the record there to erase it.
  auto *p = new pending{handle, std::vector<uint8_t>(desc->resp_size)};
  {
    std::lock_guard<std::mutex> l(lib().mu);
    c->in_flight.insert(p);
  }
  int rc = qmi_client_send_msg_async(c->qmi, reqId, req, desc->req_size, p->resp.data(),
                                     unsigned(p->resp.size()), on_answer, p, nullptr);
  // After a failed send no answer will come, so the record is removed and freed here.
  if (rc != QMI_NO_ERR) {
    std::lock_guard<std::mutex> l(lib().mu);
    c->in_flight.erase(p);
    delete p;
  }
  return status_of(rc);
}

locClientStatusEnumType locClientClose(locClientHandleType *handle)
{
  if (!handle)
    return VANT_LOC_INVALID_PARAMETER;
  std::shared_ptr<loc_client> c = find(*handle);
  if (!c)
    return VANT_LOC_INVALID_PARAMETER;
  // No QMI callback of it after this; answers still in flight are dropped with their buffers.
  qmi_client_release(c->qmi);
  dispatcher &d = lib();
  std::unique_lock<std::mutex> l(d.mu);
  // Any job still queued for this client sees open as false and skips its callback.
  c->open = false;
  d.clients.erase(c.get());
  for (void *p : c->in_flight)
    delete static_cast<pending *>(p);
  c->in_flight.clear();
  // On the library thread, running is this very client while its own callback calls close, so
  // waiting there would never end; the wait is skipped in that case.
  if (std::this_thread::get_id() != d.thread_id)
    d.idle.wait(l, [&] { return d.running != c.get(); });
  *handle = nullptr;
  return VANT_LOC_SUCCESS;
}
