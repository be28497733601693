/*
 * Relays between the daemon and the modem's positioning engine through one shared location client
 * handle, which is opened lazily by whichever call first needs it. Most requests go through
 * exchange, which sends a message and blocks until the answer arrives through resp_cb or the wait
 * runs out. Start and stop instead fire their request without waiting. Engine events arrive in
 * event_cb on the library's thread and are passed to the NMEA function table installed by
 * vant_gnss_pal_set_nmea_ops. That table and the master key must be set before vant_gnss_pal_init
 * for init to register with the intended key.
 */
#include "vant_gnss_pal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "loc_api.h"
#include "vant_log.h"

namespace {

// One session id shared by location_start and stopFix, so the stop addresses the session the start
// opened.
constexpr uint8_t kFixId = 5;
// Waits in milliseconds: the short one for mode, deletion, certificate and registration requests,
// the long one for lock, server and protocol settings.
constexpr uint32_t kShortWait = 1000;
constexpr uint32_t kLongWait = 5000;

// Shared between the caller's thread and the library's callback thread, hence atomic; null means
// no open client.
std::atomic<locClientHandleType> g_client{nullptr};
std::atomic<uint8_t> g_disabled{0};
std::atomic<const vant_gnss_pal_nmea_ops *> g_nmea_ops{nullptr};
std::atomic<uint32_t> g_master_key{VANT_GNSS_MASTER_CLIENT_KEY_DEFAULT};
// Handed to locClientOpen as the client cookie; the callbacks here ignore it.
uint32_t g_cookie = 1;

// Runs on the location library's thread. Engine-state events are dropped silently, and any other
// unknown event is only logged.
void event_cb(locClientHandleType, uint32_t id, const void *payload, void *)
{
  // Loaded once per event, so a table swapped mid-event is not seen half-way.
  const vant_gnss_pal_nmea_ops *ops = g_nmea_ops.load();
  if (id == VANT_LOC_EVENT_NMEA_IND_V02) {
    // Room for the terminator: a 200-character sentence is cut to 199.
    char buf[VANT_LOC_NMEA_STRING_MAX] = {};
    // A null payload still yields the zero-filled empty string, which is passed to save and write.
    if (payload) {
      const char *text = static_cast<const vant_loc_nmea_ind *>(payload)->nmea;
      // Copies at most size - 1 bytes into the zeroed buffer, so the result is always terminated
      // even when the engine's text is not.
      memcpy(buf, text, strnlen(text, sizeof buf - 1));
    }
    if (ops && ops->save)
      ops->save(buf);
    if (ops && ops->write)
      ops->write(buf);
  } else if (id == VANT_LOC_EVENT_POSITION_REPORT_IND_V02) {
    // The position report's contents are not read; only the clean hook is called.
    VANT_LOG(VANT_LOG_DEBUG, "get    gps report. %d.%d,%d\r\n", 0, 0, 0);
    if (ops && ops->clean)
      ops->clean();
  } else if (id != VANT_LOC_EVENT_ENGINE_STATE_IND_V02) {
    VANT_LOG(VANT_LOG_ERR, "Unsupported eventID %d,%d,%d\r\n", int(id), 0, 0);
  }
}

// Hands every answer to the synchronous-request layer, which is what lets a waiting
// loc_sync_send_req in exchange see its indication.
void resp_cb(locClientHandleType, uint32_t id, const void *payload, uint32_t size, void *)
{
  loc_sync_process_ind(g_client.load(), id, payload, size);
}

void error_cb(locClientHandleType, uint32_t, void *) {}

const locClientCallbacksType k_callbacks = {sizeof(locClientCallbacksType), event_cb, resp_cb,
                                            error_cb};

// The client, opened now when there is none; logged failure otherwise.
locClientHandleType client()
{
  // Opens the client on first use, so callers after a close or a failed init can recover without
  // an explicit open.
  if (!g_client.load())
    vant_gnss_pal_GnssClientOpen();
  locClientHandleType h = g_client.load();
  if (!h)
    VANT_LOG(VANT_LOG_ERR, "client open, fail!,%d,%d,%d\r\n", 0, 0, 0);
  return h;
}

// One request and its answer: 0 when both the call and the answer's status say success.
template <typename Ind>
int exchange(uint32_t id, const void *req, uint32_t wait_ms, Ind &ind, const char *name)
{
  // No client means no request is sent and the result is -1.
  locClientHandleType h = client();
  if (!h)
    return -1;
  // The answer is zeroed first so fields the engine leaves unset read as 0 and invalid.
  memset(&ind, 0, sizeof ind);
  // The request id doubles as the expected indication id.
  int rc = loc_sync_send_req(h, id, req, wait_ms, id, &ind);
  if (rc != 0 || ind.status != 0) {
    VANT_LOG(VANT_LOG_ERR, "%s failed: %d,%d\n", name, rc, int(ind.status));
    // Only an unsupported-message result becomes -2, which deleteAidingData uses to pick its
    // fallback; all other failures are -1.
    return rc == VANT_LOC_UNSUPPORTED ? -2 : -1;
  }
  return 0;
}

int simple(uint32_t id, const void *req, uint32_t wait_ms, const char *name)
{
  vant_loc_status_ind ind;
  // Folds -2 into -1 for callers that have no fallback.
  return exchange(id, req, wait_ms, ind, name) == 0 ? 0 : -1;
}

// A protocol setting: refused also when the engine marks that parameter failed.
int set_protocol(const vant_loc_set_protocol_config_req &req, uint64_t param, const char *name)
{
  vant_loc_set_protocol_config_ind ind;
  if (exchange(VANT_LOC_SET_PROTOCOL_CONFIG_V02, &req, kLongWait, ind, name) != 0)
    return -1;
  // A success status is not enough: if the engine flags this parameter in its failed mask, the
  // setting is reported as refused.
  if (ind.failedProtocolConfigParamMask_valid && (ind.failedProtocolConfigParamMask & param))
    return -1;
  return 0;
}

}  // namespace

