/*
 * Takes console input apart from the front of one buffer: command lines, pieces of entry text, or
 * a line's rest to drop; a partial tail stays for the next read.
 */
#include "vant_at_input.h"

bool vant_at_take_line(std::string &input, std::string *line)
{
  size_t nl = input.find('\n');
  if (nl == std::string::npos)
    return false;
  *line = input.substr(0, nl);
  input.erase(0, nl + 1);
  while (!line->empty() && (line->back() == '\r' || line->back() == ' '))
    line->pop_back();
  return true;
}

bool vant_at_take_entry_piece(std::string &input, std::string *text, char *end, bool *ends_entry)
{
  static const char kEnds[] = {'\n', VANT_AT_CTRL_Z, VANT_AT_ESC, '\0'};
  size_t at = input.find_first_of(kEnds);
  if (at == std::string::npos)
    return false;
  *text = input.substr(0, at);
  *ends_entry = input[at] != '\n';
  *end = *ends_entry ? input[at] : '\r';
  // Only the CR of a CR LF goes: "Hi\r\n" gives "Hi" then CR, while a CR before Ctrl-Z or ESC
  // stays in the text.
  if (!*ends_entry && !text->empty() && text->back() == '\r')
    text->pop_back();
  input.erase(0, at + 1);
  return true;
}

bool vant_at_drop_line(std::string &input)
{
  size_t nl = input.find('\n');
  input.erase(0, nl == std::string::npos ? input.size() : nl + 1);
  return nl != std::string::npos;
}
