#include "qmi_idl.h"

const vant_qmi_msg_desc *vant_qmi_find_msg(qmi_idl_service_object_type service, unsigned msg_id)
{
  if (!service)
    return nullptr;
  for (size_t i = 0; i < service->msg_count; i++)
    if (service->msgs[i].msg_id == msg_id)
      return &service->msgs[i];
  return nullptr;
}

qmi_idl_service_object_type vant_qmi_service_object_check(qmi_idl_service_object_type service,
                                                          int32_t major, int32_t /*minor*/,
                                                          int32_t library_version)
{
  // A newer minor version only adds optional fields, so only major and library versions must match.
  if (!service || major < 0 || library_version < 0 || uint32_t(major) != service->idl_major ||
      uint32_t(library_version) != service->library_version)
    return nullptr;
  return service;
}