void vant_gnss_pal_set_nmea_ops(const vant_gnss_pal_nmea_ops *ops)
{
  g_nmea_ops.store(ops);
}

void vant_gnss_pal_set_master_client_key(uint32_t key)
{
  g_master_key.store(key);
}

// The order matters: the request layer must exist before the client's answers arrive, and
// registration needs the open client. Failures are only logged, and init still returns 0.
int vant_gnss_pal_init(void)
{
  loc_sync_req_init();
  vant_gnss_pal_disable_init();
  vant_gnss_pal_GnssClientOpen();
  vant_gnss_pal_RegMasterClient();
  return 0;
}

uint8_t vant_gnss_pal_get_disable_status(void)
{
  return g_disabled.load();
}

void vant_gnss_pal_disable_init(void)
{
  // A missing file leaves the previous status unchanged.
  int fd = open(VANT_GNSS_DISABLE_FILE, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  char buf[21] = {};
  ssize_t n = read(fd, buf, 20);
  close(fd);
  // Rejects an empty read and 20-byte reads, keeping the previous status; a length from 1 to 19 is
  // terminated in the buffer.
  if (n < 1 || n > 19)
    return;
  buf[n] = '\0';
  // A leading '0' marks GNSS disabled (1) and a leading '1' marks it enabled (0). Any other first
  // byte keeps the old status but is still logged.
  if (buf[0] == '0')
    g_disabled.store(1);
  else if (buf[0] == '1')
    g_disabled.store(0);
  VANT_LOG(VANT_LOG_INFO, "gnss disable value: %s\n", buf);
}

void vant_gnss_pal_GnssClientOpen(void)
{
  locClientHandleType h = nullptr;
  locClientStatusEnumType rc = locClientOpen(VANT_LOC_EVENT_MASK_POSITION_REPORT | VANT_LOC_EVENT_MASK_NMEA,
                                             &k_callbacks, &h, &g_cookie);
  // The handle is stored only on success, so g_client stays null after a failed open.
  if (rc != 0 || !h) {
    VANT_LOG(VANT_LOG_ERR, "GNSS client open failed. error:%d\n", int(rc));
    return;
  }
  g_client.store(h);
}

void vant_gnss_pal_GnssClientClose(void)
{
  // Taking the handle out atomically means two concurrent closes cannot close it twice.
  locClientHandleType h = g_client.exchange(nullptr);
  if (h)
    locClientClose(&h);
}

int vant_gnss_pal_client_ready(void)
{
  if (!g_client.load())
    vant_gnss_pal_GnssClientOpen();
  return g_client.load() ? 1 : 0;
}

int vant_gnss_pal_SetGnssMode(uint32_t mode)
{
  vant_loc_set_operation_mode_req req{};
  // Module to engine mode: 1→2, 2→3, 6→5, 7→6, and every other value (for example 0, 3 or 5) →4.
  req.operationMode = mode == 1 ? 2 : mode == 2 ? 3 : mode == 6 ? 5 : mode == 7 ? 6 : 4;
  return simple(VANT_LOC_SET_OPERATION_MODE_V02, &req, kShortWait, "set operation mode");
}

int vant_gnss_pal_start_stub(int32_t)
{
  return 0;
}

int vant_gnss_pal_location_start(uint32_t min_interval_ms)
{
  locClientHandleType h = client();
  if (!h)
    return -1;
  vant_loc_start_req req{};
  req.sessionId = kFixId;
  req.fixRecurrence_valid = 1;
  req.fixRecurrence = 1;
  req.horizontalAccuracyLevel_valid = 1;
  req.horizontalAccuracyLevel = 3;
  req.minInterval_valid = 1;
  req.minInterval = min_interval_ms;
  // Sent without waiting; a 0 result only means the request left, not that a session started.
  locClientStatusEnumType rc = locClientSendReq(h, VANT_LOC_START_V02, &req);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Start Fix error:%d\n", int(rc));
    return -1;
  }
  return 0;
}

