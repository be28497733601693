/*
 * Keeps two start-up registries. Per-module data-element tables live in a fixed array indexed by
 * module id and are written under a mutex. Act information rows live in a symbol table keyed by
 * module and act id text. Both registries store the caller's pointers, so registered tables must
 * outlive their use.
 */
#include "vant_act_registry.h"

#include <pthread.h>

#include <cstdio>

#include "vant_log.h"
#include "vant_symtab.h"
#include "vant_thread_cmd.h"

namespace {

pthread_mutex_t g_ele_lock = PTHREAD_MUTEX_INITIALIZER;
vant_data_ele_info_row g_ele_rows[VANT_MODULE_SLOTS];

int g_act_symtab = -1;

// Decimal text of both ids; module 9 and act 0x90001 give "M9A589825".
void act_key(char *key, size_t size, uint32_t m_id, uint32_t act_id)
{
  snprintf(key, size, "M%dA%d", static_cast<int>(m_id), static_cast<int>(act_id));
}

}  // namespace

int vant_module_data_ele_info_register(uint32_t m_id, const vant_data_ele_info *table,
                                       int32_t count)
{
  if (m_id > VANT_MODULE_ID_MAX)
    return 100;
  if (!table) {
    VANT_LOG(VANT_LOG_ERR, "NULL p_data_ele_info_table\n");
    return 3;
  }
  bool bad = false;
  // Every row is checked before rejecting, so each mismatch gets its own log line; row i must have
  // low 16 bits equal to i, as 0x1b0002 does at index 2.
  for (int32_t i = 0; i < count; i++) {
    if ((table[i].id & 0xFFFFu) != static_cast<uint32_t>(i)) {
      VANT_LOG(VANT_LOG_ERR, "Module ele id err:module_id=%d,index=%d,id=%d,type=%d \n", m_id, i,
               table[i].id, table[i].type);
      bad = true;
    }
  }
  if (bad) {
    VANT_LOG(VANT_LOG_ERR, "Module ele id reg err:module_id=%d\n", m_id);
    return 3;
  }
  VANT_LOG(VANT_LOG_DEBUG, "Register Module ID: %d\n", m_id);
  pthread_mutex_lock(&g_ele_lock);
  // A later valid registration for the same module replaces this row whole.
  g_ele_rows[m_id] = {m_id, table, count};
  pthread_mutex_unlock(&g_ele_lock);
  return 0;
}

const vant_data_ele_info_row *vant_module_param_info_get(uint32_t m_id)
{
  if (m_id > VANT_MODULE_ID_MAX)
    return nullptr;
  VANT_LOG(VANT_LOG_DEBUG, "module ID: %d.\n", m_id);
  return &g_ele_rows[m_id];
}

int vant_module_reg_act_info(uint32_t m_id, const vant_act_info_row *rows, int32_t count)
{
  // The symbol table is opened on the first registration and reused after that; lookups made
  // before any registration find none.
  if (g_act_symtab < 0) {
    g_act_symtab = symOpen(1024);
    if (g_act_symtab < 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_at_module_reg_act_info open failed\n");
      return 4;
    }
  }
  for (int32_t i = 0; rows && i < count; i++) {
    char key[50];
    act_key(key, sizeof key, m_id, rows[i].act_id);
    symAdd(g_act_symtab, key, symValuePtr(const_cast<vant_act_info_row *>(&rows[i])), 0);
    VANT_LOG(VANT_LOG_DEBUG, "vant_module_reg_act_info:key=%s\n", key);
  }
  return 0;
}

const vant_act_info_row *vant_module_get_act_info(uint32_t m_id, uint32_t act_id)
{
  if (g_act_symtab < 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_act_reg_map_symtab is %d\n", g_act_symtab);
    return nullptr;
  }
  char key[50];
  act_key(key, sizeof key, m_id, act_id);
  vant_sym *sym = symLookup(g_act_symtab, key);
  if (!sym) {
    VANT_LOG(VANT_LOG_ERR, "symLookup failed: %s\n", key);
    return nullptr;
  }
  return static_cast<const vant_act_info_row *>(sym->content.payload.ptr);
}
