// The unsolicited results of the network module: +CREG, +CGREG and +CEREG on registration
// changes, and the operator list of a scan answered by URC.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vant_ind.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"
#include "vant_network_internal.h"

namespace {

constexpr size_t kUrcSize = 100;  // a text never exceeds 99 characters
// Holds the whole scan URC: the operator list from the builder followed by the range text.
constexpr size_t kScanUrcSize = 256;
// Its length without the terminator is passed to the scan-result builder, so that it can leave
// that much of the buffer free.
const char kScanRanges[] = "(0,1,2,3,4),(0,1,2)";

// A URC text in a fixed buffer; every append is bounded by what is left.
struct urc_text {
  char buf[kUrcSize] = {};
  size_t used = 0;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
  {
    // At 99 characters only the terminator is left, so any further append is dropped.
    if (used >= sizeof buf - 1)
      return;
    va_list ap;
    va_start(ap, fmt);
    // On truncation vsnprintf returns the length it wanted, so used is clamped to 99. For example,
    // used 90 and n 20 gives min(99, 110) = 99, which keeps used on the terminator. A zero or
    // negative n leaves used as it was.
    int n = vsnprintf(buf + used, sizeof buf - used, fmt, ap);
    va_end(ap);
    if (n > 0)
      used = std::min(sizeof buf - 1, used + size_t(n));
  }
  void send() const { vant_module_send_at_urc(buf, 0); }
};

bool valid_stat(int32_t s)
{
  // Of the stats, 3, 4 and anything above 5 never produce a change URC.
  return s == 0 || s == 1 || s == 2 || s == 5;
}

bool registered(int32_t s)
{
  // Only these two stats get the location, cell and act fields.
  return s == 1 || s == 5;
}

}  // namespace

