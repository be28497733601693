// Inside of the simulated modem: clients, services, the job queue of its thread, failure
// injection and the table of simulated services. Not for the adapters; they use qmi_client.h.
//
// Adding a service: write its records and service object (like vant_m2m_v01.h/.cpp), a file
// modem_sim_<name>.cpp with its message handlers and a vant_sim_service row, and list the row in
// modem_sim_services.cpp.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json-c/json.h>

#include "modem_sim_state.h"
#include "qmi_client.h"

struct vant_sim_client {
  uint32_t id = 0;
  qmi_idl_service_object_type svc = nullptr;
  qmi_client_ind_cb ind_cb = nullptr;
  void *ind_cb_data = nullptr;
  qmi_client_os_params *notify = nullptr;  // set for notifier clients only
  uint32_t reports = 0;                    // report switches, bits of the service's choosing
};

class vant_sim_core;

// What a message handler works on; handlers run under the simulator's lock and must not block.
struct vant_sim_ctx {
  vant_sim_core &core;
  vant_modem_state &st;
  vant_sim_client &client;
};

// req: the request as sent, zero-extended to the message's request size (at least one byte).
// resp: the zeroed response record of the message's size; a handler that leaves its header alone
// answers success.
using vant_sim_handler_fn = void (*)(vant_sim_ctx &ctx, const void *req, uint32_t req_len, void *resp);

struct vant_sim_handler_row {
  uint16_t msg_id;
  vant_sim_handler_fn fn;
};

struct vant_sim_service {
  qmi_idl_service_object_type (*object)();
  const vant_sim_handler_row *handlers;
  size_t handler_count;
  // Report switches (vant_sim_client::reports) a client needs to get this indication; 0: every client.
  uint32_t (*ind_report_mask)(unsigned msg_id);
  // Builds a named indication of the control socket ("msg"). False with err when the request is
  // wrong or the service has no such indication.
  bool (*build_indication)(json_object *req, const vant_modem_state &st, uint16_t &msg_id,
                           std::vector<uint8_t> &record, std::string &err);
  // Called under the lock after the control socket set a state key, with the state before and
  // after; lets the service report a change as the modem would.
  void (*on_state_set)(vant_sim_core &core, const std::string &key, const vant_modem_state &old,
                       const vant_modem_state &now);
};

// Control commands a service serves itself (listed in modem_sim_services.cpp), called under the
// lock before the core's own; handled false leaves the request to the next one and the core.
using vant_sim_control_fn = bool (*)(vant_sim_core &core, vant_modem_state &st,
                                     const std::string &cmd, json_object *req, json_object *reply,
                                     bool &handled, std::string &err);

extern const vant_sim_service *const vant_sim_services[];
extern const size_t vant_sim_service_count;
extern const vant_sim_control_fn vant_sim_controls[];
extern const size_t vant_sim_control_count;

// Marks a response record failed with that error.
void vant_sim_fail(void *resp, uint32_t error);

