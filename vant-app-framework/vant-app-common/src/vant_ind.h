// Indications between modules. A source module declares how many indications it can raise;
// listeners register for single (source, indication) pairs; raising copies the indication once
// per listener and queues each copy to the listener's thread as a CMD_IND node. Raising never
// calls a listener directly, so any thread may raise.
#pragma once

#include <cstdint>

struct vant_cmd_q_data;

// An indication as raised and as delivered. The raiser keeps what it passes; each listener gets
// its own copy of the data, valid while its callback runs.
struct ind_data {
  int32_t m_id;    // source module
  int32_t ind_id;  // numbered per source
  void *data;
  int32_t size;
};

struct vant_ind_listener {
  vant_ind_listener *next;
  int32_t m_id;
};

// A source's declaration, owned by the source module (static), e.g.
//   static vant_ind_listener *heads[3];
//   static ind_list_info info = {heads, 4, 3};
struct ind_list_info {
  vant_ind_listener **lists;  // one list head per indication id, initially empty
  int32_t m_id;
  int32_t ind_count;
};

struct vant_ind_cb_row;

// 0 declared; -1 no record, module id above 30 or source already declared.
int vant_oem_register_ind(ind_list_info *info);
// Registers listener for (row->src_m_id, row->ind_id). 0 registered; 3 invalid ids, undeclared
// source or indication id out of range; 1 no memory.
int vant_oem_register_ind_cb(const vant_ind_cb_row *row, int32_t listener);
// Sends every listener of the indication its own copy. 0 delivered to every listener that could
// be reached; -1 no record, undeclared source, or an indication id the source did not declare.
int vant_oem_ind(const ind_data *ind);
// Queues one copy for listener. 0 queued, or dropped after a failed send; -1 invalid record or
// no memory.
int vant_oem_ind_notify(const ind_data *ind, int32_t listener);
// Type-5 node with a zeroed ind_data payload, or none when memory runs out.
vant_cmd_q_data *vant_malloc_indication_cmd_q_data(void);
// 1 released (data copy, payload, node); 0 not released (no node, or not a CMD_IND node).
int vant_free_cmd_indication_q_data(vant_cmd_q_data *node);