int vant_gnss_pal_stopFix(void)
{
  // Unlike the other requests, this does not open a client, so stopping with none returns -1 and
  // nothing is sent.
  locClientHandleType h = g_client.load();
  if (!h)
    return -1;
  vant_loc_stop_req req{kFixId};
  locClientStatusEnumType rc = locClientSendReq(h, VANT_LOC_STOP_V02, &req);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Stop Fix error:%d.,%d,%d\r\n", int(rc), 0, 0);
    return -1;
  }
  return 0;
}

int vant_gnss_pal_set_gps_lock(uint32_t lock_type)
{
  // Values outside 1..4 return 3 before any request is made.
  if (lock_type < 1 || lock_type > 4)
    return 3;
  vant_loc_set_engine_lock_req req{lock_type};
  return simple(VANT_LOC_SET_ENGINE_LOCK_V02, &req, kLongWait, "set engine lock");
}

int vant_gnss_pal_get_gps_lock(uint32_t *lock_type)
{
  // Returns 0 for both a null argument and a failed request, since this call uses 1 for success.
  if (!lock_type) {
    VANT_LOG(VANT_LOG_ERR, "The param is NULL!%d,%d,%d\r\n", 0, 0, 0);
    return 0;
  }
  vant_loc_get_engine_lock_ind ind;
  if (exchange(VANT_LOC_GET_ENGINE_LOCK_V02, nullptr, kLongWait, ind, "get engine lock") != 0 ||
      !ind.lockType_valid)
    return 0;
  *lock_type = ind.lockType;
  return 1;
}

