// The simulated positioning engine (service "loc"). Each request is answered by its indication,
// carried in the response record after the header; while a session runs, an engine thread sends
// NMEA sentences and a position report every interval.
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "modem_sim_core.h"
#include "vant_loc_v02.h"

namespace {

qmi_idl_service_object_type loc_object()
{
  return vant_loc_get_service_object_v02();
}

template <typename T>
T *answer(void *resp)
{
  // The loc indication that answers a request is written just after the response header. Handlers
  // cast this offset to the indication type they fill.
  return reinterpret_cast<T *>(static_cast<uint8_t *>(resp) + sizeof(vant_loc_resp_hdr));
}

void set_status(void *resp, uint32_t status)
{
  // Writes a status into the answer area. Handlers return through it when they refuse a request,
  // leaving the state untouched.
  answer<vant_loc_status_ind>(resp)->status = status;
}

template <size_t N>
std::string field_text(const char (&field)[N])
{
  // strnlen bounds the length to N, so a field with no terminator becomes N characters.
  return std::string(field, strnlen(field, N));
}

// ---- The engine thread ------------------------------------------------------------------------

struct engine {
  // mu guards gen and running. cv wakes the engine thread when a session starts or stops.
  std::mutex mu;
  std::condition_variable cv;
  uint64_t gen = 0;  // bumped by every start and stop
  // Set the first time a session changes, when the thread is launched. The thread loops forever,
  // so at most one engine thread runs.
  bool running = false;
};

engine &eng()
{
  static engine *e = new engine();  // its thread outlives static destruction
  return *e;
}

std::string with_checksum(const std::string &body)
{
  unsigned sum = 0;
  // The NMEA checksum is the XOR of every character after the leading '$'. For example, the body
  // "$A" gives a sum of 0x41 and the tail "*41\r\n".
  for (char c : body.substr(1))
    sum ^= uint8_t(c);
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return body + tail;
}

// ddmm.mmmm or dddmm.mmmm with its hemisphere letter.
std::string coordinate(double deg, bool lat)
{
  char hemi = lat ? (deg < 0 ? 'S' : 'N') : (deg < 0 ? 'W' : 'E');
  // Degrees are split into whole degrees and decimal minutes. For example, lat -33.5 gives 33 and
  // 30.0, printed "3330.0000,S", and lon 151.25 gives "15115.0000,E".
  double a = std::fabs(deg);
  int whole = int(a);
  double minutes = (a - whole) * 60.0;
  char buf[32];
  snprintf(buf, sizeof buf, lat ? "%02d%07.4f,%c" : "%03d%07.4f,%c", whole, minutes, hemi);
  return buf;
}

std::vector<std::string> fix_sentences(const vant_sim_loc_fix &f)
{
  // The time comes from the host clock in UTC. tm_mon counts from zero, hence the +1, and the year
  // is cut to two digits.
  time_t now = time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  char hms[48], dmy[48], alt[48];
  snprintf(hms, sizeof hms, "%02d%02d%02d.00", t.tm_hour, t.tm_min, t.tm_sec);
  snprintf(dmy, sizeof dmy, "%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
  snprintf(alt, sizeof alt, "%.1f", f.alt);
  std::string pos = coordinate(f.lat, true) + "," + coordinate(f.lon, false);
  // GGA comes first, then RMC; both use the same time and position and are closed by
  // with_checksum.
  return {with_checksum(std::string("$GPGGA,") + hms + "," + pos + ",1,08,0.9," + alt +
                        ",M,0.0,M,,"),
          with_checksum(std::string("$GPRMC,") + hms + ",A," + pos + ",0.0,0.0," + dmy + ",,,A")};
}

void send_nmea(vant_sim_core &core, const std::string &text)
{
  vant_loc_nmea_ind ind{};
  vant_sim_put_text(ind.nmea, text);
  core.queue_indication(loc_object(), VANT_LOC_EVENT_NMEA_IND_V02, &ind, sizeof ind, 0);
}

vant_loc_position_report_ind position_of(const vant_sim_loc_state &st)
{
  vant_loc_position_report_ind r{};
  r.sessionId = 5;
  // Without a fix the report carries no valid position fields.
  if (st.has_fix) {
    r.latitude_valid = r.longitude_valid = r.altitudeWrtEllipsoid_valid = 1;
    r.latitude = st.fix.lat;
    r.longitude = st.fix.lon;
    r.altitudeWrtEllipsoid = float(st.fix.alt);
  }
  return r;
}

// One interval of a running session, lock held.
void tick(vant_sim_core &core, const vant_sim_loc_state &st)
{
  // Sentences set through loc_nmea take precedence over ones built from loc_fix. With neither, an
  // interval sends nothing, not even a position report.
  std::vector<std::string> sentences = st.nmea;
  if (sentences.empty() && st.has_fix)
    sentences = fix_sentences(st.fix);
  if (sentences.empty())
    return;
  for (const std::string &s : sentences)
    send_nmea(core, s);
  vant_loc_position_report_ind r = position_of(st);
  core.queue_indication(loc_object(), VANT_LOC_EVENT_POSITION_REPORT_IND_V02, &r, sizeof r, 0);
}

void engine_thread(vant_sim_core *core)
{
  // Takes e.mu and the core's lock one at a time and never holds e.mu while waiting for the core's
  // lock. session_changed takes e.mu with the core's lock held, so keeping this order stops the
  // two from deadlocking.
  engine &e = eng();
  for (;;) {
    uint64_t gen;
    {
      std::lock_guard<std::mutex> l(e.mu);
      // gen is read before the state. A start or stop that lands between the two reads then makes
      // changed() true at once, and the loop reads the state again.
      gen = e.gen;
    }
    bool on = false;
    uint32_t interval = 0;
    core->with_lock([&](vant_modem_state &st) {
      on = st.loc.session != 0;
      interval = st.loc.interval_ms;
    });
    std::unique_lock<std::mutex> l(e.mu);
    auto changed = [&] { return e.gen != gen; };
    if (!on) {
      // A reset may end the session without a stop; look again now and then.
      e.cv.wait_for(l, std::chrono::seconds(1), changed);
      continue;
    }
    // Each wait lasts at least 100 ms, so a requested 20 and an unset 0 both wait 100 ms. A start
    // or stop during the wait restarts the loop with the new settings instead of ticking.
    if (e.cv.wait_for(l, std::chrono::milliseconds(std::max<uint32_t>(interval, 100)), changed))
      continue;
    l.unlock();
    core->with_lock([&](vant_modem_state &st) {
      // The session is checked again under the core's lock, because it may have stopped after the
      // wait ended.
      if (st.loc.session)
        tick(*core, st.loc);
    });
  }
}

// Called with the simulator's lock held.
void session_changed(vant_sim_core &core)
{
  engine &e = eng();
  std::lock_guard<std::mutex> l(e.mu);
  // Bumping gen ends the engine thread's wait and makes it re-read the session, even when the
  // thread is already running.
  e.gen++;
  if (!e.running) {
    e.running = true;
    std::thread(engine_thread, &core).detach();
  }
  e.cv.notify_all();
}

// ---- Message handlers --------------------------------------------------------------------------

void reg_events(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const vant_loc_reg_events_req *>(req);
  // The whole mask is replaced with the low 32 bits of eventRegMask. loc_report_mask names the bit
  // for each indication.
  ctx.client.reports = uint32_t(r->eventRegMask);
}

void start(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const vant_loc_start_req *>(req);
  ctx.st.loc.session = 1;
  // Without minInterval the session ticks every 1000 ms. A start while a session runs just takes
  // on the new interval.
  ctx.st.loc.interval_ms = r->minInterval_valid ? r->minInterval : 1000;
  session_changed(ctx.core);
}

void stop(vant_sim_ctx &ctx, const void *, uint32_t, void *)
{
  ctx.st.loc.session = 0;
  session_changed(ctx.core);
}

void set_lock(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_set_engine_lock_req *>(req);
  // Lock types outside 1 to 4 are refused through the status, and the stored lock stays.
  if (r->lockType < 1 || r->lockType > 4)
    return set_status(resp, VANT_LOC_INVALID_PARAMETER);
  ctx.st.loc.lock = r->lockType;
}

void get_lock(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *a = answer<vant_loc_get_engine_lock_ind>(resp);
  a->lockType_valid = 1;
  a->lockType = ctx.st.loc.lock;
}

void set_server(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_set_server_req *>(req);
  // Only a UMTS SLP server that comes with a URL is accepted. get_server reads the stored URL
  // back.
  if (r->serverType != VANT_LOC_SERVER_TYPE_UMTS_SLP || !r->urlAddr_valid)
    return set_status(resp, VANT_LOC_INVALID_PARAMETER);
  ctx.st.loc.server = field_text(r->urlAddr);
}

void get_server(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_get_server_req *>(req);
  auto *a = answer<vant_loc_get_server_ind>(resp);
  if (r->serverType != VANT_LOC_SERVER_TYPE_UMTS_SLP)
    return set_status(resp, VANT_LOC_INVALID_PARAMETER);
  a->serverType = r->serverType;
  // When no server is stored, the answer leaves urlAddr_valid unset.
  if (!ctx.st.loc.server.empty()) {
    a->urlAddr_valid = 1;
    vant_sim_put_text(a->urlAddr, ctx.st.loc.server);
  }
}

void set_mode(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_set_operation_mode_req *>(req);
  // Operation modes outside 1 to 6 are refused, and the stored mode stays.
  if (r->operationMode < 1 || r->operationMode > 6)
    return set_status(resp, VANT_LOC_INVALID_PARAMETER);
  ctx.st.loc.mode = r->operationMode;
}

void set_protocol(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_set_protocol_config_req *>(req);
  auto *a = answer<vant_loc_set_protocol_config_ind>(resp);
  // Both parameters are checked before either is stored, so one bad value changes nothing. For
  // example, suplSecurity 2 with suplVersion 3 sets only the security bit in the failed mask and
  // keeps both old values.
  uint64_t failed = 0;
  if (r->suplSecurity_valid && r->suplSecurity > 1)
    failed |= VANT_LOC_PROTOCOL_SUPL_SECURITY;
  if (r->suplVersion_valid && (r->suplVersion < 1 || r->suplVersion > 4))
    failed |= VANT_LOC_PROTOCOL_SUPL_VERSION;
  if (failed) {
    a->status = VANT_LOC_INVALID_PARAMETER;
    a->failedProtocolConfigParamMask_valid = 1;
    a->failedProtocolConfigParamMask = failed;
    return;
  }
  if (r->suplSecurity_valid)
    ctx.st.loc.supl_security = r->suplSecurity;
  if (r->suplVersion_valid)
    ctx.st.loc.supl_version = r->suplVersion;
}

void get_protocol(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_get_protocol_config_req *>(req);
  auto *a = answer<vant_loc_get_protocol_config_ind>(resp);
  // Only the parameters named in the request mask are answered; a zero mask answers none.
  if (r->getProtocolConfigParamMask & VANT_LOC_PROTOCOL_SUPL_SECURITY) {
    a->suplSecurity_valid = 1;
    a->suplSecurity = ctx.st.loc.supl_security;
  }
  if (r->getProtocolConfigParamMask & VANT_LOC_PROTOCOL_SUPL_VERSION) {
    a->suplVersion_valid = 1;
    a->suplVersion = ctx.st.loc.supl_version;
  }
}

void inject_cert(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_loc_inject_supl_cert_req *>(req);
  // Only the id is kept, not the certificate data. The set holds one entry per id, so injecting an
  // id twice keeps one.
  if (r->suplCertData_len < 1 || r->suplCertData_len > VANT_LOC_SUPL_CERT_MAX)
    return set_status(resp, VANT_LOC_INVALID_PARAMETER);
  ctx.st.loc.certs.insert(r->suplCertId);
}

void delete_cert(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const vant_loc_delete_supl_cert_req *>(req);
  // A request without an id drops every stored certificate.
  if (r->suplCertId_valid)
    ctx.st.loc.certs.erase(r->suplCertId);
  else
    ctx.st.loc.certs.clear();
}

// Aiding-data deletions and the master-client registration are accepted as they come; the
// control socket's last_request shows what was asked.
void accept(vant_sim_ctx &, const void *, uint32_t, void *) {}

const vant_sim_handler_row loc_handlers[] = {
    {VANT_LOC_REG_EVENTS_V02, reg_events},
    {VANT_LOC_START_V02, start},
    {VANT_LOC_STOP_V02, stop},
    {VANT_LOC_SET_ENGINE_LOCK_V02, set_lock},
    {VANT_LOC_GET_ENGINE_LOCK_V02, get_lock},
    {VANT_LOC_SET_SERVER_V02, set_server},
    {VANT_LOC_GET_SERVER_V02, get_server},
    {VANT_LOC_DELETE_ASSIST_DATA_V02, accept},
    {VANT_LOC_SET_OPERATION_MODE_V02, set_mode},
    {VANT_LOC_SET_PROTOCOL_CONFIG_V02, set_protocol},
    {VANT_LOC_GET_PROTOCOL_CONFIG_V02, get_protocol},
    {VANT_LOC_INJECT_SUPL_CERT_V02, inject_cert},
    {VANT_LOC_DELETE_SUPL_CERT_V02, delete_cert},
    {VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02, accept},
    {VANT_LOC_REG_MASTER_CLIENT_V02, accept},
};

uint32_t loc_report_mask(unsigned msg_id)
{
  // Maps each indication to the event bit a client registers with reg_events; any other id gets 0.
  return msg_id == VANT_LOC_EVENT_NMEA_IND_V02              ? uint32_t(VANT_LOC_EVENT_MASK_NMEA)
         : msg_id == VANT_LOC_EVENT_POSITION_REPORT_IND_V02 ? uint32_t(VANT_LOC_EVENT_MASK_POSITION_REPORT)
                                                            : 0;
}

// {"msg":"nmea","text":".."}: one sentence, CR LF added when missing; {"msg":"position"}.
bool loc_build_indication(json_object *req, const vant_modem_state &st, uint16_t &msg_id,
                          std::vector<uint8_t> &record, std::string &err)
{
  json_object *msg = nullptr;
  json_object_object_get_ex(req, "msg", &msg);
  // A missing "msg" reads as an empty name and falls through to the unknown-indication error.
  const char *name = msg ? json_object_get_string(msg) : "";
  if (strcmp(name, "nmea") == 0) {
    json_object *t = nullptr;
    if (!json_object_object_get_ex(req, "text", &t) || !json_object_is_type(t, json_type_string)) {
      err = "nmea needs a text";
      return false;
    }
    // The string is built with its explicit length, so an embedded NUL is kept and caught by the
    // check below.
    std::string text(json_object_get_string(t), size_t(json_object_get_string_len(t)));
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
      text += "\r\n";
    // The size limit is checked after CR LF is added, so the limit includes the line end.
    if (text.empty() || text.size() > VANT_LOC_NMEA_STRING_MAX || text.find('\0') != text.npos) {
      err = "nmea text must hold 1 to 200 characters with its line end";
      return false;
    }
    vant_loc_nmea_ind ind{};
    vant_sim_put_text(ind.nmea, text);
    msg_id = VANT_LOC_EVENT_NMEA_IND_V02;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&ind);
    record.assign(p, p + sizeof ind);
    return true;
  }
  if (strcmp(name, "position") == 0) {
    // Uses the current fix, so when there is none the report has no valid position fields.
    vant_loc_position_report_ind r = position_of(st.loc);
    msg_id = VANT_LOC_EVENT_POSITION_REPORT_IND_V02;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&r);
    record.assign(p, p + sizeof r);
    return true;
  }
  err = "unknown loc indication";
  return false;
}

}  // namespace

extern const vant_sim_service vant_sim_loc_service = {
    loc_object,      loc_handlers,         sizeof loc_handlers / sizeof loc_handlers[0],
    loc_report_mask, loc_build_indication, nullptr,
};
