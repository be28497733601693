/*
 * Implements the simulated modem behind the QMI client calls, as one core object built on first
 * use that owns the clients, service presence, modem state and a time-ordered job queue, all
 * guarded by the single mutex mu_. Synchronous sends run a message's handler at once under the
 * lock and then sleep outside it for any configured delay. Asynchronous responses, indications and
 * delayed service arrivals become jobs that the detached simulator thread pops in due order and
 * delivers with the lock dropped. Failure injections, per-message delays and each message's last
 * request are keyed by service id and message id, and process consults them on every send.
 */
#include "modem_sim_core.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vant_modem_sim.h"

namespace {

// Handles are client ids cast to pointers; a pointer value that does not fit 32 bits maps to 0,
// and ids are handed out from 1.
uint32_t handle_id(qmi_client_type handle)
{
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  return v > UINT32_MAX ? 0 : uint32_t(v);
}

qmi_client_type id_handle(uint32_t id)
{
  return reinterpret_cast<qmi_client_type>(uintptr_t(id));
}

// Drops the JSON reference when a json_ptr leaves scope; last_request relies on it for its
// temporary name object.
struct json_deleter {
  void operator()(json_object *o) const { json_object_put(o); }
};
using json_ptr = std::unique_ptr<json_object, json_deleter>;

}  // namespace

// Assumes resp begins with the standard response header, as every response record handed to
// handlers does.
void vant_sim_fail(void *resp, uint32_t error)
{
  auto *hdr = static_cast<qmi_response_type_v01 *>(resp);
  hdr->result = QMI_RESULT_FAILURE_V01;
  hdr->error = error;
}

// Example: msg_id 0x22 with a 4-byte record gives 12 bytes, {0x22 as u16, kind as u16, 4 as u32,
// record}, in host byte order; message ids above 16 bits are cut.
std::vector<uint8_t> vant_sim_encode(unsigned msg_id, qmi_idl_type_of_message_type kind,
                                     const void *record, size_t len)
{
  std::vector<uint8_t> out(8 + len);
  uint16_t id = uint16_t(msg_id), k = uint16_t(kind);
  uint32_t n = uint32_t(len);
  memcpy(&out[0], &id, 2);
  memcpy(&out[2], &k, 2);
  memcpy(&out[4], &n, 4);
  // Skipped for an empty record, which may be null, and because out[8] would then index past the
  // end.
  if (len)
    memcpy(&out[8], record, len);
  return out;
}

bool vant_sim_json_uint(json_object *v, unsigned long long max, unsigned long long &out)
{
  if (json_object_is_type(v, json_type_int)) {
    // A negative integer is refused before it is read unsigned, where it would wrap to a huge
    // value.
    if (json_object_get_int64(v) < 0)
      return false;
    out = json_object_get_uint64(v);
  } else if (json_object_is_type(v, json_type_string)) {
    const char *s = json_object_get_string(v);
    char *end = nullptr;
    errno = 0;
    // Base 0 takes prefixes, so "0x1F" gives 31 and "017" gives 15; a leading '-' is refused
    // because strtoull would negate and wrap it.
    out = strtoull(s, &end, 0);
    if (errno || end == s || *end || *s == '-')
      return false;
  } else {
    return false;
  }
  // out may already hold a value when this returns false, so callers must test the result before
  // using it.
  return out <= max;
}

void vant_sim_json_add_bytes(json_object *reply, const std::vector<uint8_t> &data)
{
  json_object_object_add(reply, "len", json_object_new_int(int(data.size())));
  json_object_object_add(reply, "hex",
                         json_object_new_string(vant_modem_hex_encode(data.data(), data.size()).c_str()));
}

