// The simulated NAS service's state keys turned into its records: each key is a JSON object whose
// members left out are TLVs the modem leaves out; ranges are those of the record fields.
#include "modem_sim_nas_records.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "modem_sim_core.h"

namespace {

// Reads one JSON object's members with ranges; the first failure is kept in err.
struct reader {
  // The object being read, which may be null (every member then counts as absent). err is shared
  // by reference with every sub reader, so the first failure anywhere in a key is the one
  // reported; where is the prefix put before each message, such as "lte.".
  json_object *obj;
  std::string &err;
  std::string where;

  // Returns null both when obj is null and when the member is missing, so callers cannot tell the
  // two apart.
  json_object *member(const char *name) const
  {
    json_object *x = nullptr;
    return obj && json_object_object_get_ex(obj, name, &x) ? x : nullptr;
  }
  bool has(const char *name) const { return member(name) != nullptr; }
  // Keeps only the first message and always returns false, so a caller can write return fail(...)
  // and still fail.
  bool fail(const std::string &why)
  {
    if (err.empty())
      err = where + why;
    return false;
  }
  // Integer member; false (value untouched) when absent or wrong.
  template <typename T>
  bool num(const char *name, T &out, long long min, long long max)
  {
    // Both the return value and the failure matter: true means present and in range, which callers
    // store straight into the record's _valid flags, while absent returns false with no error.
    // Strings are parsed with base 0, so "0x10" reads as 16. For example, rsrp -40000 against
    // -32768..32767 fails with "rsrp must be a number from -32768 to 32767".
    json_object *x = member(name);
    if (!x)
      return false;
    long long v = 0;
    bool ok = false;
    if (json_object_is_type(x, json_type_int)) {
      // errno is cleared first so that a leftover value from an earlier call is not taken as a
      // failure of this conversion.
      errno = 0;
      v = json_object_get_int64(x);
      ok = errno == 0;
    } else if (json_object_is_type(x, json_type_string)) {
      const char *s = json_object_get_string(x);
      char *end = nullptr;
      errno = 0;
      v = strtoll(s, &end, 0);
      // The whole string must be used: "12abc" and "" both fail.
      ok = errno == 0 && end != s && !*end;
    }
    // Any other JSON type, such as a boolean or a double, leaves ok false and fails here.
    if (!ok || v < min || v > max)
      return fail(std::string(name) + " must be a number from " + std::to_string(min) + " to " +
                  std::to_string(max));
    // This cast only narrows; the range the caller passes is what keeps v representable in T.
    out = T(v);
    return true;
  }
  // Used for the 64-bit fields, where num's long long range cannot reach the top half of uint64_t.
  bool u64(const char *name, uint64_t &out)
  {
    json_object *x = member(name);
    unsigned long long v;
    if (!x)
      return false;
    if (!vant_sim_json_uint(x, UINT64_MAX, v))
      return fail(std::string(name) + " must be an unsigned 64-bit number");
    out = v;
    return true;
  }
  bool text(const char *name, std::string &out, size_t max)
  {
    json_object *x = member(name);
    if (!x)
      return false;
    if (!json_object_is_type(x, json_type_string) ||
        strlen(json_object_get_string(x)) != size_t(json_object_get_string_len(x)))
      return fail(std::string(name) + " must be a string without NUL");
    out = json_object_get_string(x);
    // The limit is in bytes, not characters. out is already assigned when this check fails, so
    // callers rely on err rather than on out.
    if (out.size() > max)
      return fail(std::string(name) + " longer than " + std::to_string(max) + " bytes");
    return true;
  }
  // Object member, NULL when absent; a present non-object fails.
  json_object *object(const char *name)
  {
    json_object *x = member(name);
    // A present member of the wrong type is both reported and returned as null, so the caller
    // skips that block exactly as if it were absent.
    if (x && !json_object_is_type(x, json_type_object)) {
      fail(std::string(name) + " must be an object");
      return nullptr;
    }
    return x;
  }
  json_object *array(const char *name, size_t max)
  {
    json_object *x = member(name);
    // max is the capacity of the record's fixed array, so callers can index entries 0 to length-1
    // without further checks. When this fails the array comes back null and nothing from it is
    // filled.
    if (x && (!json_object_is_type(x, json_type_array) || json_object_array_length(x) > max)) {
      fail(std::string(name) + " must be an array of at most " + std::to_string(max) + " entries");
      return nullptr;
    }
    return x;
  }
  // The child gets the same err and the parent's prefix followed by name; the caller supplies any
  // separating dot.
  reader sub(json_object *o, const char *name) const { return {o, err, where + name + "."}; }
};

// Bounds for the record's signed 16-bit fields: signal levels and quality values.
constexpr long long S16_MIN = INT16_MIN, S16_MAX = INT16_MAX;

// Absent o returns false and leaves valid at 0. A present object always sets valid, even {}: that
// gives a block with lac_valid and rac_valid both 0. Each of those flags is set only when its
// member is present and in range.
template <typename T>
bool fill_lac_rac(reader r, json_object *o, uint8_t &valid, T &info)
{
  if (!o)
    return false;
  reader s = r.sub(o, "");
  info.lac_valid = s.num("lac", info.lac, 0, UINT16_MAX);
  info.rac_valid = s.num("rac", info.rac, 0, 255);
  valid = 1;
  return true;
}

void fill_reject(reader r, const char *name, uint8_t &valid, nas_reg_reject_v01 &rej)
{
  // An absent object leaves the reject TLV out. A present one sets valid even when domain or cause
  // fails; the failure still reaches err.
  json_object *o = r.object(name);
  if (!o)
    return;
  reader s = r.sub(o, name);
  s.num("domain", rej.reject_srv_domain, 0, 3);
  s.num("cause", rej.rej_cause, 0, 255);
  valid = 1;
}

bool fill_lte_cells(reader r, json_object *a, uint32_t &len, nas_lte_cell_v01 *cells)
{
  // The caller's array() has already limited the length to NAS_LTE_CELL_LIST_MAX_V01, which keeps
  // cells[i] inside the record.
  if (!a)
    return false;
  len = uint32_t(json_object_array_length(a));
  for (uint32_t i = 0; i < len; i++) {
    reader c = r.sub(json_object_array_get_idx(a, i), "cells.");
    // One non-object entry stops the list and makes this return false. Members missing from an
    // entry stay 0 from the record's earlier zeroing.
    if (!json_object_is_type(c.obj, json_type_object))
      return c.fail("entries must be objects");
    c.num("pci", cells[i].pci, 0, UINT16_MAX);
    c.num("rsrp", cells[i].rsrp, S16_MIN, S16_MAX);
    c.num("rsrq", cells[i].rsrq, S16_MIN, S16_MAX);
    c.num("rssi", cells[i].rssi, S16_MIN, S16_MAX);
    c.num("srxlev", cells[i].srxlev, S16_MIN, S16_MAX);
  }
  return true;
}

}  // namespace

