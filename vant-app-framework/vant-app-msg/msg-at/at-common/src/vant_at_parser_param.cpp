// Checking and converting one parameter; comparing values with compare-table entries.
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_abort.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_log.h"

namespace {

bool is_int_type(int32_t type) { return type >= VANT_DATA_INT8 && type <= VANT_DATA_INT32; }

// Digits with one optional leading "-", within the range of the type.
bool valid_int(const std::string &s, int32_t type)
{
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  if (i == s.size())
    return false;  // "-" alone
  int64_t v = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9')
      return false;
    v = v * 10 + (s[i] - '0');
    // Capping at INT32_MAX + 1 keeps "-2147483648" valid and stops the int64 from overflowing:
    // "99999999999999999999" fails on its eleventh digit.
    if (v > static_cast<int64_t>(INT32_MAX) + 1)
      return false;
  }
  if (s[0] == '-')
    v = -v;
  // Indexed by type, so VANT_DATA_INT8, INT16 and INT32 must be 0, 1 and 2; "128" as INT8 then
  // fails against the limit 127.
  static const int64_t kMin[] = {INT8_MIN, INT16_MIN, INT32_MIN};
  static const int64_t kMax[] = {INT8_MAX, INT16_MAX, INT32_MAX};
  return v >= kMin[type] && v <= kMax[type];
}

int64_t int_value(int32_t type, const void *value)
{
  switch (type) {
    case VANT_DATA_INT8:
      return *static_cast<const int8_t *>(value);
    case VANT_DATA_INT16:
      return *static_cast<const int16_t *>(value);
    default:
      return *static_cast<const int32_t *>(value);
  }
}

}  // namespace

void vant_at_release_value(int32_t type, void *value)
{
  if (!value)
    return;
  if (type >= 0 && type < VANT_DATA_TYPE_COUNT && vant_data_value_ops[type].release)
    vant_data_value_ops[type].release(value);
  else
    free(value);
}

void vant_at_free_params(vant_at_param *params, int32_t count)
{
  // Values are set to null after release, so freeing the same array again does nothing.
  for (int32_t i = 0; params && i < count; i++) {
    vant_at_release_value(params[i].type, params[i].value);
    params[i].value = nullptr;
  }
}

int32_t vant_at_check_input_param_val(int32_t index, const char *text, vant_at_param *params,
                                      const vant_at_cmd_reg *reg)
{
  std::string s(text ? text : "");
  size_t b = s.find_first_not_of(" \t");
  // Only spaces and tabs are trimmed: "  7\t" becomes "7", and an all-blank text becomes empty.
  s = b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t") - b + 1);

  const char *key = reg ? reg->key : "";
  // For a secret command key every log line here shows "***" instead of the parameter text.
  const bool secret = vant_at_is_secret(key);
  const char *shown = secret ? "***" : s.c_str();
  const char *raw_shown = secret ? "***" : (text ? text : "");
  char mask[160];
  const char *key_shown = vant_at_log_mask(key, mask, sizeof mask);

  int32_t type = params[index].type;
  bool stripped = false;
  if (type == VANT_DATA_STRING) {
    uint32_t attr = 0;
    // An index past the spec list takes the last spec, so a repeated final spec covers all later
    // parameters.
    if (reg && reg->param_specs && reg->param_count > 0)
      attr = reg->param_specs[index < reg->param_count ? index : reg->param_count - 1].attr;
    // An empty parameter skips the quote check and is accepted.
    if ((attr & (VANT_AT_PARAM_QUOTED | VANT_AT_PARAM_QUOTED_STRIP)) && !s.empty()) {
      if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        VANT_LOG(VANT_LOG_ERR, "invalid quoted string:%s,%s \n", key_shown, shown);
        return VANT_AT_ERR_NOT_QUOTED;
      }
      if (attr & VANT_AT_PARAM_QUOTED_STRIP) {
        // A quoted "Ab Cd" is stored without its quotes; with only VANT_AT_PARAM_QUOTED the quotes
        // stay in the value.
        s = s.substr(1, s.size() - 2);
        stripped = true;
      }
    }
  } else if (is_int_type(type) && !s.empty() && !valid_int(s, type)) {
    VANT_LOG(VANT_LOG_ERR, "invalid int :%s,%s \n", key_shown, shown);
    return VANT_AT_ERR_NOT_INT;
  }
  VANT_LOG(VANT_LOG_DEBUG, "cmd:%s, param_index:%d strvalue=%s,%s, type=%d\n", key_shown,
           static_cast<int>(index), secret ? "***" : s.c_str(), raw_shown, static_cast<int>(type));

  void *value;
  // A pair of quotes with nothing between gives an empty string value of its own, rather than
  // whatever the converter makes of empty text.
  if (stripped && s.empty()) {
    value = strdup("");
    VANT_CHECK_ALLOC(value);
  } else {
    value = vant_data_value_from_string(type, s.c_str());
  }
  // The previous value of this slot is released first, so checking the same index again does not
  // leak.
  vant_at_release_value(type, params[index].value);
  params[index].id = 0;
  params[index].value = value;
  return 0;
}

int32_t vant_param_val_obj_compare(const vant_data_ele *param, const vant_at_param_cmp_entry *entry)
{
  if (!param || !entry || !param->value) {
    VANT_LOG(VANT_LOG_DEBUG, "cmp:%p %p\n", static_cast<const void *>(param),
             static_cast<const void *>(entry));
    return 1;
  }
  // Integer types compare with entry->value as a number; every other type reads it as a pointer,
  // and the result is 0 for equal, 1 for unequal or missing.
  if (is_int_type(param->type))
    return int_value(param->type, param->value) == static_cast<int64_t>(entry->value) ? 0 : 1;
  const void *other = reinterpret_cast<const void *>(entry->value);
  if (!other)
    return 1;
  if (param->type == VANT_DATA_STRING) {
    VANT_LOG(VANT_LOG_DEBUG, "cmp:%s %s\n", static_cast<const char *>(param->value),
             static_cast<const char *>(other));
    return strcmp(static_cast<const char *>(param->value), static_cast<const char *>(other)) == 0
               ? 0
               : 1;
  }
  return vant_data_value_compare(param->type, param->value, other) == 0 ? 0 : 1;
}
