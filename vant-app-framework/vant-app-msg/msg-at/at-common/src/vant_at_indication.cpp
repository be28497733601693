/*
 * Reports every module as not wanting AT indications, logging an empty mask.
 */
#include "vant_at_indication.h"

#include "vant_log.h"

int32_t vant_module_need_at_ind(int32_t m_id)
{
  VANT_LOG(VANT_LOG_DEBUG, "Module is not in mask, mask:%u, result:%u, module: %d\n", 0u, 0u, m_id);
  return 0;
}
