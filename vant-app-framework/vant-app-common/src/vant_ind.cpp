/*
 * Routes indications between modules. vant_oem_register_ind stores a source's declaration in a
 * slot per module id. vant_oem_register_ind_cb appends a listener node to the list for one of that
 * source's indication ids. vant_oem_ind walks that list and calls vant_oem_ind_notify for each
 * listener, which copies the data into a new buffer, wraps it in a CMD_IND node and passes it to
 * vant_thread_send_cmd, so delivery happens on the listener's side. The slots and list links are
 * shared without a lock: writers publish with a compare-exchange or a release store, and readers
 * use acquire loads. A source must be declared before any listener can register for it.
 */
#include "vant_ind.h"

#include <cstdlib>
#include <cstring>

#include "vant_log.h"
#include "vant_module.h"
#include "vant_thread_cmd.h"

namespace {

// Written at start-up on the main thread, read by any raising thread without a lock: slots and
// list links are published with release stores once the record behind them is complete.
ind_list_info *g_sources[VANT_MODULE_SLOTS];

ind_list_info *source_of(uint32_t m_id)
{
  // Callers cast negative ids to uint32_t first, so -1 arrives here as a huge value and also gets
  // none.
  if (m_id > VANT_MODULE_ID_MAX)
    return nullptr;
  return __atomic_load_n(&g_sources[m_id], __ATOMIC_ACQUIRE);
}

}  // namespace

int vant_oem_register_ind(ind_list_info *info)
{
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "Invalid ind_list_info pointer\n");
    return -1;
  }
  // The unsigned cast turns a negative id into a large one, so this single test rejects both ends.
  if (static_cast<uint32_t>(info->m_id) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid module ID: %d\n", info->m_id);
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "register ind's module ID: %d\n", info->m_id);
  ind_list_info *expected = nullptr;
  // The slot is taken only while it is still empty. A second declaration for the same id fails,
  // even with the same record, and leaves the first in place. The release order makes the record's
  // fields visible to any thread that loads the slot.
  if (!__atomic_compare_exchange_n(&g_sources[info->m_id], &expected, info, false,
                                   __ATOMIC_RELEASE, __ATOMIC_RELAXED)) {
    VANT_LOG(VANT_LOG_ERR, "Module has been register, module ID: %d\n", info->m_id);
    return -1;
  }
  return 0;
}

int vant_oem_register_ind_cb(const vant_ind_cb_row *row, int32_t listener)
{
  VANT_LOG(VANT_LOG_DEBUG, "vant_oem_register_ind_cb start...\n");
  if (!row) {
    VANT_LOG(VANT_LOG_ERR, "Invalid ind row\n");
    return 3;
  }
  if (row->src_m_id > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid module ID: %d\n", row->src_m_id);
    return 3;
  }
  if (static_cast<uint32_t>(listener) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid register module ID: %d\n", listener);
    return 3;
  }
  ind_list_info *info = source_of(row->src_m_id);
  if (!info || !info->lists) {
    VANT_LOG(VANT_LOG_ERR, "No indication info for this module ID: %d\n", row->src_m_id);
    return 3;
  }
  // This compare is unsigned, so an ind_id of 0xFFFFFFFF is out of range; %d logs it as -1.
  if (row->ind_id >= static_cast<uint32_t>(info->ind_count)) {
    VANT_LOG(VANT_LOG_ERR, "No this indication (%d) exist  in this module (%d)\n", row->ind_id,
             row->src_m_id);
    return 3;
  }
  auto *node = static_cast<vant_ind_listener *>(calloc(1, sizeof(vant_ind_listener)));
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "Malloc ind list memory failed, indication (%d) module (%d)\n",
             row->ind_id, row->src_m_id);
    return 1;
  }
  node->m_id = listener;
  node->next = nullptr;
  vant_ind_listener **link = &info->lists[row->ind_id];
  // Logged at error level whenever the list is still empty, that is, for each indication's first
  // listener. Registration then goes on as normal.
  if (!*link)
    VANT_LOG(VANT_LOG_ERR, "ind_list_node_tmp is null...\n");
  // Appending at the tail keeps notification in registration order.
  while (*link)
    link = &(*link)->next;
  // The node is complete before this release store, so a raising thread's acquire load sees it
  // whole or not at all.
  __atomic_store_n(link, node, __ATOMIC_RELEASE);
  VANT_LOG(VANT_LOG_DEBUG, "vant_oem_register_ind_cb sucessully...\n");
  return 0;
}

