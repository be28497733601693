// The client library calls; all of them land in the simulated modem of this process.
#include "qmi_client.h"

#include "modem_sim_core.h"
#include "vant_modem_sim.h"

qmi_client_error_type qmi_client_notifier_init(qmi_idl_service_object_type service_obj,
                                               qmi_client_os_params *os_params,
                                               qmi_client_type *user_handle)
{
  // Each call in this file forwards to the one process-wide vant_sim_core. The notifier registers
  // os_params, to be raised when instances of the service come or go.
  return vant_sim_core::instance().notifier_init(service_obj, os_params, user_handle);
}

qmi_client_error_type qmi_client_get_service_list(qmi_idl_service_object_type service_obj,
                                                  qmi_service_info *service_info_array,
                                                  unsigned int *num_entries,
                                                  unsigned int *num_services)
{
  // With a null array only *num_services is written.
  return vant_sim_core::instance().service_list(service_obj, service_info_array, num_entries,
                                           num_services);
}

qmi_client_error_type qmi_client_init(qmi_service_info *service_info,
                                      qmi_idl_service_object_type service_obj,
                                      qmi_client_ind_cb ind_cb, void *ind_cb_data,
                                      qmi_client_os_params * /*os_params*/,
                                      qmi_client_type *user_handle)
{
  // A null argument, or a list entry whose service id differs from the object's, is refused here
  // before the core sees it.
  if (!service_info || !service_obj || service_info->service_id != service_obj->service_id)
    return QMI_CLIENT_PARAM_ERR;
  // The instance comes from the list entry. The timeout slot gets -1, whereas
  // qmi_client_init_instance passes its caller's timeout_ms.
  return vant_sim_core::instance().client_init(service_obj, service_info->instance_id, ind_cb,
                                          ind_cb_data, -1, user_handle);
}

qmi_client_error_type qmi_client_init_instance(qmi_idl_service_object_type service_obj,
                                               unsigned int instance_id, qmi_client_ind_cb ind_cb,
                                               void *ind_cb_data,
                                               qmi_client_os_params * /*os_params*/,
                                               unsigned int timeout_ms,
                                               qmi_client_type *user_handle)
{
  // os_params is ignored. The unsigned timeout is widened to long for the core, where 0 means no
  // limit.
  return vant_sim_core::instance().client_init(service_obj, instance_id, ind_cb, ind_cb_data,
                                          long(timeout_ms), user_handle);
}

qmi_client_error_type qmi_client_release(qmi_client_type user_handle)
{
  // After this returns, no callback of the client runs, unless the release is made from inside
  // that callback.
  return vant_sim_core::instance().release(user_handle);
}

qmi_client_error_type qmi_client_send_msg_sync(qmi_client_type user_handle, unsigned int msg_id,
                                               const void *req_c_struct,
                                               unsigned int req_c_struct_len, void *resp_c_struct,
                                               unsigned int resp_c_struct_len,
                                               unsigned int timeout_msecs)
{
  // Blocks until the response record is written or the transport result is known.
  return vant_sim_core::instance().send_sync(user_handle, msg_id, req_c_struct, req_c_struct_len,
                                        resp_c_struct, resp_c_struct_len, timeout_msecs);
}

qmi_client_error_type qmi_client_send_msg_async(qmi_client_type user_handle, unsigned int msg_id,
                                                const void *req_c_struct,
                                                unsigned int req_c_struct_len, void *resp_c_struct,
                                                unsigned int resp_c_struct_len,
                                                qmi_client_recv_msg_async_cb resp_cb,
                                                void *resp_cb_data, qmi_txn_handle *txn_handle)
{
  // The answer is delivered to resp_cb on the simulator's thread, and resp_c_struct must stay
  // valid until then.
  return vant_sim_core::instance().send_async(user_handle, msg_id, req_c_struct, req_c_struct_len,
                                         resp_c_struct, resp_c_struct_len, resp_cb, resp_cb_data,
                                         txn_handle);
}

qmi_client_error_type qmi_client_message_decode(qmi_client_type user_handle,
                                                qmi_idl_type_of_message_type req_resp_ind,
                                                unsigned int message_id, const void *p_src,
                                                unsigned int src_length, void *p_dst,
                                                unsigned int dst_length)
{
  // The record is zeroed first. An unknown id and a buffer that is not that message give different
  // errors.
  return vant_sim_core::instance().decode(user_handle, req_resp_ind, message_id, p_src, src_length,
                                     p_dst, dst_length);
}

void qmi_cci_os_signal_wait(qmi_client_os_params *os_params, unsigned int timeout_ms)
{
  // Each signal call ignores a null os_params instead of passing it to the core.
  if (os_params)
    vant_sim_core::instance().signal_wait(os_params, timeout_ms);
}

void qmi_cci_os_signal_clear(qmi_client_os_params *os_params)
{
  if (os_params)
    vant_sim_core::instance().signal_clear(os_params);
}

void qmi_cci_os_signal_set(qmi_client_os_params *os_params)
{
  if (os_params)
    vant_sim_core::instance().signal_set(os_params);
}

int qmi_cci_os_signal_timed_out(qmi_client_os_params *os_params)
{
  // With no os_params, 0 is reported, meaning the wait did not time out.
  return os_params ? vant_sim_core::instance().signal_timed_out(os_params) : 0;
}

void vant_modem_sim_start(void)
{
  // Only reaches instance(), and the returned core is not used.
  vant_sim_core::instance();
}

int vant_modem_sim_load_scenario(const char *path)
{
  // The path goes to the core's scenario loader, and its result is returned as given.
  return vant_sim_core::instance().load_scenario(path);
}

std::string vant_modem_sim_control(const std::string &line)
{
  // Takes one JSON control command as text and returns the simulator's reply text.
  return vant_sim_core::instance().control(line);
}

int vant_modem_sim_last_request(const char *service, unsigned msg_id, void *buf, size_t size)
{
  // A null service name gives -1 without reaching the core.
  return service ? vant_sim_core::instance().last_request(service, msg_id, buf, size) : -1;
}