bool fill_serving(json_object *o, nas_serving_system_body_v01 &b, std::string &err)
{
  // Zeroing first makes every TLV invalid and every field 0, so only members given in the key
  // appear. registration_state and the attach states have no valid flag, so when absent they are
  // sent as 0.
  b = {};
  reader r{o, err, ""};
  auto &s = b.serving_system;
  // Later members are still read after a failure; the final result is err.empty(), not any single
  // return value.
  r.num("reg_state", s.registration_state, 0, 4);
  r.num("cs_attach", s.cs_attach_state, 0, 2);
  r.num("ps_attach", s.ps_attach_state, 0, 2);
  if (json_object *a = r.array("radio_if", NAS_RADIO_IF_LIST_MAX_V01)) {
    s.radio_if_len = uint32_t(json_object_array_length(a));
    for (uint32_t i = 0; i < s.radio_if_len; i++) {
      unsigned long long v;
      // Each entry must be an unsigned number up to 255; ["lte"] fails here.
      if (!vant_sim_json_uint(json_object_array_get_idx(a, i), 255, v))
        return r.fail("radio_if entries must be 0 to 255");
      s.radio_if[i] = uint32_t(v);
    }
  }
  bool st = r.num("srv_status", b.detailed_service_info.srv_status, 0, 255);
  bool cap = r.num("srv_capability", b.detailed_service_info.srv_capability, 0, 255);
  // The TLV is sent when either field is given, with the other left at 0.
  b.detailed_service_info_valid = st || cap;
  b.roaming_indicator_valid = r.num("roaming_indicator", b.roaming_indicator, 0, 255);
  b.cell_id_valid = r.num("cell_id", b.cell_id, 0, UINT32_MAX);
  b.lac_valid = r.num("lac", b.lac, 0, UINT16_MAX);
  bool mcc = r.num("mcc", b.current_plmn.mcc, 0, 999);
  bool mnc = r.num("mnc", b.current_plmn.mnc, 0, 999);
  r.num("mnc_3digit", b.current_plmn.mnc_includes_pcs_digit, 0, 1);
  // The PLMN TLV needs mcc or mnc; mnc_3digit alone does not make it valid.
  b.current_plmn_valid = mcc || mnc;
  return err.empty();
}