json_object *vant_sim_json_parse(const std::string &text, std::string &err)
{
  // Refused up front because the tokener is handed the text through c_str.
  if (text.find('\0') != std::string::npos) {
    err = "NUL character in JSON";
    return nullptr;
  }
  json_tokener *tok = json_tokener_new();
  if (!tok) {
    err = "out of memory";
    return nullptr;
  }
  json_object *obj = json_tokener_parse_ex(tok, text.c_str(), int(text.size()));
  json_tokener_error jerr = json_tokener_get_error(tok);
  size_t end = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  // Input that ended inside a value, such as {"cmd": with nothing after it, is reported as an
  // end-of-input error.
  if (jerr == json_tokener_continue)
    jerr = json_tokener_error_parse_eof;
  if (!obj || jerr != json_tokener_success) {
    json_object_put(obj);
    err = std::string("malformed JSON: ") + json_tokener_error_desc(jerr);
    return nullptr;
  }
  // parse_end is where the tokener stopped: {"a":1}\n passes, {"a":1} x fails.
  if (text.find_first_not_of(" \t\r\n", end) != std::string::npos) {
    json_object_put(obj);
    err = "malformed JSON: text after the object";
    return nullptr;
  }
  // Arrays and bare values parse, but callers read keys, so only an object is returned.
  if (!json_object_is_type(obj, json_type_object)) {
    json_object_put(obj);
    err = "not a JSON object";
    return nullptr;
  }
  return obj;
}

vant_sim_core &vant_sim_core::instance()
{
  // Never destroyed: its thread runs until the process ends.
  static vant_sim_core *core = new vant_sim_core();
  return *core;
}

// Every listed service starts present, since a default presence is up; st_ and initial_ both start
// from the defaults before any scenario is loaded.
vant_sim_core::vant_sim_core()
{
  for (size_t i = 0; i < vant_sim_service_count; i++)
    presence_[vant_sim_services[i]->object()->service_id] = presence{};
  st_ = initial_ = vant_modem_state_defaults();
  if (const char *path = getenv(VANT_MODEM_SIM_SCENARIO_ENV); path && *path)
    load_scenario(path);

  std::thread t(&vant_sim_core::run, this);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Recorded under the lock because release reads thread_id_ to tell whether it is being called
    // from inside a callback.
    thread_id_ = t.get_id();
  }
  t.detach();
  vant_sim_socket_start(*this);
}

// Holds mu_ except while waiting or running a callback; every wake, spurious or not, re-checks the
// queue from the top.
void vant_sim_core::run()
{
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // The multimap keeps jobs in due-time order, and jobs due at the same moment keep the order in
    // which they were added.
    auto first = jobs_.begin();
    if (first->first > clock::now()) {
      // A copy: a release may erase the job while this thread waits.
      clock::time_point when = first->first;
      wake_.wait_until(lock, when);
      continue;
    }
    // Taken out of the queue before running, because run_job drops the lock and release may erase
    // jobs meanwhile.
    job j = std::move(first->second);
    jobs_.erase(first);
    run_job(j, lock);
  }
}

// Called with the lock held; the notify makes the thread recompute its earliest wait, since a new
// job may now be due first.
void vant_sim_core::add_job(clock::duration after, job j)
{
  jobs_.emplace(clock::now() + after, std::move(j));
  wake_.notify_one();
}

void vant_sim_core::run_job(job &j, std::unique_lock<std::mutex> &lock)
{
  if (j.kind == job::SERVICE_UP) {
    auto it = presence_.find(j.service_id);
    // A later presence change voids this job: scheduled at gen 3, then a second schedule makes gen
    // 5, so this job finds 3 != 5 and does nothing.
    if (it != presence_.end() && it->second.gen == j.gen)
      set_presence(j.service_id, true);
    return;
  }
  auto it = clients_.find(j.client);
  if (it == clients_.end())
    return;  // released meanwhile
  // Copied because the map entry may be erased while the lock is dropped.
  vant_sim_client c = it->second;
  // Tells release that a callback of this client is running, so release waits on delivered_ until
  // it has returned.
  delivering_ = c.id;
  if (j.kind == job::INDICATION) {
    lock.unlock();
    if (c.ind_cb)
      c.ind_cb(id_handle(c.id), j.msg_id, j.data.data(), unsigned(j.data.size()), c.ind_cb_data);
  } else {
    // The caller's buffer is filled while the lock is still held; j.data holds the message's
    // response size, and process already checked that resp_len is at least that.
    memcpy(j.resp, j.data.data(), j.data.size());
    if (j.resp_len > j.data.size())
      memset(static_cast<uint8_t *>(j.resp) + j.data.size(), 0, j.resp_len - j.data.size());
    lock.unlock();
    // Called without the lock, so the callback may send, decode or release through this core.
    j.resp_cb(id_handle(c.id), j.msg_id, j.resp, j.resp_len, j.resp_cb_data, QMI_NO_ERR);
  }
  lock.lock();
  delivering_ = 0;
  delivered_.notify_all();
}

