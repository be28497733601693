/*
 * Answers one key per call by scanning the file from its start. find_value trims each line and
 * tracks whether the last header names the wanted section. It hands the text after '=' on the
 * first matching key line to value_of. ini_gets copies that value, or the default, into the
 * caller's buffer, cut to fit.
 */
#include "ini_reader.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool is_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trim(const std::string &s)
{
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b]))
    b++;
  while (e > b && is_blank(s[e - 1]))
    e--;
  return s.substr(b, e - b);
}

bool same_name(const std::string &a, const char *b)
{
  return strcasecmp(a.c_str(), b) == 0;
}

// The value part of a key line, as described in the header.
std::string value_of(const std::string &raw)
{
  std::string v = trim(raw);
  if (!v.empty() && v[0] == '"') {
    size_t close = v.find('"', 1);
    return close == std::string::npos ? v.substr(1) : v.substr(1, close - 1);
  }
  // Starting at 1 keeps v[0], which is never blank after trim. For "a#b # comment" the cut falls
  // at index 4, the '#' after a blank, which gives "a#b".
  for (size_t i = 1; i < v.size(); i++) {
    if ((v[i] == ';' || v[i] == '#') && is_blank(v[i - 1]))
      return trim(v.substr(0, i));
  }
  return v;
}

struct file_closer {
  void operator()(FILE *f) const { fclose(f); }
};

// Frees getline's buffer on every return path; getline grows the buffer as needed, so lines of any
// length are read.
struct line_buffer {
  char *text = nullptr;
  size_t cap = 0;
  ~line_buffer() { free(text); }
};

// Finds the key; true with its value when the file has it.
bool find_value(const char *section, const char *key, const char *filename, std::string *out)
{
  if (!filename || !key || !*key)
    return false;
  std::unique_ptr<FILE, file_closer> f(fopen(filename, "re"));
  if (!f)
    return false;
  const char *wanted = section ? section : "";
  bool in_section = *wanted == '\0';  // the part before any section header
  line_buffer line;
  ssize_t n;
  while ((n = getline(&line.text, &line.cap, f.get())) >= 0) {
    std::string s = trim(std::string(line.text, static_cast<size_t>(n)));
    if (s.empty() || s[0] == ';' || s[0] == '#')
      continue;
    // A line such as "[ -f /x ] && exit 0" does not end in ']', so it is not a header and the
    // current section goes on.
    if (s[0] == '[' && s.back() == ']') {
      in_section = same_name(trim(s.substr(1, s.size() - 2)), wanted);
      continue;
    }
    if (!in_section)
      continue;
    size_t eq = s.find('=');
    if (eq == std::string::npos || !same_name(trim(s.substr(0, eq)), key))
      continue;
    *out = value_of(s.substr(eq + 1));
    return true;
  }
  return false;
}

}  // namespace

int ini_gets(const char *section, const char *key, const char *default_value, char *buffer,
             int size, const char *filename)
{
  if (!buffer || size < 1)
    return 0;
  std::string value;
  if (!find_value(section, key, filename, &value))
    value = default_value ? default_value : "";
  // At most size - 1 characters are kept: with size 4, "[555" becomes "[55" and 3 is returned.
  size_t n = value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
  memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
