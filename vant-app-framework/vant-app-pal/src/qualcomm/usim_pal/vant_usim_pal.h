// UIM platform adapter: the SIM service's only road to the card. One UIM client, created with
// retries on the usim module's thread; card-status and slot-status indications become adapter
// events; card, slot and PIN status and the identity files are read on request. Every request is
// synchronous with a 3000 ms time-out. Results: 0 success, -1 failure, 3 a missing argument,
// unless a function says otherwise.
#pragma once

#include <cstdint>

#include "qmi_client.h"
#include "qmi_uim_v01.h"
#include "vant_pal_event.h"

enum vant_usim_event {
  E_VANT_USIM_EVENT_CARD_STATUS_IND = 1,  // int32: application state of card 0, application 0
  E_VANT_USIM_EVENT_SLOT_STATUS_IND = 2,  // vant_usim_slot_info
  E_VANT_USIM_EVENT_ESIM_ADD_PROFILE_IND = 3,  // never posted by this adapter
};

// SIM state codes (card_state).
enum {
  VANT_USIM_STATE_UNKNOWN = -1,
  VANT_USIM_STATE_ABSENT = 0,  // also a card error
  VANT_USIM_STATE_DETECTED = 1,
  VANT_USIM_STATE_PIN = 2,
  VANT_USIM_STATE_PUK = 3,
  VANT_USIM_STATE_PERSO = 4,
  VANT_USIM_STATE_PERM_BLOCKED = 5,
  VANT_USIM_STATE_READY = 7,
  VANT_USIM_STATE_PERSO_CHECK = 11,
};

#define VANT_USIM_SLOT_MAX 2
#define VANT_USIM_ICCID_TEXT_SIZE 64

struct vant_usim_slot_entry {
  int32_t slot_state;   // QMI physical slot state, 1 active
  int32_t card_status;  // QMI physical card state, as reported
  char iccid[VANT_USIM_ICCID_TEXT_SIZE];  // each byte low nibble first, upper-case hex
};

struct vant_usim_slot_info {
  int32_t slot_count;   // 1 or 2
  int32_t active_slot;  // 0-based; kept when no slot is active
  vant_usim_slot_entry slots[VANT_USIM_SLOT_MAX];
};

struct vant_usim_card_info {
  vant_usim_slot_info slot;
  int32_t card_type;   // QMI application type 0-5, -1 none
  int32_t card_state;  // SIM state code
};

struct vant_usim_pinlock_info {
  int32_t pin_state;  // QMI PIN1 state 0-5
  int32_t pin_remaining;
  int32_t puk_remaining;
  int32_t pin2_remaining;
  int32_t puk2_remaining;
};

struct vant_usim_state {
  vant_usim_card_info card;
  vant_usim_pinlock_info pinlock;
  int32_t simlock_type;             // always -1
  int32_t simlock_state;            // always -1
  int32_t simlock_remaining_times;  // always 0
};

// Identity files as decoded (see vant_usim_decode_siminfo).
struct vant_usim_sim_info {
  char plmn[16];
  char imsi[32];
  char iccid[32];
  char msisdn[128];
  uint8_t spn[64];
  uint8_t ad[64];
  uint8_t ust[16];  // content length, then up to 15 content bytes
  char language[16];
  uint8_t gid1[8];
  uint8_t gid2[8];
  uint8_t pnn[32];  // GSM 7-bit code values of the full network name
};

struct vant_usim_data {
  vant_usim_state state;
  vant_usim_sim_info sim_info;
};

enum vant_usim_siminfo_type {
  E_VANT_USIM_SIMINFO_TYPE_ICCID = 1,
  E_VANT_USIM_SIMINFO_TYPE_PLMN = 2,
  E_VANT_USIM_SIMINFO_TYPE_IMSI = 3,
  E_VANT_USIM_SIMINFO_TYPE_MSISDN = 4,
  E_VANT_USIM_SIMINFO_TYPE_SPN = 5,
  E_VANT_USIM_SIMINFO_TYPE_LANGUAGE = 6,
  E_VANT_USIM_SIMINFO_TYPE_AD = 7,
  E_VANT_USIM_SIMINFO_TYPE_UST = 8,
  E_VANT_USIM_SIMINFO_TYPE_GID1 = 9,
  E_VANT_USIM_SIMINFO_TYPE_GID2 = 10,
  E_VANT_USIM_SIMINFO_TYPE_PNN = 11,
  E_VANT_USIM_SIMINFO_TYPE_ALL = 16,
};

