// The simulated modem behind the QMI client calls, in this process. It starts on the first QMI
// call (or vant_modem_sim_start), loads the JSON scenario named by VANT_MODEM_SCENARIO, runs its
// own thread for indications and asynchronous answers, and serves the control socket.
//
// Control socket: abstract Unix stream socket VANT_MODEM_SIM_SOCKET_NAME, one JSON object per
// line in, one JSON object per line out: {"ok":true,...} or {"ok":false,"error":"..."}.
// Services are named "dms", "m2m", "uim", "nas", "loc", "gpio", "pm" (or by number); message ids are numbers or "0x.." texts.
//   "gpio" is the simulated GPIO driver (vant_gpio_sim_v01.h): state key gpio_levels ({"6":1}).
//   "pm" is the simulated pm configuration driver (vant_pm_sim_v01.h): state keys pm_gpio_levels
//   ({"1":1}), pm_ap_ready_level and pm_wake_host_drives ([mode, level, ...] of every drive).
//   {"cmd":"get"}                          every state key and its value ("state")
//   {"cmd":"get","key":"imei"}             one key ("value")
//   {"cmd":"set","key":"imei","value":"..."}
//   {"cmd":"nv_get","path":"/nv/..."} / {"cmd":"nv_get","id":71}           -> "hex", "len"
//   {"cmd":"nv_set","path":..|"id":..,"hex":"01"|"text":".."}  {"cmd":"nv_del",...}
//   {"cmd":"indicate","service":"m2m","msg":"event_report", parts...}      -> "queued": clients
//       parts: uim_select, rmnet_act, status, status2, wds_profile_act_index, attach_status,
//       nmea_output_enable (numbers), unsol_at (text), wms {"event","transaction_id","as_id",
//       "valid"}
//   {"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","change_type":0,
//       "entries":[{"path":..,"hex"|"text":..}, ...]}
//   {"cmd":"indicate","service":"dms","msg":"event_report"[,"operating_mode":1]}
//   {"cmd":"indicate","service":"nas","msg":"serving_system"|"sys_info"|"scan"}  from the state;
//       the NAS keys are JSON objects (modem_sim_nas.cpp), setting serving_system or sys_info
//       sends its indication
//   {"cmd":"indicate","service":..,"msg_id":6,"hex":"<record bytes>"}  any indication, raw: a
//       known one is zero-padded to its record; an unknown id goes out as given (<= 4096 bytes)
//   {"cmd":"indicate","service":"loc","msg":"nmea","text":"$GPGGA,...*hh"}   CR LF added when
//       missing; {"cmd":"indicate","service":"loc","msg":"position"}   (modem_sim_loc_state.h
//       lists the engine's keys; for "loc" a failure's "result" is the answer's status word)
//   any indicate takes "after_ms" (default 0)
//   {"cmd":"service","service":"m2m","present":false}   absent: no new clients, requests fail
//   {"cmd":"service","service":"m2m","present":true,"after_ms":500}  comes up later
//   {"cmd":"fail","service":"m2m","msg_id":19,"transport":-3[,"count":1]}
//   {"cmd":"fail","service":"m2m","msg_id":19,"result":1,"error":3[,"count":1]}
//   {"cmd":"delay","service":"m2m"[,"msg_id":19],"ms":500}   ms 0 clears
//   {"cmd":"last_request","service":"m2m","msg_id":19}      -> "len", "hex" (bytes as sent)
//   {"cmd":"reset"}   state back to the scenario's, injections and records cleared
//
// SIM card (service "uim"). State keys, also scenario keys:
//   sim_card         "present", "absent" or "error" (or 0-2); inserting shows the application
//                    "detected" for sim_detect_ms (default 500), then its power-up state: "pin"
//                    with PIN1 "enabled" when PIN1 protection is on, else "ready"
//   sim_app_type     "usim", "sim" (or QMI 0-5);  sim_app_state "detected", "pin", "puk", "perso",
//                    "blocked", "illegal", "ready" (or 0-7);  sim_perso_state (number)
//   sim_pin1_state   "enabled" (not verified), "verified", "disabled", "blocked", "perm_blocked" (0-5)
//   sim_pin1, sim_puk1, sim_pin2, sim_puk2 (4 to 8 digits); sim_pin1_retries, sim_puk1_retries,
//   sim_pin2_retries, sim_puk2_retries (full: 3, 10, 3, 10)
//   sim_iccid        up to 20 of 0-9 and F, as +CCID shows it; kept in card coding in EF ICCID
//                    (0x2FE2) and in the active slot
//   sim_imsi         6 to 15 digits, kept in card coding in EF IMSI (0x6F07)
//   sim_slots        1 to 3;  sim_active_slot 0-based, the card sits there;  sim_detect_ms
// Every set of a sim_ key sends a card-status indication (0x0032), even when unchanged; sim_slots
// and sim_active_slot also send a slot-status one (0x0048). Indications go to clients that
// registered for them. The PIN engine (verify, change, protection, unblock) keeps the counters.
//   {"cmd":"ef_get","file":"0x6F07"}                 -> "hex", "len"
//   {"cmd":"ef_set","file":"0x6F46","hex":".."}      up to 4096 bytes;  {"cmd":"ef_del","file":..}
//   scenario: "ef": [{"file":..,"hex":..}, ...]
//   sim_aids         the card's application ids as hex texts; a channel opens (1 to 3) to one
//   {"cmd":"apdu_set","command":"00A4..","response":"9000"}  one row of the APDU table
//   scenario: "apdu": [{"command":..,"response":..}, ...]; SEND_APDU on an open channel answers
//   the row (class channel bits ignored), 6D00 without one; SIM-lock requests just succeed.
//   {"cmd":"indicate","service":"uim","msg":"card_status"|"slot_status"}  the card as it is
// EF ICCID is read under 3F00, the others under 3F00 7FFF (USIM) or 3F00 7F20 (SIM); another
// path, a missing file or (except EF ICCID) an application that is not ready fails the read.
// Messaging ("wms"): statuses "rec_unread", "rec_read", "sto_unsent", "sto_sent" (WMS tags 1, 0,
// 3, 2); storages "sim" (0) and "nv" (1); PDUs are hex texts (SMSC part, then the TPDU).
//   state keys: sms_ready (what the ready query answers), sms_smsc ("+" included), sms_smsc_type
//       ("145"), sms_domain_pref (WMS GW value 0..3), sms_sim / sms_nv ({"capacity":N,"messages":
//       [{"index":i,"status":..,"pdu":..[,"format":6]}]}; setting one replaces that storage),
//       sms_routes ({"routes":[{"type","class","memory","value"}..],"transfer_ind":x}),
//       sms_next_mr (message id of the next send, then +1), sms_sent (hex of every message sent,
//       oldest first), sms_acks ([{"transaction_id":n,"success":0|1}]); [] clears the last two
//   {"cmd":"sms_store","storage":"sim","pdu":..,"status":..[,"index":i][,"format":f]}  -> "index"
//       stores without an indication (lowest free index unless given)
//   {"cmd":"sms_deliver","storage":..,"pdu":..}  -> "index": stored REC UNREAD at the lowest free
//       index, then the event report naming it
//   {"cmd":"sms_route","pdu":..,"transaction_id":n[,"format":f][,"ack":a]}  event report with a
//       transfer-route message (the TPDU; SMSC field from the PDU's SMSC octets when present)
//   {"cmd":"indicate","service":"wms","msg":"memory_full","storage":s} / "service_ready"
//       ("status"; also sets sms_ready) / "transport_layer" / "transport_nw_reg" /
//       "event_report" ("storage", "index")
#pragma once

#include <cstddef>
#include <string>

#define VANT_MODEM_SIM_SOCKET_NAME "vant-modem-sim"
#define VANT_MODEM_SIM_SCENARIO_ENV "VANT_MODEM_SCENARIO"
#define VANT_MODEM_SIM_MAX_LINE (256 * 1024)

// Starts the simulator if it is not running. Idempotent.
void vant_modem_sim_start(void);

// Replaces the state with the defaults and then the scenario file; keys that fail are logged and
// keep their defaults. 0, or -1 when the file cannot be read or is not a JSON object (defaults in
// force, logged).
int vant_modem_sim_load_scenario(const char *path);

// One control request, as on the socket; returns the reply line without its line feed.
std::string vant_modem_sim_control(const std::string &line);

// The last request of that message as the client sent it: copies at most size bytes (the rest of
// buf zeroed) and returns the length sent, or -1 when none was recorded.
int vant_modem_sim_last_request(const char *service, unsigned msg_id, void *buf, size_t size);
