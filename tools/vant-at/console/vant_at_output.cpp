/*
 * Turns daemon frames into console text: CRs are stripped so CR LF shows as LF, URCs gain a
 * closing LF, and other frame types become short notes.
 */
#include "vant_at_output.h"

#include <cstdio>

std::string vant_at_for_terminal(const std::string &text)
{
  std::string out;
  for (char ch : text)
    if (ch != '\r')
      out.push_back(ch);
  return out;
}

std::string vant_at_frame_display(const vant_client_frame &f)
{
  char note[96];
  switch (f.type) {
    case VANT_FRAME_RESULT:
      return vant_at_for_terminal(vant_client_frame_text(f));
    case VANT_FRAME_URC:
      // The added LF keeps the next output off the URC's line.
      return vant_at_for_terminal(vant_client_frame_text(f)) + "\n";
    case VANT_FRAME_OPEN_ACK:
      return "";  // the settings the daemon reports on open; nothing to show
    case VANT_FRAME_NOT_AT:
      snprintf(note, sizeof note, "[message type %d, %zu bytes]\n", f.msg_type, f.payload.size());
      return note;
    default:
      snprintf(note, sizeof note, "[frame type %u, code %d, %zu bytes]\n", f.type, f.code, f.payload.size());
      return note;
  }
}

bool vant_at_answer_ok(const vant_client_frame &f)
{
  std::string text = vant_client_frame_text(f);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  // Both must hold: code 0 and, once trailing CR and LF are cut, a final "OK"; "\r\nOK\r\n" with
  // code 1 is no success.
  return f.code == 0 && text.size() >= 2 && text.compare(text.size() - 2, 2, "OK") == 0;
}