bool fill_sys_info(json_object *o, nas_sys_info_body_v01 &b, std::string &err)
{
  b = {};
  reader r{o, err, ""};
  // For GSM and WCDMA, each present object turns on its block, and lac and rac each have their own
  // flag.
  fill_lac_rac(r, r.object("gsm"), b.gsm_sys_info_valid, b.gsm_sys_info);
  fill_lac_rac(r, r.object("wcdma"), b.wcdma_sys_info_valid, b.wcdma_sys_info);
  if (json_object *lte = r.object("lte")) {
    b.lte_sys_info_valid = 1;
    // The LTE block is valid whenever "lte" is an object; tac_valid only when tac is given and in
    // range.
    b.lte_sys_info.tac_valid = r.sub(lte, "lte.").num("tac", b.lte_sys_info.tac, 0, UINT16_MAX);
  }
  // Only the presence of the nr5g object counts; its members are not read.
  b.nr5g_sys_info_valid = r.object("nr5g") != nullptr;
  fill_reject(r, "gsm_reject", b.gsm_reg_reject_valid, b.gsm_reg_reject);
  fill_reject(r, "wcdma_reject", b.wcdma_reg_reject_valid, b.wcdma_reg_reject);
  fill_reject(r, "lte_reject", b.lte_reg_reject_valid, b.lte_reg_reject);
  b.sim_rej_info_valid = r.num("sim_reject", b.sim_rej_info, 0, 255);
  return err.empty();
}

bool fill_signal(json_object *o, nas_get_sig_info_resp_msg_v01 &s, nas_get_err_rate_resp_msg_v01 &e,
                 std::string &err)
{
  s = {};
  e = {};
  reader r{o, err, ""};
  // The valid flag is set before the members are read, so {"lte":{}} yields an LTE signal TLV with
  // all fields 0.
  if (json_object *x = r.object("gsm")) {
    s.gsm_sig_info_valid = 1;
    r.sub(x, "gsm.").num("rssi", s.gsm_sig_info, S16_MIN, S16_MAX);
  }
  if (json_object *x = r.object("wcdma")) {
    reader w = r.sub(x, "wcdma.");
    s.wcdma_sig_info_valid = 1;
    w.num("rssi", s.wcdma_sig_info.rssi, S16_MIN, S16_MAX);
    w.num("ecio", s.wcdma_sig_info.ecio, S16_MIN, S16_MAX);
  }
  if (json_object *x = r.object("lte")) {
    reader w = r.sub(x, "lte.");
    s.lte_sig_info_valid = 1;
    w.num("rssi", s.lte_sig_info.rssi, S16_MIN, S16_MAX);
    w.num("rsrq", s.lte_sig_info.rsrq, S16_MIN, S16_MAX);
    w.num("rsrp", s.lte_sig_info.rsrp, S16_MIN, S16_MAX);
    w.num("snr", s.lte_sig_info.snr, S16_MIN, S16_MAX);
  }
  if (json_object *x = r.object("cdma")) {
    reader w = r.sub(x, "cdma.");
    s.cdma_sig_info_valid = 1;
    w.num("rssi", s.cdma_sig_info.rssi, S16_MIN, S16_MAX);
    w.num("ecio", s.cdma_sig_info.ecio, S16_MIN, S16_MAX);
  }
  if (json_object *x = r.object("hdr")) {
    reader w = r.sub(x, "hdr.");
    s.hdr_sig_info_valid = 1;
    w.num("rssi", s.hdr_sig_info.rssi, S16_MIN, S16_MAX);
    w.num("ecio", s.hdr_sig_info.ecio, S16_MIN, S16_MAX);
    w.num("sinr", s.hdr_sig_info.sinr, S16_MIN, S16_MAX);
  }
  if (json_object *x = r.object("tdscdma")) {
    reader w = r.sub(x, "tdscdma.");
    // The TD-SCDMA fields are floats, so each is read as an integer within 16-bit range and
    // converted. v is reused, but a field is written only when its own read succeeds; otherwise it
    // stays 0.0.
    int v = 0;
    s.tdscdma_sig_info_valid = 1;
    if (w.num("rssi", v, S16_MIN, S16_MAX))
      s.tdscdma_sig_info.rssi = float(v);
    if (w.num("rscp", v, S16_MIN, S16_MAX))
      s.tdscdma_sig_info.rscp = float(v);
    if (w.num("ecio", v, S16_MIN, S16_MAX))
      s.tdscdma_sig_info.ecio = float(v);
  }
  // The error-rate record comes from the same key, and only gsm_ber feeds it.
  e.gsm_bit_err_rate_valid = r.num("gsm_ber", e.gsm_bit_err_rate, 0, 255);
  return err.empty();
}