enum { VANT_USIM_READ_BUF_SIZE = 256 };

// Client and events.
// Creates the client (up to 10 attempts a second apart) and registers for card and slot events.
// 0; -1 when no client could be made or the registration was not sent.
int vant_usim_pal_init(void);
// Does nothing; the client lives as long as the process. 0.
int vant_usim_pal_deinit(void);
// 0; 3 without callback; 1 without memory.
int vant_usim_pal_event_register(vant_pal_event_cb cb, int32_t user);
// Removes the first node with that callback. 0 (also when none); -1 without callback.
int vant_usim_pal_event_unregister(vant_pal_event_cb cb);
// The QMI indication callback of the client.
void vant_uim_qmi_ind_cb(qmi_client_type handle, unsigned msg_id, void *ind, unsigned ind_len,
                         void *cb_data);

// Card and slot status.
int vant_qmi_uim_get_card_status(uim_card_status_type_v01 *out);
int vant_usim_get_slot_info(vant_usim_slot_info *out);
// 0; 3 when count is 0.
int vant_usim_proc_slot_info(const uim_physical_slot_status_type_v01 *slots, vant_usim_slot_info *out,
                             int count);
// 0; -1 with the output 0.
int vant_usim_active_slot(int32_t *out);
int vant_usim_get_card_info(vant_usim_state *state, int card_index);
// The SIM state code and card type of a card status: its only card, or the card of the index when
// there are two; the first SIM or USIM application decides (none: -1 and -1 for a present card).
// 0; -1 for another card count, an index beyond the cards or a card state it cannot map.
int vant_usim_decode_card_status(const uim_card_status_type_v01 *cs, int card_index, int32_t prev_state,
                                 int32_t *card_state, int32_t *card_type);
// 0; 3 without record; -1.
int vant_usim_pal_get_pinlock_info(vant_usim_pinlock_info *out);
// 0; 3 without record; -1 when the card info failed, or the pin-lock code when that failed.
int vant_usim_pal_get_usim_state(vant_usim_state *state);
// The SIM state code of a QMI card state and application state; prev is kept for an illegal
// application. Sets *known to false for a card state the code cannot map (nothing to store).
int32_t vant_usim_map_card_state(uint32_t card_state, uint32_t app_state, uint32_t perso_state,
                                 int32_t prev, bool *known);
// The card type last decoded (-1 before any); chooses SIM or USIM file paths.
int32_t vant_usim_cur_card_type(void);

// Identity files.
// Reads one type, or all for E_VANT_USIM_SIMINFO_TYPE_ALL, into the record. 0; 3; -1.
int vant_usim_pal_get_usim_info(int siminfo_type, vant_usim_sim_info *info);
// Always 0; an unknown type gets file id 0.
int vant_usim_package_file_id(int siminfo_type, int32_t card_type, uim_file_id_type_v01 *file_id);
// One read into buf (VANT_USIM_READ_BUF_SIZE bytes, zeroed first; longer contents are cut).
int vant_qmi_uim_read_transparent(const uim_file_id_type_v01 *file_id, uint8_t *buf, int32_t *len);
// Decodes len bytes of buf as the type. 0; 3 without record; -1 for an IMSI length above 16.
int vant_usim_decode_siminfo(const uint8_t *buf, int32_t len, vant_usim_sim_info *info, int type);
// The second IMSI reader, with its own digit rules. 0; -1.
int vant_qmi_uim_get_imsi(char *buf, int size);
int vant_usim_pal_get_imsi(char *buf, int size);
// Decodes EF IMSI content with the second reader's digit rules (9 bytes at most, up to the first
// filler nibble) into buf. 0; -1 for an empty content.
int vant_usim_decode_imsi_digits(const uint8_t *content, int32_t len, char *buf, int size);

// PIN1 of the active session (slot index 1: the secondary session). Codes longer than the IDL's
// 8 bytes are never sent (-1).
int vant_qmi_uim_verify_pin(const char *pin, int32_t slot, uint32_t pin_len);
int vant_qmi_uim_unblock_pin(const char *new_pin, uint32_t new_len, const char *puk, uint32_t puk_len, int32_t slot);
int vant_qmi_uim_set_pin_protection(bool enable, const char *pin, uint32_t pin_len, int32_t slot);
int vant_qmi_uim_change_pin(const char *new_pin, uint32_t new_len, const char *old_pin, uint32_t old_len,
                            int32_t slot);
