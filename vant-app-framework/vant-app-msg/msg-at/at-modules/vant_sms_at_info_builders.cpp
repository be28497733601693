// Builders of the +CMGR and +CMGL columns and of the +CMGL=? and +CMGD=? answers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sms_chset.h"
#include "vant_abort.h"
#include "vant_data_find.h"
#include "vant_sms_at_info.h"
#include "vant_sms_ids.h"

namespace {

char *dup_text(const char *text)
{
  char *out = strdup(text);
  VANT_CHECK_ALLOC(out);
  return out;
}

bool format_of(vant_data_object *line, int32_t &format)
{
  return line && vant_data_object_get_item_int32_byid(line, E_SMS_PARAM_SMS_MSG_FORMAT, &format) == 0;
}

}  // namespace

char *param_cmgl_stat_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  static const char *const names[] = {"\"REC UNREAD\"", "\"REC READ\"", "\"STO UNSENT\"",
                                      "\"STO SENT\""};
  int32_t format = 0, stat = 0;
  if (!format_of(line, format) ||
      vant_data_object_get_item_int32_byid(line, E_SMS_PARAM_SMS_MSG_STATUS, &stat) != 0 ||
      uint32_t(stat) > 3) {
    *status = 1;
    return nullptr;
  }
  return dup_text(format ? names[stat] : std::to_string(stat).c_str());
}

char *param_cmgl_data_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  const char *text = line ? vant_data_object_get_item_str_byid(line, E_SMS_PARAM_SMS_TEXT) : nullptr;
  if (!text)
    return nullptr;
  int32_t format = 0;
  if (!format_of(line, format)) {
    *status = 1;
    return nullptr;
  }
  // Only GSM text carries '@' as 0xE6, which goes out as NUL; in the other character sets 0xE6
  // is a character of its own (Latin-1 "ae"). A line without the set is taken as GSM text.
  int32_t cscs = ALPHA_GSM;
  vant_data_object_get_item_int32_byid(line, E_SMS_PARAM_CHARACTER_SET, &cscs);
  if (format && cscs == ALPHA_GSM)
    *status = 3;  // appended raw, 0xE6 standing for NUL
  return dup_text(text);
}

char *param_cmgl_test_build(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  int32_t format = 0;
  if (!format_of(line, format)) {
    *status = 1;
    return nullptr;
  }
  return dup_text(format ? "(\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")"
                         : "(0-4)");
}

char *param_cmgd_test_build(vant_data_object *, int32_t, const char *, int32_t *)
{
  return dup_text("(0-4)");
}

void *param_cmgl_stat_input_build(vant_data_object *obj, int32_t, const char *key, int32_t *status)
{
  bool has = obj && vant_data_get_ele_items_num(VANT_DATA_KIND_OBJECT, obj) > 0;
  if (key && strcmp(key, "+CMGL=") == 0)
    *status = has ? 2 : 1;
  else if (key && strcmp(key, "+CMGL") == 0)
    *status = has ? 1 : 2;
  else
    *status = 2;
  return nullptr;
}