// The pointer into clients_ stays valid only while the lock is held and the entry is not erased.
vant_sim_client *vant_sim_core::find_client(qmi_client_type handle)
{
  auto it = clients_.find(handle_id(handle));
  return it == clients_.end() ? nullptr : &it->second;
}

// Matches by service id rather than by object pointer.
const vant_sim_service *vant_sim_core::service_row(qmi_idl_service_object_type svc) const
{
  if (!svc)
    return nullptr;
  for (size_t i = 0; i < vant_sim_service_count; i++)
    if (vant_sim_services[i]->object()->service_id == svc->service_id)
      return vant_sim_services[i];
  return nullptr;
}

const vant_sim_service *vant_sim_core::service_by_name(json_object *name) const
{
  if (!name)
    return nullptr;
  unsigned long long id = 0;
  // A name may be a number, numeric text or a service name; "0x1F" can therefore match by id, and
  // the table order decides between rows.
  bool numeric = vant_sim_json_uint(name, UINT32_MAX, id);
  const char *text =
      json_object_is_type(name, json_type_string) ? json_object_get_string(name) : nullptr;
  for (size_t i = 0; i < vant_sim_service_count; i++) {
    qmi_idl_service_object_type o = vant_sim_services[i]->object();
    if ((numeric && o->service_id == id) || (text && strcmp(text, o->name) == 0))
      return vant_sim_services[i];
  }
  return nullptr;
}

bool vant_sim_core::service_present(uint32_t service_id)
{
  auto it = presence_.find(service_id);
  return it != presence_.end() && it->second.present;
}

void vant_sim_core::set_presence(uint32_t service_id, bool present)
{
  presence &p = presence_[service_id];
  // Bumped even when nothing changes, which voids any pending "comes up" job for the service.
  p.gen++;
  if (p.present == present)
    return;
  p.present = present;
  // Notifiers of the service see the change on their OS signal.
  for (auto &kv : clients_)
    if (kv.second.notify && kv.second.svc->service_id == service_id)
      kv.second.notify->sig_set = 1;
  changed_.notify_all();
}

// Takes the service down now and back up after after_ms; the job keeps the gen that the down
// produced, so any later change cancels it.
void vant_sim_core::schedule_presence(uint32_t service_id, unsigned after_ms)
{
  set_presence(service_id, false);
  job j;
  j.kind = job::SERVICE_UP;
  j.service_id = service_id;
  j.gen = presence_[service_id].gen;
  add_job(std::chrono::milliseconds(after_ms), std::move(j));
}

// Notifier clients carry notify, which makes send_sync and send_async refuse them and
// queue_indication skip them.
int vant_sim_core::notifier_init(qmi_idl_service_object_type svc, qmi_client_os_params *os,
                            qmi_client_type *handle)
{
  if (!svc || !os || !handle || !service_row(svc))
    return QMI_CLIENT_PARAM_ERR;
  std::lock_guard<std::mutex> lock(mu_);
  vant_sim_client c;
  c.id = next_id_++;
  c.svc = svc;
  c.notify = os;
  clients_[c.id] = c;
  *handle = id_handle(c.id);
  return QMI_NO_ERR;
}

int vant_sim_core::service_list(qmi_idl_service_object_type svc, qmi_service_info *list,
                           unsigned *entries, unsigned *services)
{
  // entries is capacity in and count filled out; a null list only reports the number of services.
  if (!svc || !services || (list && !entries) || !service_row(svc))
    return QMI_CLIENT_PARAM_ERR;
  std::lock_guard<std::mutex> lock(mu_);
  // One instance (0) per service.
  unsigned n = service_present(svc->service_id) ? 1 : 0;
  *services = n;
  if (list) {
    unsigned filled = std::min(*entries, n);
    for (unsigned i = 0; i < filled; i++)
      list[i] = qmi_service_info{svc->service_id, i, {0, 0}};
    *entries = filled;
  }
  // When the service is down, services is still written as 0 before the error is returned.
  return n ? QMI_NO_ERR : QMI_SERVICE_ERR;
}