int vant_oem_ind(const ind_data *ind)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "Invalid ind_data pointer\n");
    return -1;
  }
  ind_list_info *info = source_of(static_cast<uint32_t>(ind->m_id));
  if (!info || !info->lists) {
    VANT_LOG(VANT_LOG_ERR, "enter vant_oem_ind,module_id %d list is NULL\n", ind->m_id);
    return -1;
  }
  // The source has no listener list for an id it did not declare.
  if (static_cast<uint32_t>(ind->ind_id) >= static_cast<uint32_t>(info->ind_count)) {
    VANT_LOG(VANT_LOG_ERR, "No this indication (%d) exist  in this module (%d)\n", ind->ind_id,
             ind->m_id);
    return -1;
  }
  // Each link is loaded with acquire to pair with the release store that appended it.
  vant_ind_listener *node = __atomic_load_n(&info->lists[ind->ind_id], __ATOMIC_ACQUIRE);
  VANT_LOG(VANT_LOG_DEBUG, "enter vant_oem_ind,p_ind_list=%p\n", static_cast<void *>(node));
  // A listener whose notify fails is passed over, and the raise still returns 0.
  for (; node; node = __atomic_load_n(&node->next, __ATOMIC_ACQUIRE))
    vant_oem_ind_notify(ind, node->m_id);
  return 0;
}

int vant_oem_ind_notify(const ind_data *ind, int32_t listener)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "ind is NULL\n");
    return -1;
  }
  if (static_cast<uint32_t>(ind->m_id) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid indication module id: %d\n", ind->m_id);
    return -1;
  }
  void *copy = nullptr;
  // Data is copied only when both a size and a buffer are given. A null buffer with size 5 is
  // delivered as null data with size 5. A negative size with a buffer leaves copy null and fails.
  if (ind->size != 0 && ind->data) {
    if (ind->size > 0)
      copy = calloc(1, static_cast<size_t>(ind->size));
    if (!copy) {
      VANT_LOG(VANT_LOG_ERR, "Molloc ind_data failed src module: %d, , target module: %d, ind: %d\n",
               ind->m_id, listener, ind->ind_id);
      return -1;
    }
    memcpy(copy, ind->data, static_cast<size_t>(ind->size));
  }
  vant_cmd_q_data *node = vant_malloc_indication_cmd_q_data();
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "Invalid malloc_cmd_q_data failed, module ID: %d, ind ID: %d\n",
             ind->m_id, ind->ind_id);
    free(copy);
    return -1;
  }
  node->src_m_id = ind->m_id;
  node->dest_m_id = static_cast<uint32_t>(listener);
  auto *payload = static_cast<ind_data *>(node->payload);
  *payload = *ind;
  payload->data = copy;
  VANT_LOG(VANT_LOG_DEBUG, "Ind notify src: %d, dest: %d, ind: %d\n", ind->m_id, listener,
           ind->ind_id);
  // A failed send frees the node and its copy here, yet the call still reports 0.
  if (vant_thread_send_cmd(node) != 0)
    vant_free_cmd_indication_q_data(node);
  return 0;
}

vant_cmd_q_data *vant_malloc_indication_cmd_q_data(void)
{
  auto *payload = static_cast<ind_data *>(calloc(1, sizeof(ind_data)));
  if (!payload) {
    VANT_LOG(VANT_LOG_ERR, "Malloc CMD data failed\n");
    return nullptr;
  }
  auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "Malloc CMD data queue failed\n");
    free(payload);
    return nullptr;
  }
  // The payload is zeroed, so a node released before use frees only a null data pointer.
  node->type = CMD_IND;
  node->payload = payload;
  return node;
}

int vant_free_cmd_indication_q_data(vant_cmd_q_data *node)
{
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "vant_free_cmd_q_data invalid queue data\n");
    return 0;
  }
  // Only CMD_IND nodes carry an ind_data payload; nodes of other types are left untouched.
  if (node->type != CMD_IND) {
    VANT_LOG(VANT_LOG_ERR, "The CMD type %d is not CMD_IND(%d)\n", node->type, CMD_IND);
    return 0;
  }
  auto *payload = static_cast<ind_data *>(node->payload);
  if (payload)
    free(payload->data);
  free(payload);
  free(node);
  return 1;
}
