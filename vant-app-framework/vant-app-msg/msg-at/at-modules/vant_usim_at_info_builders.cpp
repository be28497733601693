// Text builders of the SIM answers the default formatter cannot give.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_abort.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_usim_at_info.h"
#include "vant_usim_ids.h"

namespace {

// A malloc'ed copy of at most max - 1 characters of text.
char *dup_text(const std::string &text, size_t max)
{
  // Clamps the copy to max - 1 characters so that it and its terminator fit in max bytes; with max
  // 64, a 70-character text keeps its first 63.
  size_t n = text.size() < max - 1 ? text.size() : max - 1;
  auto *out = static_cast<char *>(malloc(n + 1));
  VANT_CHECK_ALLOC(out);
  memcpy(out, text.data(), n);
  out[n] = '\0';
  return out;
}

// Shared failure exit: sets status 1 and returns no text.
char *fail(int32_t *status)
{
  *status = 1;
  return nullptr;
}

// A null line gives null, so callers need only one check for a missing object or a missing item.
const char *str_of(vant_data_object *line, uint32_t id)
{
  return line ? vant_data_object_get_item_str_byid(line, id) : nullptr;
}

bool int_of(vant_data_object *line, uint32_t id, int32_t *out)
{
  return line && vant_data_object_get_item_int32_byid(line, id, out) == 0;
}

// An empty IMSI counts as missing. with_name selects the read form, which carries its own "+CIMI:
// " prefix, and the result is capped at 63 characters.
char *cimi_build(vant_data_object *line, int32_t *status, bool with_name)
{
  const char *imsi = str_of(line, E_USIM_PARAM_IMSI);
  if (!imsi || !*imsi) {
    VANT_LOG(VANT_LOG_ERR, "E_USIM_PARAM_IMSI is NULL\n");
    return fail(status);
  }
  return dup_text(with_name ? std::string("+CIMI: ") + imsi : std::string(imsi), 64);
}

std::string quoted(const char *text)
{
  return std::string("\"") + text + "\"";
}

}  // namespace

char *param_cpin_status_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  int32_t state = -1;
  if (!int_of(line, E_USIM_PARAM_CARD_STATE, &state))
    return fail(status);
  // Only states 2, 3 and 7 have text; any other value that reads correctly still returns status 1.
  switch (state) {
  case 2:
    return dup_text("SIM PIN", 16);
  case 3:
    return dup_text("SIM PUK", 16);
  case 7:
    return dup_text("READY", 16);
  default:
    return fail(status);  // the act's CME code tells the client why
  }
}

char *param_clck_status_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  int32_t state = -1;
  if (!int_of(line, E_USIM_PARAM_PINLOCK_STATE, &state))
    return fail(status);
  // State 3 prints "0", states 1, 2, 4 and 5 print "1", and every other value fails.
  if (state == 3)
    return dup_text("0", 4);
  if (state == 1 || state == 2 || state == 4 || state == 5)
    return dup_text("1", 4);
  return fail(status);
}

char *param_cpinr_format_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  const char *sel = str_of(line, E_USIM_PARAM_CPINR_INPUT_PARAM);
  if (!sel) {
    VANT_LOG(VANT_LOG_ERR, "E_USIM_PARAM_CPINR_INPUT_PARAM is NULL\n");
    return fail(status);
  }
  // Logs only the length of the selector, not its text.
  VANT_LOG(VANT_LOG_WARN, "E_USIM_PARAM_CPINR_INPUT_PARAM len[%zu]\n", strlen(sel));  // may carry a code
  // Each row holds a counter element, its name as printed and matched, and the full count printed
  // last, e.g. "SIM PUK,9,10".
  const struct {
    uint32_t id;
    const char *name;
    int full;
    const char *missing;
  } codes[] = {
      {E_USIM_PARAM_PIN_REMAINING_TIMES, "SIM PIN", 3, "E_USIM_PARAM_PIN_REMAINING_TIMES is NULL\n"},
      {E_USIM_PARAM_PIN2_REMAINING_TIMES, "SIM PIN2", 3, "E_USIM_PARAM_PIN2_REMAINING_TIMES is NULL\n"},
      {E_USIM_PARAM_PUK_REMAINING_TIMES, "SIM PUK", 10, "E_USIM_PARAM_PUK_REMAINING_TIMES is NULL\n"},
      {E_USIM_PARAM_PUK2_REMAINING_TIMES, "SIM PUK2", 10, "E_USIM_PARAM_PUK2_REMAINING_TIMES is NULL\n"},
  };
  // All four counters must be present even when only one name is asked for; a single missing
  // counter fails the whole answer.
  int32_t left[4];
  for (int i = 0; i < 4; i++)
    if (!int_of(line, codes[i].id, &left[i])) {
      VANT_LOG(VANT_LOG_ERR, "%s", codes[i].missing);
      return fail(status);
    }
  auto entry = [&](int i) {
    return std::string(codes[i].name) + "," + std::to_string(left[i]) + "," + std::to_string(codes[i].full);
  };
  // "SIM*", matched without regard to case, lists PIN, PUK, PIN2 and PUK2 in that order. Every
  // entry after the first carries its own "+CPINR: " prefix after a CRLF, and the whole text is
  // capped at 255 characters.
  if (strcasecmp(sel, "SIM*") == 0)
    return dup_text(entry(0) + "\r\n+CPINR: " + entry(2) + "\r\n+CPINR: " + entry(1) + "\r\n+CPINR: " + entry(3),
                    256);
  // Otherwise an exact, case-insensitive name picks one entry; e.g. "Sim Pin2" gives "SIM
  // PIN2,3,3".
  for (int i = 0; i < 4; i++)
    if (strcasecmp(sel, codes[i].name) == 0)
      return dup_text(entry(i), 64);
  return fail(status);
}

char *param_cimi_format_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  return cimi_build(line, status, true);
}

char *param_cimi_set_format_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  return cimi_build(line, status, false);
}

char *param_gtsn_get_format_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  const char *first = str_of(line, E_USIM_PARAM_GTSN_VAL);
  const char *second = str_of(line, E_USIM_PARAM_GTSN_VAL_SECOND);
  // Fails only when both elements are missing; if both are present but empty, the answer is an
  // empty text rather than a failure.
  if (!first && !second) {
    VANT_LOG(VANT_LOG_ERR, "E_USIM_PARAM_IMEI is NULL\n");
    return fail(status);
  }
  std::string out;
  if (first && second) {
    // An empty first value is left out but the comma before the second value is kept, giving ,"B".
    if (*first)
      out = quoted(first);
    if (*second)
      out += "," + quoted(second);
  } else {
    const char *only = first ? first : second;
    if (*only)
      out = quoted(only);
  }
  VANT_LOG(VANT_LOG_WARN, "output_str:%s\n", out.c_str());
  return dup_text(out, 128);
}

char *param_gtftidauth_format_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  VANT_LOG(VANT_LOG_WARN, "Enter::test\n");
  const char *challenge = str_of(line, E_USIM_PARAM_GTFTIDAUTH_VAL);
  if (!challenge) {
    VANT_LOG(VANT_LOG_ERR, "E_USIM_PARAM_GTFTIDAUTH_VAL is NULL\n");
    return fail(status);
  }
  // At most 125 characters plus two quotes make 127, which fits the 128-byte cap without cutting
  // off the closing quote.
  std::string out = quoted(std::string(challenge, strnlen(challenge, 125)).c_str());
  VANT_LOG(VANT_LOG_WARN, "output_str:%s\n", out.c_str());
  return dup_text(out, 128);
}