int vant_gnss_pal_SetAgpsServerAndPort(const char *host, int port)
{
  if (!host)
    return -1;
  vant_loc_set_server_req req{};
  req.serverType = VANT_LOC_SERVER_TYPE_UMTS_SLP;
  req.urlAddr_valid = 1;
  // Sends host and port as one "host:port" string, truncated to the request's field size.
  snprintf(req.urlAddr, sizeof req.urlAddr, "%s:%d", host, port);
  return simple(VANT_LOC_SET_SERVER_V02, &req, kLongWait, "set server");
}

int vant_gnss_pal_GetAgpsServerAndPort(char *host, int *port)
{
  if (!host || !port) {
    VANT_LOG(VANT_LOG_ERR, "Invalid input param, Address:%p, port:%p\n", static_cast<void *>(host),
             static_cast<void *>(port));
    return 3;
  }
  vant_loc_get_server_req req{};
  req.serverType = VANT_LOC_SERVER_TYPE_UMTS_SLP;
  req.serverAddrTypeMask_valid = 1;
  req.serverAddrTypeMask = VANT_LOC_SERVER_ADDR_TYPE_URL;
  vant_loc_get_server_ind ind;
  if (exchange(VANT_LOC_GET_SERVER_V02, &req, kLongWait, ind, "get server") != 0)
    return -1;
  if (!ind.urlAddr_valid)
    return 0;
  // One byte larger than the engine's field, so the copy stays terminated even when the field is
  // full.
  char url[sizeof ind.urlAddr + 1] = {};
  memcpy(url, ind.urlAddr, sizeof ind.urlAddr);
  // A URL of two characters or fewer names nothing usable.
  if (strlen(url) > 2) {
    // Turns the first colon into a comma, or appends a comma when there is none, so the scan
    // splits at it. For example, "h.example:7276" gives host h.example and port 7276, while
    // "fe80::1" becomes "fe80,:1" and only the host is read.
    if (char *colon = strchr(url, ':'))
      *colon = ',';
    else
      url[strlen(url)] = ',';
    // The host field holds 256 bytes; the scan is bounded to it.
    char name[256] = {};
    // p starts as the caller's port, so a missing number leaves *port unchanged.
    int p = *port;
    int n = sscanf(url, "%255[^,], %d", name, &p);
    if (n >= 1)
      snprintf(host, sizeof name, "%s", name);
    if (n == 2)
      *port = p;
  }
  return 0;
}

int vant_gnss_pal_SetSuplVersion(uint32_t code)
{
  static const uint32_t engine[] = {1, 2, 4};
  if (code > 2)
    return -1;
  vant_loc_set_protocol_config_req req{};
  req.suplVersion_valid = 1;
  // Codes 0, 1 and 2 are sent as engine values 1, 2 and 4; a code above 2 is rejected earlier, so
  // the index stays in range.
  req.suplVersion = engine[code];
  return set_protocol(req, VANT_LOC_PROTOCOL_SUPL_VERSION, "set SUPL version");
}

int vant_gnss_pal_GetSuplVersion(uint32_t *code)
{
  if (!code)
    return -1;
  vant_loc_get_protocol_config_req req{VANT_LOC_PROTOCOL_SUPL_VERSION};
  vant_loc_get_protocol_config_ind ind;
  if (exchange(VANT_LOC_GET_PROTOCOL_CONFIG_V02, &req, kLongWait, ind, "get SUPL version") != 0 ||
      !ind.suplVersion_valid)
    return -1;
  // Engine values 2 and 3 both map back to code 1. An unknown value is still written to *code raw,
  // and -1 is returned.
  switch (ind.suplVersion) {
    case 1: *code = 0; return 0;
    case 2:
    case 3: *code = 1; return 0;
    case 4: *code = 2; return 0;
    default:
      VANT_LOG(VANT_LOG_ERR, "Not supported suplVersion: %d\n", int(ind.suplVersion));
      *code = ind.suplVersion;
      return -1;
  }
}