bool fill_cell_location(json_object *o, nas_get_cell_location_info_resp_msg_v01 &c,
                        std::string &err)
{
  c = {};
  reader r{o, err, ""};
  if (json_object *x = r.object("umts")) {
    reader u = r.sub(x, "umts.");
    c.umts_info_valid = 1;
    u.num("cell_id", c.umts_info.cell_id, 0, UINT32_MAX);
    u.num("lac", c.umts_info.lac, 0, UINT16_MAX);
    u.num("uarfcn", c.umts_info.uarfcn, 0, UINT16_MAX);
    u.num("psc", c.umts_info.psc, 0, UINT16_MAX);
    u.num("rscp", c.umts_info.rscp, S16_MIN, S16_MAX);
    u.num("ecio", c.umts_info.ecio, S16_MIN, S16_MAX);
    // The extended UMTS TLV is sent only when rx_level is given.
    c.umts_ext_info_valid = u.num("rx_level", c.umts_ext_info.rx_level, S16_MIN, S16_MAX);
  }
  if (json_object *x = r.object("lte")) {
    reader l = r.sub(x, "lte.");
    c.lte_intra_valid = 1;
    l.num("tac", c.lte_intra.tac, 0, UINT16_MAX);
    l.num("cell_id", c.lte_intra.global_cell_id, 0, UINT32_MAX);
    // The full 32-bit EARFCN goes to its own TLV, while the intra record's field keeps only the
    // low 16 bits. For example, 70000 becomes 4464 there.
    if (l.num("earfcn", c.lte_intra_earfcn, 0, UINT32_MAX)) {
      c.lte_intra_earfcn_valid = 1;
      c.lte_intra.earfcn = uint16_t(c.lte_intra_earfcn);
    }
    // A bad cells list reports into err, but the rest of the lte block has already been filled.
    fill_lte_cells(l, l.array("cells", NAS_LTE_CELL_LIST_MAX_V01), c.lte_intra.cells_len,
                   c.lte_intra.cells);
  }
  if (json_object *a = r.array("lte_inter", NAS_LTE_FREQ_LIST_MAX_V01)) {
    c.lte_inter_valid = 1;
    c.lte_inter.freqs_len = uint32_t(json_object_array_length(a));
    for (uint32_t i = 0; i < c.lte_inter.freqs_len; i++) {
      auto &f = c.lte_inter.freqs[i];
      reader l = r.sub(json_object_array_get_idx(a, i), "lte_inter.");
      // A non-object entry stops the whole key at once, leaving later frequencies unread.
      if (!json_object_is_type(l.obj, json_type_object))
        return l.fail("entries must be objects");
      l.num("earfcn", f.earfcn, 0, UINT32_MAX);
      fill_lte_cells(l, l.array("cells", NAS_LTE_CELL_LIST_MAX_V01), f.cells_len, f.cells);
    }
  }
  if (json_object *x = r.object("nr5g")) {
    reader n = r.sub(x, "nr5g.");
    auto &s = c.nr5g_serving_cell;
    c.nr5g_serving_cell_valid = 1;
    uint32_t tac = 0;
    // The 24-bit TAC is stored high byte first: 0x123456 becomes {0x12, 0x34, 0x56}. 16777216
    // (0x1000000) is out of range.
    if (n.num("tac", tac, 0, 0xFFFFFF)) {
      s.tac[0] = uint8_t(tac >> 16);
      s.tac[1] = uint8_t(tac >> 8);
      s.tac[2] = uint8_t(tac);
    }
    // global_cell_id has no valid flag of its own; absent leaves 0.
    n.u64("cell_id", s.global_cell_id);
    c.nr5g_arfcn_valid = n.num("arfcn", c.nr5g_arfcn, 0, UINT32_MAX);
    n.num("pci", s.pci, 0, UINT16_MAX);
    n.num("rsrp", s.rsrp, S16_MIN, S16_MAX);
    n.num("rsrq", s.rsrq, S16_MIN, S16_MAX);
    n.num("snr", s.snr, S16_MIN, S16_MAX);
  }
  return err.empty();
}

