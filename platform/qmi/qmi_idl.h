// Message descriptions shared by the QMI client calls and the simulated modem: the response header
// that starts every response record, the service object each service hands out, and the table of
// messages it knows (record sizes, names).
#pragma once

#include <cstddef>
#include <cstdint>

// Response header, first in every response record.
struct qmi_response_type_v01 {
  uint32_t result;  // QMI_RESULT_SUCCESS_V01 or QMI_RESULT_FAILURE_V01
  uint32_t error;   // QMI_ERR_*_V01, meaningful when result is a failure
};
static_assert(sizeof(qmi_response_type_v01) == 8, "response header is two 32-bit words");

enum {
  QMI_RESULT_SUCCESS_V01 = 0,
  QMI_RESULT_FAILURE_V01 = 1,
};

// Error codes the simulated services answer with.
enum {
  QMI_ERR_NONE_V01 = 0x0000,
  QMI_ERR_MALFORMED_MSG_V01 = 0x0001,
  QMI_ERR_INTERNAL_V01 = 0x0003,
  QMI_ERR_MISSING_ARG_V01 = 0x0011,
  QMI_ERR_ARG_TOO_LONG_V01 = 0x0013,
  QMI_ERR_NO_EFFECT_V01 = 0x001A,
  QMI_ERR_INVALID_ID_V01 = 0x0029,
  QMI_ERR_INVALID_ARG_V01 = 0x0030,
  QMI_ERR_NOT_SUPPORTED_V01 = 0x005E,
};

// One message of a service. Sizes are those of the C records in the service's header; a request
// size of 0 means the request is sent without a record.
struct vant_qmi_msg_desc {
  uint16_t msg_id;
  uint32_t req_size;   // request record (0: none)
  uint32_t resp_size;  // response record (0: no request/response of this id)
  uint32_t ind_size;   // decoded indication record (0: no indication of this id)
  const char *name;
};

// What a get-service-object call returns: the service's identity and its message table.
struct vant_qmi_service_object {
  uint32_t service_id;
  const char *name;  // short name ("dms", "m2m") used by the simulator's control socket
  uint32_t idl_major;
  uint32_t idl_minor;
  uint32_t library_version;
  const vant_qmi_msg_desc *msgs;
  size_t msg_count;
};
typedef const vant_qmi_service_object *qmi_idl_service_object_type;

// The message of that id, or NULL when the service does not know it.
const vant_qmi_msg_desc *vant_qmi_find_msg(qmi_idl_service_object_type service, unsigned msg_id);

// Service object for a client built against (major, minor, library version): NULL when the major
// version or the library version differ from the service's.
qmi_idl_service_object_type vant_qmi_service_object_check(qmi_idl_service_object_type service,
                                                          int32_t major, int32_t minor,
                                                          int32_t library_version);