// Text into a fixed char field, cut to leave room for the NUL.
template <size_t N>
void vant_sim_put_text(char (&field)[N], const std::string &text)
{
  size_t n = std::min(text.size(), N - 1);
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Text into a length-prefixed field; such fields carry no terminator.
template <typename T, size_t N>
void vant_sim_put_counted(uint32_t &len, T (&field)[N], const std::string &text)
{
  len = uint32_t(std::min(text.size(), N));
  memcpy(field, text.data(), len);
}

// Text of a length-prefixed request field, up to a NUL inside it. An empty or overlong field
// fails resp and gives false.
template <size_t N>
bool vant_sim_take_counted(void *resp, uint32_t len, const uint8_t (&field)[N], std::string &out)
{
  if (len == 0) {
    vant_sim_fail(resp, QMI_ERR_MISSING_ARG_V01);
    return false;
  }
  if (len > N) {
    vant_sim_fail(resp, QMI_ERR_ARG_TOO_LONG_V01);
    return false;
  }
  const char *text = reinterpret_cast<const char *>(field);
  out.assign(text, strnlen(text, len));
  return true;
}

class vant_sim_core {
public:
  static vant_sim_core &instance();

  // QMI client calls (they take the lock).
  int notifier_init(qmi_idl_service_object_type svc, qmi_client_os_params *os,
                    qmi_client_type *handle);
  int service_list(qmi_idl_service_object_type svc, qmi_service_info *list, unsigned *entries,
                   unsigned *services);
  // timeout_ms < 0: the service must be up now.
  int client_init(qmi_idl_service_object_type svc, unsigned instance, qmi_client_ind_cb ind_cb,
                  void *ind_cb_data, long timeout_ms, qmi_client_type *handle);
  int release(qmi_client_type handle);
  int send_sync(qmi_client_type handle, unsigned msg_id, const void *req, unsigned req_len,
                void *resp, unsigned resp_len, unsigned timeout_ms);
  int send_async(qmi_client_type handle, unsigned msg_id, const void *req, unsigned req_len,
                 void *resp, unsigned resp_len, qmi_client_recv_msg_async_cb cb, void *cb_data,
                 qmi_txn_handle *txn);
  int decode(qmi_client_type handle, qmi_idl_type_of_message_type type, unsigned msg_id,
             const void *src, unsigned src_len, void *dst, unsigned dst_len);
  void signal_wait(qmi_client_os_params *os, unsigned timeout_ms);
  void signal_clear(qmi_client_os_params *os);
  void signal_set(qmi_client_os_params *os);
  int signal_timed_out(qmi_client_os_params *os);

  // Control side (they take the lock).
  int load_scenario(const char *path);
  std::string control(const std::string &line);
  int last_request(const std::string &service, unsigned msg_id, void *buf, size_t size);

  // For handlers and control code, with the lock held: queue an indication record for every
  // client of the service that has its report switched on; returns how many.
  unsigned queue_indication(qmi_idl_service_object_type svc, unsigned msg_id, const void *record,
                            size_t len, unsigned delay_ms);

  // Runs fn with the lock held, for a service's own threads; fn may queue indications.
  void with_lock(const std::function<void(vant_modem_state &)> &fn);

private:
  using clock = std::chrono::steady_clock;
  struct job {
    enum kind_t { INDICATION, ASYNC_RESP, SERVICE_UP } kind = INDICATION;
    uint32_t client = 0;
    uint32_t service_id = 0;
    uint64_t gen = 0;
    unsigned msg_id = 0;
    std::vector<uint8_t> data;
    void *resp = nullptr;
    unsigned resp_len = 0;
    qmi_client_recv_msg_async_cb resp_cb = nullptr;
    void *resp_cb_data = nullptr;
  };
  struct presence {
    bool present = true;
    uint64_t gen = 0;  // bumped on every change so that an older "comes up" job is void
  };
  struct injection {
    int transport = 0;
    uint32_t result = 0;
    uint32_t error = 0;
    unsigned count = 0;
  };
  using msg_key = std::pair<uint32_t, unsigned>;  // service id, message id (ALL_MSGS: every one)
  static constexpr unsigned ALL_MSGS = 0x10000;

  vant_sim_core();
  void run();
  void run_job(job &j, std::unique_lock<std::mutex> &lock);
  void add_job(clock::duration after, job j);
  vant_sim_client *find_client(qmi_client_type handle);
  const vant_sim_service *service_row(qmi_idl_service_object_type svc) const;
  const vant_sim_service *service_by_name(json_object *name) const;
  bool service_present(uint32_t service_id);
  void set_presence(uint32_t service_id, bool present);
  void schedule_presence(uint32_t service_id, unsigned after_ms);
  int process(vant_sim_client &c, unsigned msg_id, const void *req, unsigned req_len, unsigned resp_len,
              std::vector<uint8_t> &resp, unsigned &delay_ms);
  void apply_scenario(json_object *root, const char *path, vant_modem_state &st,
                      std::map<uint32_t, unsigned> &late);

  // Control commands, lock held; each fills reply (an object) or returns false with err.
  bool cmd_get(json_object *req, json_object *reply, std::string &err);
  bool cmd_set(json_object *req, json_object *reply, std::string &err);
  bool cmd_nv(const std::string &cmd, json_object *req, json_object *reply, std::string &err);
  bool cmd_indicate(json_object *req, json_object *reply, std::string &err);
  bool cmd_service(json_object *req, json_object *reply, std::string &err);
  bool cmd_fail(json_object *req, json_object *reply, std::string &err);
  bool cmd_delay(json_object *req, json_object *reply, std::string &err);
  bool cmd_last_request(json_object *req, json_object *reply, std::string &err);
  void cmd_reset();

  std::mutex mu_;
  std::condition_variable wake_;     // the simulator thread: new job
  std::condition_variable changed_;  // services came or went, OS signals raised
  std::condition_variable delivered_;  // a callback returned
  std::thread::id thread_id_;
  uint32_t delivering_ = 0;  // client whose callback runs now

  vant_modem_state st_;
  vant_modem_state initial_;
  std::map<uint32_t, vant_sim_client> clients_;
  uint32_t next_id_ = 1;
  uint32_t next_txn_ = 1;
  std::multimap<clock::time_point, job> jobs_;
  std::map<uint32_t, presence> presence_;
  std::map<uint32_t, unsigned> initial_late_;  // service id -> ms after start (scenario)
  std::map<msg_key, injection> injections_;
  std::map<msg_key, unsigned> delays_;
  std::map<msg_key, std::vector<uint8_t>> last_requests_;

};

// Starts the control socket's thread (modem_sim_socket.cpp); logs and carries on without it when
// the name is taken.
void vant_sim_socket_start(vant_sim_core &core);

// Encoded form of a message as the client library hands it over: an 8-byte header {u16 message
// id, u16 kind, u32 record length} and the record.
std::vector<uint8_t> vant_sim_encode(unsigned msg_id, qmi_idl_type_of_message_type kind,
                                     const void *record, size_t len);

// JSON helpers shared by the simulator's files. vant_sim_json_parse: one JSON object and nothing
// after it but white space; NULL with err otherwise. vant_sim_json_uint: a number or a number text
// ("0x1F") from 0 to max.
json_object *vant_sim_json_parse(const std::string &text, std::string &err);
// Adds "len" and "hex" (upper-case) of the bytes to a reply.
void vant_sim_json_add_bytes(json_object *reply, const std::vector<uint8_t> &data);
bool vant_sim_json_uint(json_object *v, unsigned long long max, unsigned long long &out);