bool fill_rf_band(json_object *o, nas_get_rf_band_info_resp_msg_v01 &b, std::string &err)
{
  b = {};
  reader r{o, err, ""};
  // Only the first entry of each list is ever used, with length 1 when its member is given.
  if (r.num("active_band", b.rf_band_info_ext[0].active_band, 0, UINT16_MAX)) {
    b.rf_band_info_ext_valid = 1;
    b.rf_band_info_ext_len = 1;
  }
  if (r.num("bandwidth", b.rf_bandwidth_info[0].bandwidth, 0, 255)) {
    b.rf_bandwidth_info_valid = 1;
    b.rf_bandwidth_info_len = 1;
  }
  return err.empty();
}

// plmn_names: [{mcc, mnc, long, short}]; fills the answer for (mcc, mnc) when listed.
bool find_plmn_name(json_object *a, uint16_t mcc, uint16_t mnc, nas_get_plmn_name_resp_msg_v01 *resp,
                    std::string &err)
{
  // This reader has no object and serves only to prefix failures. The whole list is checked even
  // after a match, so a bad entry later on still returns false, though resp may already be filled.
  // A null resp only checks the list.
  reader top{nullptr, err, "plmn_names: "};
  if (!json_object_is_type(a, json_type_array))
    return top.fail("must be an array");
  for (size_t i = 0; i < json_object_array_length(a); i++) {
    reader e = top.sub(json_object_array_get_idx(a, i), "");
    if (!json_object_is_type(e.obj, json_type_object))
      return e.fail("entries must be objects");
    uint16_t emcc = 0, emnc = 0;
    std::string lname, sname;
    e.num("mcc", emcc, 0, 999);
    e.num("mnc", emnc, 0, 999);
    e.text("long", lname, NAS_PLMN_NAME_MAX_V01);
    e.text("short", sname, NAS_PLMN_NAME_MAX_V01);
    // Stops at the first entry with any bad member.
    if (!err.empty())
      return false;
    // With duplicate (mcc, mnc) entries, the valid flag makes the first one win.
    if (resp && emcc == mcc && emnc == mnc && !resp->eons_plmn_name_3gpp_valid) {
      auto &n = resp->eons_plmn_name_3gpp;
      resp->eons_plmn_name_3gpp_valid = 1;
      vant_sim_put_counted(n.long_name_len, n.long_name, lname);
      vant_sim_put_counted(n.short_name_len, n.short_name, sname);
    }
  }
  return true;
}

