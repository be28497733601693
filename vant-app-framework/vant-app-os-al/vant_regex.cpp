/*
 * Compiles the pattern on each call, runs it once and frees it; nothing is cached between calls.
 * Is_valid_Mac applies a fixed pattern and logs the outcome either way.
 */
#include "vant_regex.h"

#include <regex.h>

#include "vant_log.h"

int vant_regex_match(const char *pattern, const char *text)
{
  if (!pattern || !text)
    return 1;
  regex_t re;
  if (regcomp(&re, pattern, REG_EXTENDED) != 0)
    return 1;
  regmatch_t match[10];
  int rc = regexec(&re, text, 10, match, 0);
  regfree(&re);
  // Any regexec failure, not only a non-match, gives 1.
  return rc == 0 ? 0 : 1;
}

int Is_valid_Mac(const char *text)
{
  static const char pattern[] = "^([0-9a-fA-F]{2})(([\\s:][0-9a-fA-F]{2}){5})$";
  if (vant_regex_match(pattern, text) == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "Yes Match!!! \n");
    return 1;
  }
  VANT_LOG(VANT_LOG_ERR, "No Match!!! \n");
  return 0;
}
