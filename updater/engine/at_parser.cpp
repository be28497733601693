/*
 * Splits an AT response in one pass. Result codes are found by search; each character then feeds
 * line building, quoted-string collection and comma-field cutting at once. The field cutting uses
 * the backward and forward token scans. GetAtParser hands out one instance made on first use.
 */
#include "at_parser.h"

#include <algorithm>

#include "text_convert.h"

namespace {

bool IsDelimiter(char c)
{
  return c == '(' || c == ')' || c == '\r' || c == '\n' || c == ':' || c == ',' || c == '=';
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A "+" between the previous line end and pos marks an information line's command name.
bool CommandNameBefore(const CStringA &text, size_t pos)
{
  // For "+CGMR: 1.0" at the colon the scan meets '+' first and answers true; for "Time: 12" it
  // reaches the line start and answers false.
  while (pos > 0) {
    char c = text[--pos];
    if (IsLineEnd(c))
      return false;
    if (c == '+')
      return true;
  }
  return false;
}

}  // namespace

CAtParser *GetAtParser()
{
  // Created on the first call and never deleted.
  static CAtParser *parser = new CAtParser;
  return parser;
}

void CAtParser::ParseAtResponse(const CStringA &response, CStringArray &results, CStringArray &quoted,
                                CStringArray &fields, CStringArray &lines) const
{
  // The lowercase form is added only when the uppercase one is absent, so results holds at most
  // one OK entry and one ERROR entry, and both can appear.
  if (response.Find("OK") >= 0)
    results.Add(L"OK");
  else if (response.Find("ok") >= 0)
    results.Add(L"ok");
  if (response.Find("ERROR") >= 0)
    results.Add(L"ERROR");
  else if (response.Find("error") >= 0)
    results.Add(L"error");

  CStringA line, quote;
  bool inLine = false, inQuotes = false;
  int fieldCount = 0;
  for (size_t i = 0; i < response.size(); ++i) {
    const char c = response[i];

    // Line ends before a line starts are skipped, and a line is added only at its line end, so a
    // last line without one is not added.
    if (!inLine) {
      if (!IsLineEnd(c)) {
        inLine = true;
        line += c;
      }
    } else if (IsLineEnd(c)) {
      lines.Add(CStringAToW(line));
      line.Empty();
      inLine = false;
    } else if (c == ':') {
      if (CommandNameBefore(response, i))
        line.Empty();  // the line keeps what follows the command name's colon
    } else {
      line += c;
    }

    if (inQuotes) {
      if (c == '"') {
        quoted.Add(CStringAToW(quote));
        inQuotes = false;
      } else {
        quote += c;
      }
      continue;
    }
    quote.Empty();
    if (c == '"') {
      inQuotes = true;
    } else if (c == ',') {
      CStringA before, after;
      int ended;
      // For "+X: 1,"a",2\r\n" the first comma adds " 1" and "a", and the second adds "2". That
      // token ends at a line end (1), so the next line's first comma again takes the field before
      // it.
      if (fieldCount == 0) {
        ended = TokenizeAtResponse(response, static_cast<int>(i), before, after);
        fields.Add(CStringAToW(before));
      } else {
        ended = ReadResponseToken(response, static_cast<int>(i), after);
      }
      fields.Add(CStringAToW(after));
      fieldCount = ended == 1 ? 0 : fieldCount + 1;
    }
  }
}

int CAtParser::TokenizeAtResponse(const CStringA &text, int commaPos, CStringA &before, CStringA &after) const
{
  TokenizeAtFields(text, commaPos, before);
  return ReadResponseToken(text, commaPos, after);
}

void CAtParser::TokenizeAtFields(const CStringA &text, int pos, CStringA &token) const
{
  // Scans back to the previous unquoted delimiter, dropping quote marks, then reverses. The result
  // is appended to token rather than replacing it.
  CStringA reversed;
  bool inQuotes = false;
  for (int i = pos - 1; i >= 0 && i < text.GetLength(); --i) {
    const char c = text[static_cast<size_t>(i)];
    if (c == '"')
      inQuotes = !inQuotes;
    else if (!inQuotes && IsDelimiter(c))
      break;
    else
      reversed += c;
  }
  std::reverse(reversed.begin(), reversed.end());
  token += reversed;
}

int CAtParser::ReadResponseToken(const CStringA &text, int pos, CStringA &token) const
{
  bool inQuotes = false;
  for (int i = pos + 1; i >= 0 && i < text.GetLength(); ++i) {
    const char c = text[static_cast<size_t>(i)];
    if (c == '"')
      inQuotes = !inQuotes;
    else if (!inQuotes && IsDelimiter(c))
      return IsLineEnd(c) ? 1 : 0;
    else
      token += c;
  }
  return 0;
}

void CAtParser::SplitString(const CStringA &text, char separator, CStringArray &parts) const
{
  CStringA part;
  for (char c : text) {
    if (c == separator) {
      parts.Add(CStringAToW(part.Trim()));
      part.Empty();
    } else {
      part += c;
    }
  }
  // A trailing separator adds no part, but an empty part between two separators is kept: "a,,b,"
  // gives "a", "", "b".
  if (!part.IsEmpty())
    parts.Add(CStringAToW(part.Trim()));
}
