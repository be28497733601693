/*
 * Sends engine window messages and message boxes to whichever sink is installed, or else to a null
 * sink that posts nothing and prints boxes to standard error. The installed pointer is atomic, so
 * one thread can swap it while others read it without a lock. PostWindowText frees the heap text
 * whenever no window took it.
 */
#include "window_sink.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "text_convert.h"

namespace {

// Console mode: nothing is posted; a box is told on standard error, as there is no window.
class NullSink : public WindowSink {
 public:
  bool Post(UpdWindow, unsigned, uintptr_t, intptr_t) override { return false; }
  intptr_t Send(UpdWindow, unsigned, uintptr_t, intptr_t) override { return 0; }
  void MessageBox(const CStringW &text) override
  {
    std::fprintf(stderr, "%s\n", CStringWToA(text).c_str());
  }
};

NullSink g_nullSink;
std::atomic<WindowSink *> g_sink{nullptr};

}  // namespace

WindowSink &CurrentWindowSink()
{
  WindowSink *s = g_sink.load();
  return s ? *s : g_nullSink;
}

void SetWindowSink(WindowSink *sink) { g_sink.store(sink); }

void PostWindowText(UpdWindow window, unsigned message, char *text, intptr_t lParam)
{
  // A null window, or a false Post (always the case for the null sink), means nobody owns the
  // text, so it is freed with delete[], matching NewWindowText's new[].
  if (!window || !CurrentWindowSink().Post(window, message, reinterpret_cast<uintptr_t>(text), lParam))
    delete[] text;
}

char *NewWindowText(const CStringA &text)
{
  // The () zero-fills, so the last byte is the terminator; e.g. "abc" gives four bytes: a, b, c,
  // 0.
  char *copy = new char[text.size() + 1]();
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

void ShowMessageBox(const CStringW &text) { CurrentWindowSink().MessageBox(text); }