int vant_gnss_pal_ControlSuplCertificate(uint32_t on)
{
  if (on > 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid input: %d\n", int(on));
    return 3;
  }
  vant_loc_set_protocol_config_req req{};
  req.suplSecurity_valid = 1;
  req.suplSecurity = uint8_t(on);
  return set_protocol(req, VANT_LOC_PROTOCOL_SUPL_SECURITY, "set SUPL security");
}

int vant_gnss_pal_GetSuplCertificateState(uint32_t *state)
{
  if (!state)
    return -1;
  vant_loc_get_protocol_config_req req{VANT_LOC_PROTOCOL_SUPL_SECURITY};
  vant_loc_get_protocol_config_ind ind;
  if (exchange(VANT_LOC_GET_PROTOCOL_CONFIG_V02, &req, kLongWait, ind, "get SUPL security") != 0 ||
      !ind.suplSecurity_valid)
    return -1;
  *state = ind.suplSecurity;
  return 0;
}

int vant_gnss_pal_deleteAidingData(uint32_t type)
{
  if (!client())
    return -1;
  vant_loc_delete_gnss_service_data_req req{};
  // Type 1 selects satellite-data deletion with the given system and data masks; any other type
  // sets delete-all.
  if (type == 1) {
    req.deleteSatelliteData_valid = 1;
    req.system = 0x1F;
    req.deleteSatelliteDataMask = 0x01;
  } else {
    req.deleteAllFlag = 1;
  }
  vant_loc_status_ind ind;
  int rc = exchange(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02, &req, kShortWait, ind,
                    "response QMI_LOC_DELETE_GNSS_SERVICE_DATA_REQ_V02");
  if (rc == 0)
    return 0;
  // Only the unsupported result triggers the fallback; a plain failure is returned as -1 with no
  // second request.
  if (rc != -2)
    return -1;
  // An engine without that message takes the older one.
  vant_loc_delete_assist_data_req old{};
  // The older request carries only the delete-all flag, set for every type except 1.
  old.deleteAllFlag = type == 1 ? 0 : 1;
  return simple(VANT_LOC_DELETE_ASSIST_DATA_V02, &old, kShortWait,
                "response QMI_LOC_DELETE_ASSIST_DATA_REQ_V02");
}

int vant_gnss_pal_InjectSuplCertificate(uint8_t id, uint32_t len, const uint8_t *data)
{
  // The length is checked against VANT_LOC_SUPL_CERT_MAX before the copy into the request.
  if (!data || len == 0 || len > VANT_LOC_SUPL_CERT_MAX)
    return -1;
  // Only the id and length are ever logged, never the certificate.
  vant_loc_inject_supl_cert_req req{};
  req.suplCertId = id;
  req.suplCertData_len = len;
  memcpy(req.suplCertData, data, len);
  return simple(VANT_LOC_INJECT_SUPL_CERT_V02, &req, kShortWait, "inject SUPL certificate");
}

int vant_gnss_pal_DeleteSuplCertificate(uint8_t id)
{
  vant_loc_delete_supl_cert_req req{};
  // Id 255 leaves the id field invalid, so the request names no certificate.
  if (id != 255) {
    req.suplCertId_valid = 1;
    req.suplCertId = id;
  }
  return simple(VANT_LOC_DELETE_SUPL_CERT_V02, &req, kShortWait, "delete SUPL certificate");
}

int vant_gnss_pal_RegMasterClient(void)
{
  // Uses whichever key is stored at call time, the default unless
  // vant_gnss_pal_set_master_client_key ran first.
  vant_loc_reg_master_client_req req{g_master_key.load()};
  int rc = simple(VANT_LOC_REG_MASTER_CLIENT_V02, &req, kShortWait, "RegMasterClient");
  if (rc == 0)
    VANT_LOG(VANT_LOG_INFO, "RegMasterClient loc_sync_send_req ok result = %d,%d,%d\r\n", 0, 0, 0);
  return rc;
}