int vant_usim_pal_unlock_pin(const char *pin);
int vant_usim_pal_unlock_puk(const char *puk, const char *new_pin);
// Mode 1 switches the check on, any other mode off.
int vant_usim_pal_pinlock_change(int mode, const char *pin);
int vant_usim_pal_modify_pin_code(const char *old_pin, const char *new_pin);

// Logical channels and APDUs (UIM slot 1). Hex text in either case is read; lower-case written.
uint8_t uim_hexchar_to_bin(char ch);  // 0 for a non-hex character (logged)
char uim_bin_to_hexchar(uint8_t value);
// True for an even number of hex digits (none counts), nothing else.
bool uim_is_hexstring(const char *text);
// Zero-fills out, writes (length + 1) / 2 bytes (an odd last digit fills the high nibble) and
// returns that count; 0 when they do not fit or an argument is missing.
uint16_t uim_hexstring_to_bin(const char *text, uint8_t *out, uint16_t size);
// A new text of 2 x count digits and a terminator (free it); NULL without input or memory.
char *uim_alloc_bin_to_hexstring(const uint8_t *data, uint16_t count);
// Zero-fills out and writes as many whole bytes as fit with a terminator.
void uim_bin_to_hexstring(const uint8_t *data, uint16_t count, char *out, uint32_t size);
int vant_qmi_uim_open_channel(uint32_t slot, uint32_t aid_len, const uint8_t *aid, uint8_t *channel);
int vant_qmi_uim_logical_channel(uint32_t slot, uint8_t channel);
// One SEND_APDU; *long_response set when the modem sends the answer in pieces (no bytes then).
int vant_qmi_uim_send_apdu_with_long_response(uint32_t slot, uint32_t len, const uint8_t *apdu, uint8_t channel,
                                              uint32_t *rsp_len, uint8_t *rsp, bool *long_response);
// The long response: its total length once complete, else -1; then its bytes (emptying it).
int vant_apdu_ind_judge(void);
int vant_apdu_ind_get(uint8_t *buf, int32_t size);
// The logical channels a client may name (TS 102 221); 0 is the basic channel.
enum { VANT_USIM_CHANNEL_MIN = 1, VANT_USIM_CHANNEL_MAX = 19 };
// 0 with the channel id; -1 for an AID text that is not an even number of hex digits, an unknown
// AID, an AID over 32 bytes or a failed request; 3, with nothing sent, for an absent or empty AID.
int vant_usim_pal_open_channel(const char *aid_text, uint8_t *channel);
int vant_usim_pal_close_channel(uint8_t channel);
// The response APDU as lower-case hex text with its terminator in out. -1, with nothing sent, when
// cmd_len is not the text's length, the text is not an even number of hex digits or the command
// is over 1024 bytes; 3, with nothing sent, when the command is shorter than its 4-byte header;
// -1 when the request fails, the modem would send the response in pieces or the answer does not
// fit whole.
int vant_usim_pal_send_apdu(uint8_t channel, const char *cmd, int32_t cmd_len, char *out, uint32_t out_size);

// SIM lock. Features (type): 0 network, 1 network subset, 2 service provider, 3 corporate, 4 SIM.
struct simlock_config {
  int32_t type;       // 0, 2 or 4 for an activation
  uint8_t ck_length;  // control-key length announced; 0 means 10
  char codes[32][17];
  int32_t count;      // entries of codes in use
};
// 0 once the request was delivered (its result is not examined); -1 for a bad code or type.
int vant_usim_pal_active_simlock(const simlock_config *cfg);
// Only in SIM state 4 (personalization required); a key of at most 24 bytes. 0 once delivered.
int vant_usim_pal_deactive_simlock(const uint32_t *type, int32_t card_state, const char *ck, uint32_t ck_len,
                                   uint8_t *retries_valid);
// Reserved: does nothing. 0.
int vant_usim_pal_remove_simlock(void);

// The client handle (0 while there is none), for the other SIM operations.
qmi_client_type vant_usim_pal_client(void);
// One synchronous request on the client: the transport code (QMI_INTERNAL_ERR without a client).
int vant_usim_pal_send(unsigned msg_id, const void *req, unsigned req_len, void *resp, unsigned resp_len,
                       unsigned timeout_ms);

enum { VANT_UIM_TIMEOUT_MS = 3000 };
