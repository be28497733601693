// Small helpers every service uses: clock readings as {seconds, microseconds}, a reachability
// probe and stripping of characters from both ends of a text.
#pragma once

#include <cstdint>

struct vant_clk_time {
  int32_t sec;
  int32_t usec;
};

// CLOCK_REALTIME now. When the clock cannot be read the time is {0, 0}.
void vant_clk_GetAbsoluteTime(vant_clk_time *t);
// CLOCK_MONOTONIC now; {0, 0} when the clock cannot be read.
void vant_clk_GetMonotonicTime(vant_clk_time *t);
// a + b with one carry from the microseconds into the seconds.
vant_clk_time vant_clk_add_time(vant_clk_time a, vant_clk_time b);

// Pings the host (up to three runs of "ping HOST -c 2 -W 3"). 0 reachable, -1 not reachable,
// 3 without a host or with one that is not a host name or address (it would reach the shell).
int vant_ping_state(const char *host);

// Skips the leading characters of text that are in set and overwrites the trailing ones with
// zeros; returns the first kept character (the terminating zero when nothing is kept).
char *vant_str_strip_chars(char *text, const char *set);