// Instance must be 0 or ANY. A timeout of 0 waits without limit and a positive one waits that
// long; both wait on changed_, which releases mu_ meanwhile.
int vant_sim_core::client_init(qmi_idl_service_object_type svc, unsigned instance,
                          qmi_client_ind_cb ind_cb, void *ind_cb_data, long timeout_ms,
                          qmi_client_type *handle)
{
  if (!svc || !handle || !service_row(svc))
    return QMI_CLIENT_PARAM_ERR;
  std::unique_lock<std::mutex> lock(mu_);
  if (instance != 0 && instance != QMI_CLIENT_INSTANCE_ANY)
    return timeout_ms < 0 ? QMI_SERVICE_ERR : QMI_TIMEOUT_ERR;  // no such instance ever comes
  auto up = [&] { return service_present(svc->service_id); };
  if (timeout_ms < 0) {
    if (!up())
      return QMI_SERVICE_ERR;
  } else if (timeout_ms == 0) {
    changed_.wait(lock, up);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), up)) {
    return QMI_TIMEOUT_ERR;
  }
  vant_sim_client c;
  c.id = next_id_++;
  c.svc = svc;
  c.ind_cb = ind_cb;
  c.ind_cb_data = ind_cb_data;
  clients_[c.id] = c;
  *handle = id_handle(c.id);
  return QMI_NO_ERR;
}

int vant_sim_core::release(qmi_client_type handle)
{
  std::unique_lock<std::mutex> lock(mu_);
  uint32_t id = handle_id(handle);
  // Pending responses and indications of the client are dropped; SERVICE_UP jobs carry client 0,
  // which no client id takes, so they stay.
  if (!clients_.erase(id))
    return QMI_CLIENT_INVALID_CLNT;
  for (auto it = jobs_.begin(); it != jobs_.end();)
    it = it->second.client == id ? jobs_.erase(it) : std::next(it);
  // A callback of this client may be running; wait for it unless we are inside it.
  if (std::this_thread::get_id() != thread_id_)
    delivered_.wait(lock, [&] { return delivering_ != id; });
  return QMI_NO_ERR;
}

// Steps, in order: validate sizes, require presence, record the request, look up the delay, apply
// an injection, then run the handler; an injected or unhandled message is still recorded.
int vant_sim_core::process(vant_sim_client &c, unsigned msg_id, const void *req, unsigned req_len,
                      unsigned resp_len, std::vector<uint8_t> &resp, unsigned &delay_ms)
{
  const vant_qmi_msg_desc *desc = vant_qmi_find_msg(c.svc, msg_id);
  if (!desc || !desc->resp_size)
    return QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND;
  // A request record larger than the message's, or a response buffer smaller, cannot be right.
  if ((req_len && !req) || req_len > std::max<uint32_t>(desc->req_size, 1) ||
      resp_len < desc->resp_size)
    return QMI_CLIENT_PARAM_ERR;
  uint32_t sid = c.svc->service_id;
  if (!service_present(sid))
    return QMI_SERVICE_ERR;

  const uint8_t *bytes = static_cast<const uint8_t *>(req);
  // operator[] creates the entry, so a sent empty request reads back as length 0 in last_request,
  // while a message never sent reads back as -1.
  std::vector<uint8_t> &last = last_requests_[{sid, msg_id}];
  last.clear();
  if (req_len)
    last.assign(bytes, bytes + req_len);

  delay_ms = 0;
  auto d = delays_.find({sid, msg_id});
  // A per-message delay wins over the service-wide one; ALL_MSGS lies above every 16-bit message
  // id.
  if (d == delays_.end())
    d = delays_.find({sid, ALL_MSGS});
  if (d != delays_.end())
    delay_ms = d->second;

  resp.assign(desc->resp_size, 0);
  auto inj = injections_.find({sid, msg_id});
  if (inj != injections_.end()) {
    // Copied before the count drops; an injection with count 1 is used once and then erased.
    injection f = inj->second;
    if (--inj->second.count == 0)
      injections_.erase(inj);
    // A non-zero transport code is returned as the call's own error, and the response stays
    // zeroed.
    if (f.transport)
      return f.transport;
    auto *hdr = reinterpret_cast<qmi_response_type_v01 *>(resp.data());
    hdr->result = f.result;
    hdr->error = f.error;
    return QMI_NO_ERR;
  }

  const vant_sim_service *row = service_row(c.svc);
  vant_sim_handler_fn fn = nullptr;
  // When several rows share a message id, the last one wins.
  for (size_t i = 0; row && i < row->handler_count; i++)
    if (row->handlers[i].msg_id == msg_id)
      fn = row->handlers[i].fn;
  if (!fn) {
    // The transport call still succeeds; the failure shows only in the response header.
    vant_sim_fail(resp.data(), QMI_ERR_NOT_SUPPORTED_V01);
    return QMI_NO_ERR;
  }
  // Zero-extended to the full request size, at least one byte, so handlers may read the whole
  // record even after a short request.
  std::vector<uint8_t> record(std::max<uint32_t>(desc->req_size, 1), 0);
  if (req_len)
    memcpy(record.data(), req, req_len);
  vant_sim_ctx ctx{*this, st_, c};
  fn(ctx, record.data(), req_len, resp.data());
  return QMI_NO_ERR;
}

