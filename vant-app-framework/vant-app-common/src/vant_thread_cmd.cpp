/*
 * Moves command nodes between module threads. A sender builds a node, and vant_thread_send_cmd
 * finds the destination's thread info in a fixed registry indexed by module id, queues the node
 * and raises that thread's wake record. The receiver waits on the record, drains its queue and
 * releases each node with vant_free_cmd_q_data, which frees the payload by type.
 * vant_thread_create starts a detached thread with SIGUSR1 blocked and registers its descriptor,
 * so the registry must be cleared by vant_thread_info_init before any thread registers.
 */
#include "vant_thread_cmd.h"

#include <signal.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_ind.h"
#include "vant_ipc_server.h"
#include "vant_log.h"

namespace {

// Guards only reads and writes of the slot array; the descriptors it points to are not locked.
pthread_mutex_t g_registry_lock = PTHREAD_MUTEX_INITIALIZER;
vant_thread_desc *g_registry[VANT_MODULE_SLOTS];

// Frees the buffer before the record that holds its pointer; a null record is ignored.
void free_client_req(vant_client_req *req)
{
  if (!req)
    return;
  free(req->req_buf);
  req->req_buf = nullptr;
  free(req);
}

}  // namespace

vant_cmd_q_data *vant_malloc_cmd_q_data(uint32_t type)
{
  void *payload = nullptr;
  // Types 0 and 4 get a zeroed vant_client_req and type 5 a zeroed ind_data; any other type logs
  // and leaves payload null for the allocation check that follows.
  if (type == VANT_CMD_AT_REQ || type == VANT_CMD_CLIENT_REQ) {
    payload = calloc(1, sizeof(vant_client_req));
  } else if (type == CMD_IND) {
    payload = calloc(1, sizeof(ind_data));
  } else {
    VANT_LOG(VANT_LOG_ERR, "Invalid CMD type: %d\n", type);
  }
  VANT_CHECK_ALLOC(payload);
  auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
  VANT_CHECK_ALLOC(node);
  node->type = type;
  node->payload = payload;
  VANT_LOG(VANT_LOG_DEBUG, "cmd_type = %d\n", type);
  return node;
}

vant_cmd_q_data *vant_build_cmd_q_data(uint32_t type, void *payload, uintptr_t context,
                                       vant_cmd_done_cb cb, const vant_cmd_q_data *cause,
                                       int32_t src_m_id)
{
  // type is unsigned, so only the upper bound needs checking.
  if (type > VANT_CMD_TYPE_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid CMD ID: %d\n", type);
    return nullptr;
  }
  auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
  VANT_CHECK_ALLOC(node);
  node->type = type;
  // For types 0 and 6 the destination is the payload's first 32-bit word (for an act,
  // vant_act_req's m_id). memcpy reads it without assuming alignment. Other types keep dest_m_id 0
  // from calloc unless the caller sets it after building.
  if (type == VANT_CMD_AT_REQ || type == VANT_CMD_ACT) {
    VANT_CHECK_ALLOC(payload);
    uint32_t dest;
    memcpy(&dest, payload, sizeof dest);
    node->dest_m_id = dest;
    node->src_m_id = src_m_id;
  } else if (type != 1 && type != CMD_IND) {
    VANT_LOG(VANT_LOG_ERR, "Not processed CMD ID: %d\n", type);
  }
  node->payload = payload;
  node->cb = cb;
  node->context = context;
  // The client words and client_gen are copied from cause, so an answer built from this node
  // reaches the same client connection.
  VANT_CHECK_ALLOC(cause);
  node->client_fd = cause->client_fd;
  node->number_id = cause->number_id;
  node->value = cause->value;
  node->client_gen = cause->client_gen;
  return node;
}

int vant_thread_send_cmd(vant_cmd_q_data *node)
{
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "Invalid CMD queue data\n");
    return 3;
  }
  if (node->type > VANT_CMD_TYPE_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid CMD type: %d\n", node->type);
    return 200;
  }
  if (node->dest_m_id > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid CMD dest_m_id: %d\n", node->dest_m_id);
    return 100;
  }
  vant_thread_info *info = vant_thread_get_thread_info(static_cast<int32_t>(node->dest_m_id));
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "can not get dst module thread m_id: %d\n", node->dest_m_id);
    return 100;
  }
  // The node is queued before the wake record is signalled, so a receiver that wakes always finds
  // it.
  queue_node_init(&node->links);
  queue_put(info->queue, &node->links);
  vant_wake_record_signal(info->wake);
  return 0;
}

int vant_free_cmd_q_data(vant_cmd_q_data *node)
{
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "vant_free_cmd_q_data invalid queue data\n");
    return 0;
  }
  VANT_LOG(VANT_LOG_DEBUG, "vant_free_cmd_q_data:cmd_type=%d, %p\n", node->type, node->payload);
  // Hands the client's in-flight slot back before the payload is released.
  if (node->holds_slot)
    vant_ipc_request_done(node->client_fd, node->client_gen);
  switch (node->type) {
    case VANT_CMD_AT_REQ:
    case VANT_CMD_CLIENT_REQ:
    case VANT_CMD_CLIENT_CHANGE:
      free_client_req(static_cast<vant_client_req *>(node->payload));
      break;
    case 1:
    case 2:
    case 3:
      VANT_LOG(VANT_LOG_ERR, "Invalid CMD type: %d\n", node->type);
      break;
    case CMD_IND: {
      auto *ind = static_cast<ind_data *>(node->payload);
      if (ind) {
        free(ind->data);
        ind->data = nullptr;
      }
      free(ind);
      break;
    }
    // Neither type has a payload for this function to free.
    case VANT_CMD_ACT:           // belongs to the sender's command context
    case VANT_CMD_DATA_TIMEOUT:  // carries nothing
      break;
    case VANT_CMD_JSON_URC: {
      auto *urc = static_cast<vant_cmd_json_urc *>(node->payload);
      if (urc) {
        free(urc->buf);
        urc->buf = nullptr;
      }
      free(urc);
      break;
    }
    // These payloads are single blocks with any variable-length tail inline, so one free releases
    // them.
    default:  // 7, 8, 10, 11, 12, 14: one flat block
      if (node->type <= VANT_CMD_TYPE_MAX)
        free(node->payload);
      break;
  }
  node->payload = nullptr;
  free(node);
  return 0;
}