bool fill_home(json_object *o, nas_get_home_network_resp_msg_v01 &h, std::string &err)
{
  h = {};
  reader r{o, err, ""};
  // The home MCC and MNC have no valid flags. mnc_3digit, when given, turns on the extra TLV.
  r.num("mcc", h.home_network.mobile_country_code, 0, 999);
  r.num("mnc", h.home_network.mobile_network_code, 0, 999);
  h.nw2_mnc_pcs_valid = r.num("mnc_3digit", h.mnc_includes_pcs_digit, 0, 1);
  return err.empty();
}

// scan: {after_ms, networks: [{mcc, mnc, status, rat, desc}]}; no networks: no list TLV.
bool fill_scan(json_object *o, nas_perform_incremental_network_scan_ind_msg_v01 &ind,
               unsigned &after_ms, std::string &err)
{
  ind = {};
  reader r{o, err, ""};
  // Set before reading so that an absent after_ms, or an out-of-range one (which also fails),
  // leaves the 1000 ms default. The limit is one hour.
  after_ms = 1000;
  r.num("after_ms", after_ms, 0, 3600000);
  // An absent networks member leaves the list TLV out, but an empty array still sends it, as valid
  // with length 0.
  if (json_object *a = r.array("networks", NAS_3GPP_NETWORK_INFO_LIST_MAX_V01)) {
    ind.nas_3gpp_network_info_valid = 1;
    ind.nas_3gpp_network_info_len = uint32_t(json_object_array_length(a));
    for (uint32_t i = 0; i < ind.nas_3gpp_network_info_len; i++) {
      auto &n = ind.nas_3gpp_network_info[i];
      reader e = r.sub(json_object_array_get_idx(a, i), "networks.");
      if (!json_object_is_type(e.obj, json_type_object))
        return e.fail("entries must be objects");
      std::string desc;
      e.num("mcc", n.mobile_country_code, 0, 999);
      e.num("mnc", n.mobile_network_code, 0, 999);
      e.num("status", n.network_status, 0, 255);
      e.num("rat", n.rat, 0, 255);
      e.text("desc", desc, NAS_NETWORK_DESCRIPTION_MAX_V01);
      // When desc is absent, an empty string is written.
      vant_sim_put_text(n.network_description, desc);
    }
  }
  return err.empty();
}

bool fill_sys_sel(json_object *o, nas_system_selection_body_v01 &p, std::string &err)
{
  p = {};
  reader r{o, err, ""};
  p.mode_pref_valid = r.num("mode_pref", p.mode_pref, 0, UINT16_MAX);
  // band_pref uses u64 because the mask can use all 64 bits.
  p.band_pref_valid = r.u64("band_pref", p.band_pref);
  p.net_sel_pref_valid = r.num("net_sel", p.net_sel_pref.net_sel_pref, 0, 1);
  if (json_object *a = r.array("acq_order", NAS_ACQ_ORDER_LIST_MAX_V01)) {
    p.acq_order_valid = 1;
    p.acq_order_len = uint32_t(json_object_array_length(a));
    for (uint32_t i = 0; i < p.acq_order_len; i++) {
      json_object *v = json_object_array_get_idx(a, i);
      unsigned long long n;
      if (!vant_sim_json_uint(v, 255, n))
        return r.fail("acq_order entries must be 0 to 255");
      p.acq_order[i] = uint32_t(n);
    }
  }
  // This is read with member() rather than array() because the length must be exactly 4, not at
  // most a limit. For example, [1,2,3] fails. The valid flag is set only after all four words
  // parse.
  if (json_object *a = r.member("lte_band_pref")) {
    if (!json_object_is_type(a, json_type_array) || json_object_array_length(a) != 4)
      return r.fail("lte_band_pref must be an array of 4 words");
    for (size_t i = 0; i < 4; i++) {
      unsigned long long n;
      if (!vant_sim_json_uint(json_object_array_get_idx(a, i), UINT64_MAX, n))
        return r.fail("lte_band_pref words must be unsigned 64-bit numbers");
      p.lte_band_pref_ext[i] = n;
    }
    p.lte_band_pref_ext_valid = 1;
  }
  return err.empty();
}
