// QMI client calls of the platform. Off the module they reach the simulated modem in this process
// (vant_modem_sim.h); indications and asynchronous responses arrive on the simulator's thread.
// Callbacks run one at a time on that thread: keep them short, and never wait there for a service
// to come up (the simulator brings services up on that same thread).
//
// Typical use by an adapter:
//   qmi_client_os_params os{};
//   qmi_client_type h = nullptr;
//   if (qmi_client_init_instance(vant_m2m_get_service_object_v01(), QMI_CLIENT_INSTANCE_ANY,
//                                my_ind_cb, nullptr, &os, 3000, &h) != QMI_NO_ERR) ...
//   vant_m2m_read_nv_item_req_msg_v01 req{}; vant_m2m_read_nv_item_resp_msg_v01 resp{};
//   int rc = qmi_client_send_msg_sync(h, QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, &req, sizeof req,
//                                     &resp, sizeof resp, 10000);
#pragma once

#include <cstdint>

#include "qmi_idl.h"

typedef struct vant_qmi_client_tag *qmi_client_type;  // opaque; 0 is no client
typedef struct vant_qmi_txn_tag *qmi_txn_handle;      // opaque
typedef int qmi_client_error_type;

// Transport results of the calls below.
enum {
  QMI_NO_ERR = 0,
  QMI_INTERNAL_ERR = -1,
  QMI_SERVICE_ERR = -2,  // service absent
  QMI_TIMEOUT_ERR = -3,
  QMI_EXTENDED_ERR = -4,
  QMI_CLIENT_PARAM_ERR = -17,     // bad argument, record size or encoded buffer
  QMI_CLIENT_INVALID_CLNT = -18,  // unknown or released handle
  QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND = -43,         // message id the service does not know
  QMI_IDL_LIB_UNRECOGNIZED_SERVICE_VERSION = -48,
  QMI_IDL_LIB_INCOMPATIBLE_SERVICE_VERSION = -50,
};

#define QMI_CLIENT_INSTANCE_ANY 0xffffu

typedef enum {
  QMI_IDL_REQUEST = 0,
  QMI_IDL_RESPONSE = 1,
  QMI_IDL_INDICATION = 2,
} qmi_idl_type_of_message_type;

// OS signal a notifier raises when the service list changes. Zero-initialise it; touch it only
// through the qmi_cci_os_signal_* calls.
struct qmi_cci_os_signal_type {
  uint32_t sig_set;
  uint32_t timed_out;
};
typedef qmi_cci_os_signal_type qmi_client_os_params;

// One instance of a service, as the service list reports it.
struct qmi_service_info {
  uint32_t service_id;
  uint32_t instance_id;
  uint32_t reserved[2];
};

// Indication callback: (client, message id, encoded indication, its length, callback data).
// Decode the buffer with qmi_client_message_decode; it is valid during the call only.
typedef void (*qmi_client_ind_cb)(qmi_client_type user_handle, unsigned int msg_id, void *ind_buf,
                                  unsigned int ind_buf_len, void *ind_cb_data);

// Answer of an asynchronous request: the response record was written to the buffer given to
// qmi_client_send_msg_async, which must stay valid until this call.
typedef void (*qmi_client_recv_msg_async_cb)(qmi_client_type user_handle, unsigned int msg_id,
                                             void *resp_c_struct, unsigned int resp_c_struct_len,
                                             void *resp_cb_data, qmi_client_error_type transp_err);

// A notifier client: raises os_params whenever an instance of the service comes or goes.
qmi_client_error_type qmi_client_notifier_init(qmi_idl_service_object_type service_obj,
                                               qmi_client_os_params *os_params,
                                               qmi_client_type *user_handle);

// With service_info_array NULL only *num_services is written. Otherwise at most *num_entries
// entries are filled and *num_entries is set to the number filled. QMI_SERVICE_ERR when no
// instance is up.
qmi_client_error_type qmi_client_get_service_list(qmi_idl_service_object_type service_obj,
                                                  qmi_service_info *service_info_array,
                                                  unsigned int *num_entries,
                                                  unsigned int *num_services);

// Client on one entry of the service list (os_params is not needed by the simulator).
qmi_client_error_type qmi_client_init(qmi_service_info *service_info,
                                      qmi_idl_service_object_type service_obj,
                                      qmi_client_ind_cb ind_cb, void *ind_cb_data,
                                      qmi_client_os_params *os_params,
                                      qmi_client_type *user_handle);

// Client on an instance (QMI_CLIENT_INSTANCE_ANY or 0), waiting up to timeout_ms (0: no limit)
// for the service to come up; QMI_TIMEOUT_ERR when it does not.
qmi_client_error_type qmi_client_init_instance(qmi_idl_service_object_type service_obj,
                                               unsigned int instance_id, qmi_client_ind_cb ind_cb,
                                               void *ind_cb_data, qmi_client_os_params *os_params,
                                               unsigned int timeout_ms,
                                               qmi_client_type *user_handle);

// After it returns no callback of the client runs any more (unless called from that callback).
qmi_client_error_type qmi_client_release(qmi_client_type user_handle);

// Request and wait for the response record (resp_c_struct_len at least the record's size).
// timeout_msecs 0: no limit.
qmi_client_error_type qmi_client_send_msg_sync(qmi_client_type user_handle, unsigned int msg_id,
                                               const void *req_c_struct,
                                               unsigned int req_c_struct_len, void *resp_c_struct,
                                               unsigned int resp_c_struct_len,
                                               unsigned int timeout_msecs);

// Request whose answer comes to resp_cb on the simulator's thread. txn_handle may be NULL.
qmi_client_error_type qmi_client_send_msg_async(qmi_client_type user_handle, unsigned int msg_id,
                                                const void *req_c_struct,
                                                unsigned int req_c_struct_len, void *resp_c_struct,
                                                unsigned int resp_c_struct_len,
                                                qmi_client_recv_msg_async_cb resp_cb,
                                                void *resp_cb_data, qmi_txn_handle *txn_handle);

// Decode an encoded message (an indication handed to the indication callback) into its record;
// the record is zeroed first. QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND for an id the service does not
// have in that role, QMI_CLIENT_PARAM_ERR for a buffer that is not that message or a record
// smaller than the message's.
qmi_client_error_type qmi_client_message_decode(qmi_client_type user_handle,
                                                qmi_idl_type_of_message_type req_resp_ind,
                                                unsigned int message_id, const void *p_src,
                                                unsigned int src_length, void *p_dst,
                                                unsigned int dst_length);

// OS signal: wait until set (timeout_ms 0: no limit; afterwards qmi_cci_os_signal_timed_out tells
// whether the time ran out), clear, set.
void qmi_cci_os_signal_wait(qmi_client_os_params *os_params, unsigned int timeout_ms);
void qmi_cci_os_signal_clear(qmi_client_os_params *os_params);
void qmi_cci_os_signal_set(qmi_client_os_params *os_params);
int qmi_cci_os_signal_timed_out(qmi_client_os_params *os_params);