int vant_thread_cmd_init(void)
{
  return 0;
}

void vant_thread_info_init(void)
{
  pthread_mutex_lock(&g_registry_lock);
  memset(g_registry, 0, sizeof g_registry);
  pthread_mutex_unlock(&g_registry_lock);
}

// A descriptor without info is a thread that receives no commands; it counts as success and takes
// no slot.
int vant_thread_register_info(vant_thread_desc *desc)
{
  if (!desc) {
    VANT_LOG(VANT_LOG_ERR, "Invalid thread info pointer\n");
    return 3;
  }
  vant_thread_info *info = desc->info;
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "p_thread_info pointer is NULL So not need to register thread info\n");
    return 0;
  }
  VANT_LOG(VANT_LOG_DEBUG, "vant_thread_register_info module: %d\n", info->m_id);
  // The unsigned cast also rejects negative ids: -1 becomes 4294967295, which is above 30.
  if (static_cast<uint32_t>(info->m_id) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid module ID: %d\n", info->m_id);
    return 100;
  }
  if (!info->queue || !info->wake) {
    VANT_LOG(VANT_LOG_ERR, "Invalid queue pointer or signal pointer, module ID: %d\n", info->m_id);
    return 3;
  }
  pthread_mutex_lock(&g_registry_lock);
  int rc = 0;
  // A taken slot is never replaced: the first registration for an id stays and this call returns
  // -1.
  if (g_registry[info->m_id]) {
    rc = -1;
  } else {
    g_registry[info->m_id] = desc;
  }
  pthread_mutex_unlock(&g_registry_lock);
  if (rc) {
    VANT_LOG(VANT_LOG_ERR, "Module has been register, module ID: %d\n", info->m_id);
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "vant_thread_register_info module rehistered: %d, info: %p\n",
             info->m_id, static_cast<void *>(info));
  }
  return rc;
}

vant_thread_info *vant_thread_get_thread_info(int32_t m_id)
{
  // Same unsigned cast as in registration, so negative ids return null instead of indexing the
  // array.
  if (static_cast<uint32_t>(m_id) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "Invalid module ID: %d\n", m_id);
    return nullptr;
  }
  pthread_mutex_lock(&g_registry_lock);
  vant_thread_desc *desc = g_registry[m_id];
  vant_thread_info *info = desc ? desc->info : nullptr;
  pthread_mutex_unlock(&g_registry_lock);
  return info;
}

int vant_thread_create(vant_thread_desc *desc)
{
  if (!desc) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, init thread attribute failed(rc = %d).\n", rc);
    return -1;
  }
  // A stack_size of 0 selects 0x20000 bytes.
  size_t stack = desc->stack_size ? desc->stack_size : size_t{VANT_DEFAULT_STACK_SIZE};
  rc = pthread_attr_setstacksize(&attr, stack);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, set stack size failed(rc = %d).\n", rc);
    pthread_attr_destroy(&attr);
    return rc;
  }
  // A failed detach is only logged; creation still goes ahead.
  rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, set setdetachstate failed(rc = %d).\n", rc);

  // The new thread inherits the creator's signal mask: block SIGUSR1 across the creation so
  // that no timer expiry is ever delivered to it.
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old);
  rc = pthread_create(&desc->thread, &attr, desc->start, desc->arg);
  // Restores the creator's own mask right after creation, so only the new thread keeps SIGUSR1
  // blocked.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, create thread failed(rc = %d).\n", rc);
    return rc;
  }
  // Registration failure is logged but the thread is already running, so the function still
  // returns 0.
  int reg = vant_thread_register_info(desc);
  if (reg != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, register thread info failed(rc = %d).\n", reg);
  return 0;
}

void vant_thread_set_name(const char *name)
{
  if (!name)
    return;
  prctl(PR_SET_NAME, name, 0, 0, 0);
}

void vant_wake_record_init(vant_wake_record *wake)
{
  wake->flag = 0;
  pthread_cond_init(&wake->cond, nullptr);
  pthread_mutex_init(&wake->mutex, nullptr);
}

void vant_wake_record_signal(vant_wake_record *wake)
{
  pthread_mutex_lock(&wake->mutex);
  // The flag is set under the mutex, so a waiter between its check and its wait cannot miss the
  // signal.
  wake->flag = 1;
  pthread_cond_signal(&wake->cond);
  pthread_mutex_unlock(&wake->mutex);
}

uint32_t vant_wake_record_wait(vant_wake_record *wake)
{
  pthread_mutex_lock(&wake->mutex);
  // The loop absorbs spurious wakeups, and several signals before a wait collapse into one wake.
  while (wake->flag == 0)
    pthread_cond_wait(&wake->cond, &wake->mutex);
  uint32_t seen = wake->flag;
  // Clearing the flag makes the next wait block until another node is queued.
  wake->flag = 0;
  pthread_mutex_unlock(&wake->mutex);
  return seen;
}
