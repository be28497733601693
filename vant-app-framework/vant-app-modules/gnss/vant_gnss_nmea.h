// NMEA routing of the positioning module: the store of the latest sentences of each system and
// type, the NMEA port (Unix datagrams on USB, the MHI pipe on PCIe), GB-to-BD talker rewriting with
// a fresh checksum, and the texts of +GTGPS and the location report. One mutex guards the store,
// its flags and the port handles, shared by the location library's thread, the module thread and
// the MHI monitor.
#pragma once

#include <cstddef>
#include <cstdint>

#define VANT_GNSS_NMEA_SOCKET "/dev/socket/gnss_server"
#define VANT_GNSS_MHI_PIPE "/dev/mhi_pipe_50"

enum {
  VANT_NMEA_SLOT_SIZE = 100,     // 99 characters and the NUL
  VANT_NMEA_WORK_SIZE = 200,     // a sentence handed over: 199 characters and the NUL
  VANT_NMEA_COLLECT_SIZE = 3200,  // the +GTGPS text
};

// Sentence-type mask of +GTGPS.
enum { VANT_NMEA_GGA = 1, VANT_NMEA_RMC = 2, VANT_NMEA_GSA = 4, VANT_NMEA_GSV = 8, VANT_NMEA_ALL = 15 };

// Called on the location library's thread.
int vant_gnss_process_nmea_data_save(const char *text);
int vant_gnss_process_write_to_nmea_port(const char *text);
void vant_gnss_clean_nmea_sentence_buf(void);

// The JSON URC "GPS location info" with the current fix (sent for every stored GGA sentence).
void vant_gnss_loc_info_urc(void);

int vant_gnss_open_nmea_port(void);
void vant_gnss_close_nmea_port(void);
void vant_gnss_pal_InitNmeaData(void);
// Empties the store and its flags, closes the port (for tests).
void vant_gnss_nmea_reset(void);

// Pieces, exposed for tests.
// Copies sentence up to its '*' (or its line end) into dest (capacity bytes), then '*', the XOR
// checksum of the characters after '$' in two upper-case digits, and CR LF. 0; -1 for a NULL
// argument or when it does not fit.
int vant_gnss_nmea_add_checksum(char *dest, size_t capacity, const char *sentence);
int vant_gnss_nmea_replace_talker(char *text, const char *pattern, const char *replacement);
int vant_get_gnss_system_id(const char *sentence);
// Files one sentence (at most 199 characters taken); the classification code, 0 not stored.
int vant_gnss_get_sentence_type_and_save(const char *sentence, size_t len);
// 0 with the GGA sentence of the current fix in dest (100 bytes), -1 without a fix.
int vant_gnss_select_nmea_sentence(char *dest);
// The +GTGPS text for the type mask and satellite mask into dest (3200 bytes).
void vant_gnss_collect_nmea_sentences(int type_mask, uint32_t sat_mask, char *dest);
// One line (CR LF -> LF) to the open port. 0; -1 when nothing is open or the write failed.
int vant_gnss_pal_data_to_nmea_port(const char *text);
// Opens the pipe when both MHI channels are connected and it is not open yet.
void vant_gnss_open_pipe_if_connected(void);
void vant_gnss_set_mhi_states(int32_t ch50, int32_t ch51);
void vant_gnss_get_mhi_states(int32_t *ch50, int32_t *ch51);
bool vant_gnss_pipe_open(void);
// Fields 2 to 6 of a GGA sentence: time, latitude, N/S, longitude, E/W; parsing stops at the first
// empty field.
struct vant_gnss_fix_fields {
  char time[VANT_NMEA_SLOT_SIZE];
  char lat[VANT_NMEA_SLOT_SIZE];
  char lat_hemi[VANT_NMEA_SLOT_SIZE];
  char lon[VANT_NMEA_SLOT_SIZE];
  char lon_hemi[VANT_NMEA_SLOT_SIZE];
};
void vant_gnss_fix_fields_of(const char *gga, vant_gnss_fix_fields *out);