// process runs under the lock, but the delay is slept outside it so that other clients and the
// simulator thread proceed.
int vant_sim_core::send_sync(qmi_client_type handle, unsigned msg_id, const void *req,
                        unsigned req_len, void *resp, unsigned resp_len, unsigned timeout_ms)
{
  if (!resp)
    return QMI_CLIENT_PARAM_ERR;
  std::vector<uint8_t> answer;
  unsigned delay_ms = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    vant_sim_client *c = find_client(handle);
    if (!c || c->notify)
      return QMI_CLIENT_INVALID_CLNT;
    int rc = process(*c, msg_id, req, req_len, resp_len, answer, delay_ms);
    if (rc != QMI_NO_ERR)
      return rc;
  }
  if (delay_ms) {
    // The modem acted; only its answer is late.
    if (timeout_ms && delay_ms >= timeout_ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return QMI_TIMEOUT_ERR;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  }
  memcpy(resp, answer.data(), answer.size());
  // answer.size() equals the message's response size, which process checked is at most resp_len,
  // so the subtraction cannot underflow.
  memset(static_cast<uint8_t *>(resp) + answer.size(), 0, resp_len - answer.size());
  return QMI_NO_ERR;
}

// The job keeps the resp pointer and fills it when due, so the buffer must stay valid until the
// callback runs or the client is released.
int vant_sim_core::send_async(qmi_client_type handle, unsigned msg_id, const void *req,
                         unsigned req_len, void *resp, unsigned resp_len,
                         qmi_client_recv_msg_async_cb cb, void *cb_data, qmi_txn_handle *txn)
{
  if (!resp || !cb)
    return QMI_CLIENT_PARAM_ERR;
  std::lock_guard<std::mutex> lock(mu_);
  vant_sim_client *c = find_client(handle);
  if (!c || c->notify)
    return QMI_CLIENT_INVALID_CLNT;
  job j;
  unsigned delay_ms = 0;
  int rc = process(*c, msg_id, req, req_len, resp_len, j.data, delay_ms);
  if (rc != QMI_NO_ERR)
    return rc;
  j.kind = job::ASYNC_RESP;
  j.client = c->id;
  j.msg_id = msg_id;
  j.resp = resp;
  j.resp_len = resp_len;
  j.resp_cb = cb;
  j.resp_cb_data = cb_data;
  // Transaction ids are only a counter and are not tied to the job; the counter advances even when
  // txn is null.
  if (txn)
    *txn = reinterpret_cast<qmi_txn_handle>(uintptr_t(next_txn_));
  next_txn_++;
  add_job(std::chrono::milliseconds(delay_ms), std::move(j));
  return QMI_NO_ERR;
}

