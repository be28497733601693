/*
 * Carries out the start-up steps of a vant_placeholder: registering its indication source, hooking
 * its start-up indication to a callback that only logs, creating its module, and raising that
 * indication. Listen does nothing, and create passes no callback row, when self_init_ind is
 * negative. Both refill row from id and self_init_ind.
 */
#include "vant_placeholder.h"

#include "vant_log.h"

namespace {

void on_self_init(ind_data *ind)
{
  VANT_LOG(VANT_LOG_INFO, "module %d: start-up indication %d, nothing to set up yet\n", ind->m_id,
           ind->ind_id);
}

bool listens(const vant_placeholder *p)
{
  return p->self_init_ind >= 0;
}

}  // namespace

void vant_placeholder_declare(vant_placeholder *p)
{
  p->source = {p->lists, p->id, p->ind_count};
  int rc = vant_oem_register_ind(&p->source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind faild:ret=%d\n", rc);
}

void vant_placeholder_listen(vant_placeholder *p)
{
  if (!listens(p))
    return;
  p->row = {static_cast<uint32_t>(p->id), static_cast<uint32_t>(p->self_init_ind), on_self_init};
  int rc = vant_oem_register_ind_cb(&p->row, p->id);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, 0);
}

void vant_placeholder_create(vant_placeholder *p)
{
  // The row is filled here as well, so create does not depend on listen having run first.
  p->row = {static_cast<uint32_t>(p->id), static_cast<uint32_t>(p->self_init_ind), on_self_init};
  int rc = vant_module_create(p->id, p->name, p->stack, nullptr, 0, listens(p) ? &p->row : nullptr,
                              listens(p) ? 1 : 0);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "%s create module failed:%d\n", p->name, rc);
}

int vant_placeholder_raise(vant_placeholder *p)
{
  ind_data ind = {p->id, p->self_init_ind, nullptr, 0};
  return vant_oem_ind(&ind);
}
