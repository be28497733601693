// PLMN, cell and frequency locks: items in the modem's NV file system, written and read through
// the m2m adapter. Layouts are little-endian and written whole.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_network_pal.h"

namespace {

// The first three paths are the lock records, each three bytes written by write_rec as enable,
// type and RAT. The next four hold the parameters of an LTE restriction, an NR PCI lock, an NR
// frequency lock and a WCDMA frequency lock. The last-lock items are only read, by
// restore_last_lock, and the mode preference only by get_celllock.
constexpr char kUmtsRec[] = "/nv/item_files/odm/umts_celllock_string";
constexpr char kLteRec[] = "/nv/item_files/odm/celllock_string";
constexpr char kNrRec[] = "/nv/item_files/odm/5g_celllock_string";
constexpr char kLteRestrict[] = "/nv/item_files/modem/lte/rrc/efs/cell_restrict_opt_params";
constexpr char kNrPci[] = "/nv/item_files/modem/nr5g/RRC/pci_lock_info";
constexpr char kNrFreq[] = "/nv/item_files/modem/nr5g/RRC/earfcn_lock";
constexpr char kUmtsFreq[] = "/nv/item_files/wcdma/rrc/wcdma_rrc_freq_lock_item";
constexpr char kPlmnLock[] = "/nv/item_files/odm/plmnlock_string";
constexpr char kLastRat[] = "/nv/item_files/odm/last_rat_string";
constexpr char kLastLte[] = "/nv/item_files/odm/last_celllock_pci_string";
constexpr char kLastNr[] = "/nv/item_files/odm/5g_last_celllock_pci_string";
constexpr char kModePref[] = "/nv/item_files/modem/mmode/mode_pref";

// The PLMN lock item is a 32-bit count followed by 128 three-byte entries: 4 + 3 × 128 = 388
// bytes, which fits under kNvItemMax.
constexpr uint32_t kPlmnEntries = 128;
constexpr uint32_t kPlmnItemSize = 4 + 3 * kPlmnEntries;
// nv_write reads an item's earlier content into a buffer of this size, so at most this many bytes
// of an item are saved before it is overwritten.
constexpr uint32_t kNvItemMax = 500;  // the most a write by path carries

// Each NR band code is paired with its index, which is the band number minus one. Bands below 10
// use the 5xx form and the rest the 50xx form, so 5078 is band 78 and index 77. vant_nr_band_index
// and vant_nr_band_code both search this table.
const struct {
  int32_t code;
  uint32_t index;
} k_nr_bands[] = {{501, 0},   {502, 1},   {503, 2},   {505, 4},   {507, 6},   {508, 7},   {5012, 11},
                  {5014, 13}, {5020, 19}, {5025, 24}, {5028, 27}, {5038, 37}, {5040, 39}, {5041, 40},
                  {5048, 47}, {5050, 49}, {5066, 65}, {5071, 70}, {5077, 76}, {5078, 77}, {5079, 78}};

void put16(uint8_t *p, uint32_t v)
{
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Two 16-bit halves, low half first: 1300 (0x514) becomes 14 05 00 00.
void put32(uint8_t *p, uint32_t v)
{
  put16(p, v);
  put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t *p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t get32(const uint8_t *p)
{
  return get16(p) | get16(p + 2) << 16;
}

// An item as it was before a lock request wrote it; an item that could not be read goes back
// empty.
struct earlier_item {
  std::string path;
  // Empty when the earlier read failed; put_back then writes a zero-length item in its place.
  std::vector<uint8_t> bytes;
};
// The items the current request wrote, on the thread that runs it.
thread_local std::vector<earlier_item> *t_written = nullptr;

// While a lock request runs (t_written set), it first saves the item's current content and records
// it for put_back only when the write succeeds. Outside a request nothing is read or recorded.
bool nv_write(const char *path, const void *data, uint32_t len)
{
  earlier_item earlier{path, {}};
  if (t_written) {
    // got goes in as the buffer's capacity and comes back as the number of bytes read, which
    // bounds the saved copy.
    std::vector<uint8_t> buf(kNvItemMax);
    uint32_t got = kNvItemMax;
    if (vant_m2m_pal_read_nv_by_path(path, buf.data(), &got, 0) == 0)
      earlier.bytes.assign(buf.begin(), buf.begin() + got);
  }
  // The saved copy is kept only after a successful write, so a failed write is never put back.
  if (vant_m2m_pal_write_nv_by_path(path, data, len) == 0) {
    if (t_written)
      t_written->push_back(std::move(earlier));
    return true;
  }
  VANT_LOG(VANT_LOG_ERR, "Writing EFS failed");
  return false;
}

// Writes the items back as they were, the last written first.
void put_back(const std::vector<earlier_item> &written)
{
  // Going from last to first means a path written twice in one request ends with its oldest saved
  // content. A failed write-back is logged and the loop goes on with the rest.
  for (auto it = written.rbegin(); it != written.rend(); ++it)
    if (vant_m2m_pal_write_nv_by_path(it->path.c_str(), it->bytes.data(),
                                      static_cast<uint32_t>(it->bytes.size())) != 0)
      VANT_LOG(VANT_LOG_CRIT, "lock item %s not put back\n", it->path.c_str());
}

// Reads up to cap bytes; the item must fit.
bool nv_read(const char *path, void *buf, uint32_t cap, uint32_t *got = nullptr)
{
  // len goes in as the capacity and comes back as the bytes read; got is set only on success.
  uint32_t len = cap;
  if (vant_m2m_pal_read_nv_by_path(path, buf, &len, 0) != 0)
    return false;
  if (got)
    *got = len;
  return true;
}

// The record layout is enable, type, RAT. An LTE frequency lock writes {1, 1, 0}, an NR PCI lock
// {1, 0, 1}, a WCDMA frequency lock {1, 1, 2} and a clear {0, 0, 0}.
bool write_rec(const char *path, uint8_t enable, uint8_t type, uint8_t rat)
{
  const uint8_t rec[3] = {enable, type, rat};
  return nv_write(path, rec, sizeof rec);
}

// The LTE cell-restriction item: the frequency form (type 1) or the PCI form.
bool write_lte_restrict(uint32_t type, uint32_t earfcn, uint32_t pci)
{
  // A 36-byte item starting with 2, then 5, 30 and 90 as 32-bit words at offsets 8, 12 and 16. The
  // PCI form puts the EARFCN at 20 and the PCI in 16 bits at 24; the frequency form puts the
  // EARFCN at both 28 and 32. Every other byte is zero, so writing one form clears the other's
  // fields. get_celllock reads the same offsets back.
  uint8_t item[36] = {2};
  put32(item + 8, 5);
  put32(item + 12, 30);
  put32(item + 16, 90);
  if (type == 1) {
    put32(item + 28, earfcn);
    put32(item + 32, earfcn);
  } else {
    put32(item + 20, earfcn);
    put16(item + 24, pci);
  }
  return nv_write(kLteRestrict, item, sizeof item);
}

// The LTE record (type 1 for frequency, 0 otherwise) is written before the restriction item. When
// the second write fails the record is already changed; inside a lock request put_back restores
// it.
bool lte_lock(uint32_t type, uint32_t earfcn, uint32_t pci)
{
  VANT_LOG(VANT_LOG_DEBUG, "Enter LTE Mode");
  if (!write_rec(kLteRec, 1, type == 1 ? 1 : 0, 0))
    return false;
  if (!write_lte_restrict(type, earfcn, pci)) {
    VANT_LOG(VANT_LOG_ERR, type == 1 ? "lock arfcn failed" : "lock PCI failed");
    return false;
  }
  return true;
}

// Writes the NR record as a PCI lock (type 0, RAT 1), then a 12-byte item: PCI at 0, ARFCN at 4,
// SCS in 16 bits at 8 and the band index in 16 bits at 10. get_celllock turns that index back into
// a band code.
bool nr_pci_lock(uint32_t arfcn, uint32_t pci, uint32_t scs, uint32_t band_index)
{
  VANT_LOG(VANT_LOG_DEBUG, "Enter Lock NR PCI  Mode");
  if (!write_rec(kNrRec, 1, 0, 1))
    return false;
  uint8_t item[12] = {};
  put32(item, pci);
  put32(item + 4, arfcn);
  put16(item + 8, scs);
  put16(item + 10, band_index);
  if (!nv_write(kNrPci, item, sizeof item)) {
    VANT_LOG(VANT_LOG_ERR, "lock 5G PCI failed");
    return false;
  }
  return true;
}

// Writes the NR record as a frequency lock (type 1, RAT 1), then an 8-byte item: the ARFCN, then
// the SCS cut to its low 16 bits and stored as a 32-bit word.
bool nr_freq_lock(uint32_t arfcn, uint32_t scs)
{
  VANT_LOG(VANT_LOG_DEBUG, "Enter Lock NR frequency Mode");
  if (!write_rec(kNrRec, 1, 1, 1))
    return false;
  uint8_t item[8] = {};
  put32(item, arfcn);
  put32(item + 4, scs & 0xFFFF);
  if (!nv_write(kNrFreq, item, sizeof item)) {
    VANT_LOG(VANT_LOG_ERR, "lock 5G earfcn failed");
    return false;
  }
  return true;
}

// Re-applies the last cell lock the modem recorded.
bool restore_last_lock()
{
  // A nonzero first byte of the last-RAT item selects NR and zero selects LTE. Up to 16 bytes are
  // read, but only the first is looked at.
  uint8_t rat[16] = {};
  if (!nv_read(kLastRat, rat, sizeof rat)) {
    VANT_LOG(VANT_LOG_ERR, "Reading EFS failed");
    return false;
  }
  if (rat[0] != 0) {
    uint8_t last[12] = {};
    if (!nv_read(kLastNr, last, sizeof last)) {
      VANT_LOG(VANT_LOG_ERR, "Reading EFS failed");
      return false;
    }
    // The last NR item has the PCI lock item's layout, so its fields go back in nr_pci_lock's
    // argument order: ARFCN from offset 4, PCI from 0.
    return nr_pci_lock(get32(last + 4), get32(last), get16(last + 8), get16(last + 10));
  }
  uint8_t last[16] = {};
  if (!nv_read(kLastLte, last, sizeof last)) {
    VANT_LOG(VANT_LOG_ERR, "Reading EFS failed");
    return false;
  }
  // The last LTE item holds the EARFCN at 0 and the PCI in 16 bits at 4, and is re-applied as a
  // PCI lock (type 0).
  return lte_lock(0, get32(last), get16(last + 4));
}

// lock_param_count picks the action. A count of 1 with the lock disabled clears the records, and 1
// with it enabled re-applies the last recorded lock. Any other count below 4 does nothing and
// succeeds. A count of 4 or more applies a lock by lock_rat (0 LTE, 1 NR, 2 WCDMA); any other RAT
// succeeds without a write.
bool set_celllock(const vant_network_settings *s)
{
  uint8_t enable = uint8_t(s->cell_lock_enable);
  if (s->lock_param_count == 1 && enable == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "SIM1:delete cell_res efs");
    // All three are cleared even when one fails. The WCDMA record's result is not counted: a
    // modem without that item still clears its LTE and NR locks.
    write_rec(kUmtsRec, 0, 0, 0);
    bool lte = write_rec(kLteRec, 0, 0, 0);
    bool nr = write_rec(kNrRec, 0, 0, 0);
    return lte && nr;
  }
  if (s->lock_param_count == 1)
    return restore_last_lock();
  if (s->lock_param_count < 4)
    return true;
  uint8_t type = uint8_t(s->lock_type);
  switch (s->lock_rat) {
  case 2:
    VANT_LOG(VANT_LOG_DEBUG, "Enter WCDMA mode");
    if (type != 1)
      return true;  // refused before it gets here
    {
      uint8_t uarfcn[2];
      // The 2-byte UARFCN item goes first, then the WCDMA record {1, 1, 2}; only the frequency
      // form (type 1) gets here.
      put16(uarfcn, s->lock_arfcn);
      if (vant_m2m_pal_write_nv_by_path(kUmtsFreq, uarfcn, sizeof uarfcn) != 0) {
        VANT_LOG(VANT_LOG_ERR, "writing wcdma uarfcn failed");
        return false;
      }
    }
    return write_rec(kUmtsRec, 1, 1, 2);
  case 0:
    // For the frequency form the EARFCN is also passed as the PCI argument, which
    // write_lte_restrict ignores in that form.
    if (lte_lock(type, s->lock_arfcn, type == 1 ? s->lock_arfcn : s->lock_pci))
      return true;
    VANT_LOG(VANT_LOG_ERR, "vant_user_lock_cellcfg_exec executed failed");
    return false;
  case 1:
    if (type == 1 ? nr_freq_lock(s->lock_arfcn, s->lock_scs)
                  : nr_pci_lock(s->lock_arfcn, s->lock_pci, s->lock_scs, s->lock_nr_band))
      return true;
    VANT_LOG(VANT_LOG_ERR, "odm_user_lock_5gcellcfg_exec executed failed");
    return false;
  default:
    return true;
  }
}

// When enabled, 5 or 6 ASCII digits are packed as nibbles into the first entry with a count of 1.
// When disabled, the whole item is written as zeros, which get_plmnlock reads back as count 0,
// disabled.
bool set_plmnlock(const vant_network_settings *s)
{
  uint8_t item[kPlmnItemSize] = {};
  size_t n = strnlen(s->plmn_lock, sizeof s->plmn_lock);
  VANT_LOG(VANT_LOG_DEBUG, "plmn is %s len is:%d", s->plmn_lock, int(n));
  if (s->plmn_lock_enable != 0) {
    if (n != 5 && n != 6)
      return false;  // the act checks this; a record never carries fewer digits
    uint8_t d[6] = {};
    for (size_t i = 0; i < n; i++)
      d[i] = uint8_t(s->plmn_lock[i] - '0');
    put32(item, 1);
    // Entry layout: byte 0 is digit1 | digit2 << 4, byte 1 is digit3 | (digit6 or 0xF) << 4, byte
    // 2 is digit4 | digit5 << 4. "310260" gives 13 00 62, and "26205" gives 62 F2 50.
    item[4] = uint8_t(d[0] | d[1] << 4);
    item[5] = uint8_t(d[2] | (n == 6 ? d[5] : 0xF) << 4);
    item[6] = uint8_t(d[3] | d[4] << 4);
  }
  return nv_write(kPlmnLock, item, sizeof item);
}

// The three records are read independently, and only when all three reads fail is the lock
// reported disabled. An enabled WCDMA record is checked first and wins over LTE and NR.
void get_celllock(vant_network_settings *s)
{
  uint8_t umts[3] = {}, lte[3] = {}, nr[3] = {};
  bool u = nv_read(kUmtsRec, umts, 3), l = nv_read(kLteRec, lte, 3), n = nv_read(kNrRec, nr, 3);
  if (!u && !l && !n) {
    VANT_LOG(VANT_LOG_INFO, "UE read ODM cell lock efs failed");
    s->cell_lock_enable = 0;
    return;
  }
  // The buffer starts as 0xFF bytes, so a failed read yields 0xFFFFFFFF, which matches none of the
  // preference values tested below.
  auto mode_pref = [](uint32_t &out) {
    uint8_t buf[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    bool ok = nv_read(kModePref, buf, sizeof buf);
    out = get32(buf);
    return ok;
  };
  uint32_t pref = 0;
  if (umts[0] == 1) {
    // The WCDMA lock is reported only when the mode preference reads 8. Otherwise, or when the
    // preference cannot be read, the fields stay as the caller passed them.
    if (!mode_pref(pref) || pref != 8)
      return;
    uint8_t uarfcn[2] = {};
    if (nv_read(kUmtsFreq, uarfcn, sizeof uarfcn)) {
      s->lock_arfcn = get16(uarfcn);
      s->cell_lock_enable = umts[0];
      s->lock_rat = umts[2];
      s->lock_type = umts[1];
    } else {
      // Without the UARFCN item only the enable flag is set, and it is taken from the LTE record.
      s->cell_lock_enable = lte[0];
    }
    return;
  }
  // Both on: the modem's mode preference says which one rules; one alone reports itself.
  bool lte_report = lte[0] == 1;
  // With neither LTE nor NR enabled, the LTE record's first byte is reported as it is; the array
  // starts zeroed, so it is 0 when the read failed.
  if (lte[0] != 1 && nr[0] != 1) {
    s->cell_lock_enable = lte[0];
    return;
  }
  uint8_t restrict_item[36] = {};
  // An enabled LTE lock needs the restriction item for its parameters. If that item cannot be
  // read, the lock is reported disabled, whichever RAT would have been reported.
  if (lte[0] == 1 && !nv_read(kLteRestrict, restrict_item, sizeof restrict_item)) {
    s->cell_lock_enable = 0;
    return;
  }
  if (lte[0] == 1 && nr[0] == 1) {
    if (!mode_pref(pref))
      return;
    // Mode preference 16 reports the LTE lock and 64 the NR lock. Any other value reports
    // disabled, and an unreadable preference leaves the fields untouched.
    if (pref != 16 && pref != 64) {
      s->cell_lock_enable = 0;
      return;
    }
    lte_report = pref == 16;
  }
  if (lte_report) {
    s->cell_lock_enable = lte[0];
    s->lock_rat = lte[2];
    s->lock_type = lte[1];
    // Type 0 is the PCI form (EARFCN at 20, PCI at 24); any other type reads the frequency form's
    // EARFCN at 28.
    if (lte[1] == 0) {
      s->lock_arfcn = get32(restrict_item + 20);
      s->lock_pci = get16(restrict_item + 24);
    } else {
      s->lock_arfcn = get32(restrict_item + 28);
    }
    return;
  }
  s->cell_lock_enable = nr[0];
  s->lock_rat = nr[2];
  s->lock_type = nr[1];
  // Each buffer starts zeroed, so a read that fails reports zeros.
  if (nr[1] == 1) {
    uint8_t item[8] = {};
    nv_read(kNrFreq, item, sizeof item);
    s->lock_arfcn = get32(item);
    s->lock_scs = get32(item + 4);
  } else {
    uint8_t item[12] = {};
    nv_read(kNrPci, item, sizeof item);
    s->lock_pci = get32(item);
    s->lock_arfcn = get32(item + 4);
    s->lock_scs = get16(item + 8);
    // An index missing from k_nr_bands comes back as the index itself.
    int32_t code = vant_nr_band_code(get16(item + 10));
    s->lock_nr_band = uint32_t(code);
  }
}

void get_plmnlock(vant_network_settings *s)
{
  uint8_t item[kPlmnItemSize] = {};
  uint32_t got = 0;
  nv_read(kPlmnLock, item, sizeof item, &got);
  VANT_LOG(VANT_LOG_DEBUG, "plmn_len is:%d", int(got));
  uint32_t count = get32(item);
  // The cap keeps the loop inside the 388-byte item.
  if (count > kPlmnEntries)
    count = kPlmnEntries;
  s->plmn_lock_enable = count ? 1 : 0;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t *e = item + 4 + 3 * i;
    // This undoes set_plmnlock's packing. The sixth digit is byte 1's high nibble, used only when
    // that nibble is not 0xF (byte 1 ≤ 0xEF). So 62 F2 50 gives 2, 6, 2, 0, 5 and stops at five:
    // "26205".
    const int digits[6] = {e[0] & 0xF, e[0] >> 4, e[1] & 0xF, e[2] & 0xF, e[2] >> 4, e[1] >> 4};
    std::string text;
    for (int k = 0; k < (e[1] <= 0xEF ? 6 : 5); k++)
      text += std::to_string(digits[k]);
    // Every entry overwrites plmn_lock, so only the last of count entries is reported. Clearing
    // first keeps a sixth digit of an earlier value from trailing a five-digit one.
    memset(s->plmn_lock, 0, sizeof s->plmn_lock);
    memcpy(s->plmn_lock, text.data(), std::min<size_t>(text.size(), 6));
  }
  VANT_LOG(VANT_LOG_INFO, "get plmnlog en: %d, plmn: %s", int(s->plmn_lock_enable), s->plmn_lock);
}

}  // namespace

// Accepts the 501–599 or 5001–5999 form and answers 0 with *index = band − 1 only when that index
// is in k_nr_bands; otherwise it answers −1 and leaves *index untouched. 5078 and 578 both give
// 77, while 504 gives −1 because index 3 is not listed.
int vant_nr_band_index(int32_t code, uint32_t *index)
{
  // Both numberings name the same band.
  int32_t band = code >= 501 && code <= 599 ? code - 500 : code >= 5001 && code <= 5999 ? code - 5000 : 0;
  for (const auto &b : k_nr_bands)
    if (band > 0 && b.index == uint32_t(band - 1)) {
      *index = b.index;
      return 0;
    }
  return -1;
}

// The first entry with this index gives its code in the table's form (501 for index 0, 5078 for
// 77).
int32_t vant_nr_band_code(uint32_t index)
{
  for (const auto &b : k_nr_bands)
    if (b.index == index)
      return b.code;
  return int32_t(index);
}

// t_written points at this call's list only while the groups are written, cell group before PLMN
// group, and a failed cell group stops the PLMN group from being tried. It is cleared before
// put_back runs.
int vant_network_pal_set_locks(const vant_network_settings *s)
{
  // All groups or none: a failed item puts back every item the request had written.
  std::vector<earlier_item> written;
  t_written = &written;
  bool ok = (!s->cell_lock_valid || set_celllock(s)) && (!s->plmn_lock_valid || set_plmnlock(s));
  t_written = nullptr;
  if (ok)
    return 0;
  put_back(written);
  return -1;
}

// Only the restriction item is written, so the lock record stays as it was. The result is 1 on
// success and 0 on failure, unlike the 0/−1 of the other entry points.
int vant_ltelock_pci_exec(uint32_t earfcn, uint32_t pci)
{
  if (write_lte_restrict(0, earfcn, pci))
    return 1;
  VANT_LOG(VANT_LOG_ERR, "In disable both pci & earfcn, Writing EFS failed");
  return 0;
}

int vant_ltelock_freq_exec(uint32_t earfcn)
{
  if (write_lte_restrict(1, earfcn, 0))
    return 1;
  VANT_LOG(VANT_LOG_ERR, "In disable both pci & earfcn, Writing EFS failed");
  return 0;
}

void vant_network_pal_get_locks(vant_network_settings *s)
{
  if (s->cell_lock_valid)
    get_celllock(s);
  if (s->plmn_lock_valid)
    get_plmnlock(s);
}
