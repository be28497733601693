// Writes no client waits for, such as a service's first items at start. The store can refuse one
// for a while (another process reading the file past the busy wait, a full partition), and the
// service would not write it again before the next start: inside a scope, a write the store
// refuses still fails as usual, and its items are also kept and written again on a timer, with
// growing pauses, until the store takes them or the items are written otherwise.
//
//   void self_init(void)
//   {
//     vant_dm_unattended_scope unattended;  // the writes below are kept when refused
//     ...
//   }
//
// Setting acts stay outside such a scope: a refused setting must stay refused. Only the put-back of
// a setting not applied (vant_dm_setting.h) is kept whatever the scope: it restores what is in
// effect, so storing it later is always right.
//
// A round of the timer stops at the first write the store refuses, which then goes behind the
// others: a client's write waits at most one refusal for a round.
#pragma once

// While one lives, the data-manager writes of its thread are unattended. Scopes nest.
class vant_dm_unattended_scope {
 public:
  vant_dm_unattended_scope();
  ~vant_dm_unattended_scope();
  vant_dm_unattended_scope(const vant_dm_unattended_scope &) = delete;
  vant_dm_unattended_scope &operator=(const vant_dm_unattended_scope &) = delete;
};
