// What a service that is not built yet still owes start-up and shutdown: its module record, its
// indication source and, where it has one, its start-up indication (which it then only logs).
// Each step is separate because services take them at different points of start-up.
#pragma once

#include <cstdint>

#include "vant_ind.h"
#include "vant_module.h"

struct vant_placeholder {
  int32_t id;
  const char *name;        // module name, as in the module table
  int32_t stack;
  int32_t ind_count;       // indications the source declares
  int32_t self_init_ind;   // the start-up indication it raises, or -1
  // Filled by the calls below.
  vant_ind_listener *lists[8] = {};
  ind_list_info source = {};
  vant_ind_cb_row row = {};
};

void vant_placeholder_declare(vant_placeholder *p);  // its indication source
void vant_placeholder_listen(vant_placeholder *p);   // listens for its start-up indication
void vant_placeholder_create(vant_placeholder *p);   // its module record and thread
int vant_placeholder_raise(vant_placeholder *p);     // raises its start-up indication