// Compares each domain's stat and the low 32 bits of its cell id with those kept from the last
// call. It then sends +CREG for CS and +CGREG and +CEREG for PS according to each n of the active
// subscription.
void vant_network_registration_urcs(void)
{
  vant_network_info info;
  vant_network_query(info, false, false);

  const vant_network_reg_record &r = info.reg;
  int32_t ps = r.ps.state, cs = r.cs.state;
  VANT_LOG(VANT_LOG_DEBUG, "net_state is %d!\n", ps);
  int sub = vant_network_pal_get_active_sub();
  // Rows 0, 1 and 2 hold the +CREG, +CGREG and +CEREG n of each subscription.
  uint32_t m = g_network.urc_mode[0][sub], g = g_network.urc_mode[1][sub],
           e = g_network.urc_mode[2][sub];

  // A cell id above 32 bits never equals the stored low word.
  bool cs_changed = cs != g_network.prev_cs_state || r.cs.cell_id != uint64_t(g_network.prev_cs_cell);
  bool ps_changed = ps != g_network.prev_ps_state || r.ps.cell_id != uint64_t(g_network.prev_ps_cell);

  if (cs_changed || ps_changed) {
    // With n 1 only a stat change sends; with n 2 or 3 a cell change alone does too. For example,
    // cs stays 1 while the cell moves: n 1 sends nothing, n 2 sends "+CREG: 1,"LAC","CELL",act".
    if (cs_changed && m != 0 && valid_stat(cs) && (cs != g_network.prev_cs_state || m >= 2)) {
      urc_text t;
      t.add("+CREG: %d", cs);
      if (m >= 2) {
        if (registered(cs)) {
          // The LAC is printed as 4 hex digits, and the cell id as the 8 hex digits of its low
          // word.
          t.add(",\"%04X\",\"%08lX\"", unsigned(r.cs.lac), static_cast<unsigned long>(uint32_t(r.cs.cell_id)));
          t.add(",%d", r.cs.act);
        } else if (m == 3 && r.cs.reject_cause != 0) {
          // Empty fields hold the lac, ci and act places, so that the cause type and cause land in
          // their positions.
          t.add(",,,");
        }
      }
      if (m == 3 && r.cs.reject_cause != 0)
        t.add(",%d,%d", 0, r.cs.reject_cause);
      t.send();
    } else if (m == 3 && r.cs.reject_cause != 0) {
      urc_text t;
      t.add("+CREG: %d,,,,%d,%d", cs, 0, r.cs.reject_cause);
      t.send();
    }

    if (ps_changed && valid_stat(ps)) {
      if (g != 0 && (ps != g_network.prev_ps_state || g >= 2)) {
        urc_text t;
        t.add("+CGREG: %d", ps);
        if (g >= 2) {
          if (registered(ps)) {
            // The trailing comma puts act right after the cell. A RAC is added only for act 2 and
            // only when it is not 255.
            t.add(",\"%04X\",\"%08lX\",", unsigned(r.ps.lac), static_cast<unsigned long>(uint32_t(r.ps.cell_id)));
            t.add("%d", r.ps.act);
            if (r.ps.act == 2 && r.ps.rac != 255)
              t.add(",\"%02X\"", unsigned(r.ps.rac));
          } else if (g == 3 && r.ps.reject_cause != 0) {
            // Four empty fields here, for lac, ci, act and rac.
            t.add(",,,,");
          }
        }
        if (g == 3 && r.ps.reject_cause != 0)
          t.add(",%d,%d", 0, r.ps.reject_cause);
        t.send();
      }
      if (e != 0 && (ps != g_network.prev_ps_state || e >= 2)) {
        urc_text t;
        t.add("+CEREG: %d", ps);
        if (e >= 2) {
          if (registered(ps)) {
            // +CEREG reports lac_or_tac in place of the LAC.
            t.add(",\"%04X\",\"%08lX\"", unsigned(r.ps.lac_or_tac), static_cast<unsigned long>(uint32_t(r.ps.cell_id)));
            t.add(",%d", r.ps.act);
          } else if (e == 3 && r.ps.reject_cause != 0) {
            t.add(",,,");
          }
        }
        if (e == 3 && r.ps.reject_cause != 0)
          t.add(",%d,%d", 0, r.ps.reject_cause);
        t.send();
      }
    } else if (r.ps.reject_cause != 0) {
      if (g == 3) {
        urc_text t;
        t.add("+CGREG: %d,,,,,%d,%d", ps, 0, r.ps.reject_cause);
        t.send();
      }
      if (e == 3) {
        urc_text t;
        t.add("+CEREG: %d,,,,%d,%d", ps, 0, r.ps.reject_cause);
        t.send();
      }
    }
  }
  // Stored on every call, even when nothing was sent, so the next comparison is against this
  // query.
  g_network.prev_ps_state = ps;
  g_network.prev_cs_state = cs;
  g_network.prev_cs_cell = uint32_t(r.cs.cell_id);
  g_network.prev_ps_cell = uint32_t(r.ps.cell_id);
}

// Sends the operator list only for a scan started as asynchronous, then clears the flag so that
// later indications send nothing.
void vant_network_scan_urc(const ind_data *ind)
{
  VANT_LOG(VANT_LOG_INFO, "E_NETWORK_SCAN_RESULT\n");
  if (g_network.async_scan == 1) {
    char text[kScanUrcSize] = {};
    vant_network_pal_get_scan_result_build(text, sizeof text, sizeof kScanRanges - 1);
    // The bound keeps the terminator, so a full list cuts the range text instead of overrunning
    // the buffer.
    strncat(text, kScanRanges, sizeof text - strlen(text) - 1);
    vant_module_send_at_urc(text, 0);
    g_network.async_scan = 0;
  }
  // The payload is read as a scan record only when it is present and large enough. A failed state
  // is only logged.
  if (ind->data && ind->size >= int32_t(sizeof(vant_network_scan_record)) &&
      static_cast<const vant_network_scan_record *>(ind->data)->state == VANT_SCAN_STATE_FAILED)
    VANT_LOG(VANT_LOG_INFO, "sca_state error\n");
}