// Checks the header written by vant_sim_encode; for example, response size 12 with src_len 20 and
// a header length of 12 is accepted.
int vant_sim_core::decode(qmi_client_type handle, qmi_idl_type_of_message_type type, unsigned msg_id,
                     const void *src, unsigned src_len, void *dst, unsigned dst_len)
{
  qmi_idl_service_object_type svc;
  {
    std::lock_guard<std::mutex> lock(mu_);
    vant_sim_client *c = find_client(handle);
    if (!c)
      return QMI_CLIENT_INVALID_CLNT;
    svc = c->svc;
  }
  const vant_qmi_msg_desc *desc = vant_qmi_find_msg(svc, msg_id);
  uint32_t size = 0;
  if (desc)
    size = type == QMI_IDL_INDICATION ? desc->ind_size
           : type == QMI_IDL_RESPONSE ? desc->resp_size
           : type == QMI_IDL_REQUEST  ? desc->req_size
                                      : 0;
  // An unknown kind, or a message lacking that kind, gives size 0 and reads as not found.
  if (!size)
    return QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND;
  if (!src || !dst || src_len < 8 || dst_len < size)
    return QMI_CLIENT_PARAM_ERR;
  uint16_t id, kind;
  uint32_t len;
  const uint8_t *p = static_cast<const uint8_t *>(src);
  memcpy(&id, p, 2);
  memcpy(&kind, p + 2, 2);
  memcpy(&len, p + 4, 4);
  // src_len >= 8 was checked above, so src_len - 8 cannot underflow; the length must match the
  // buffer exactly.
  if (id != msg_id || kind != type || len > size || len != src_len - 8)
    return QMI_CLIENT_PARAM_ERR;
  memset(dst, 0, dst_len);
  memcpy(dst, p + 8, len);
  return QMI_NO_ERR;
}

// A timeout of 0 waits without limit; timed_out is set only if the signal is still down on return.
void vant_sim_core::signal_wait(qmi_client_os_params *os, unsigned timeout_ms)
{
  std::unique_lock<std::mutex> lock(mu_);
  auto raised = [os] { return os->sig_set != 0; };
  if (timeout_ms == 0)
    changed_.wait(lock, raised);
  else
    changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), raised);
  os->timed_out = os->sig_set ? 0 : 1;
}

void vant_sim_core::signal_clear(qmi_client_os_params *os)
{
  std::lock_guard<std::mutex> lock(mu_);
  os->sig_set = 0;
  os->timed_out = 0;
}

void vant_sim_core::signal_set(qmi_client_os_params *os)
{
  std::lock_guard<std::mutex> lock(mu_);
  os->sig_set = 1;
  changed_.notify_all();
}

int vant_sim_core::signal_timed_out(qmi_client_os_params *os)
{
  std::lock_guard<std::mutex> lock(mu_);
  return int(os->timed_out);
}

// Lock held. A mask of 0 reaches every client of the service; otherwise a client needs at least
// one of the mask's bits in reports. Each client's job gets its own copy of the encoded bytes.
unsigned vant_sim_core::queue_indication(qmi_idl_service_object_type svc, unsigned msg_id,
                                    const void *record, size_t len, unsigned delay_ms)
{
  const vant_sim_service *row = service_row(svc);
  uint32_t mask = row && row->ind_report_mask ? row->ind_report_mask(msg_id) : 0;
  std::vector<uint8_t> encoded = vant_sim_encode(msg_id, QMI_IDL_INDICATION, record, len);
  unsigned n = 0;
  for (auto &kv : clients_) {
    const vant_sim_client &c = kv.second;
    if (c.notify || c.svc->service_id != svc->service_id || (mask && !(c.reports & mask)))
      continue;
    job j;
    j.kind = job::INDICATION;
    j.client = c.id;
    j.msg_id = msg_id;
    j.data = encoded;
    add_job(std::chrono::milliseconds(delay_ms), std::move(j));
    n++;
  }
  return n;
}

int vant_sim_core::last_request(const std::string &service, unsigned msg_id, void *buf, size_t size)
{
  // Wrapped as JSON so that lookup by name or number works as it does on the control side; built
  // before taking the lock.
  json_ptr name(json_object_new_string(service.c_str()));
  std::lock_guard<std::mutex> lock(mu_);
  const vant_sim_service *row = service_by_name(name.get());
  if (!row)
    return -1;
  auto it = last_requests_.find({row->object()->service_id, msg_id});
  if (it == last_requests_.end())
    return -1;
  const std::vector<uint8_t> &r = it->second;
  if (buf && size) {
    // The whole buffer is zeroed first, so bytes past the recorded request read as zero; the
    // return value is the full recorded size even when the copy is cut.
    memset(buf, 0, size);
    if (!r.empty())
      memcpy(buf, r.data(), std::min(size, r.size()));
  }
  return int(r.size());
}

// mu_ is not recursive, so fn must not call core methods that take the lock; queue_indication is
// the one that expects it held.
void vant_sim_core::with_lock(const std::function<void(vant_modem_state &)> &fn)
{
  std::lock_guard<std::mutex> lock(mu_);
  fn(st_);
}
