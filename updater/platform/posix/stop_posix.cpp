/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into one call of stop on a detached thread that waits
 * for these signals.
 */
#include <signal.h>

#include <initializer_list>
#include <thread>

#include "platform_stop.h"

namespace mfplat {

void OnStopRequest(void (*stop)())
{
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&stops, s);
  // Only threads started after this inherit the block, so the waiting thread alone takes these
  // signals if this runs before any other thread starts.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops, stop] {
    int taken = 0;
    // Retries until sigwait succeeds; after stop runs the signals stay blocked, so later ones are
    // left pending.
    while (sigwait(&stops, &taken) != 0) {
    }
    stop();
  }).detach();
}

}  // namespace mfplat
