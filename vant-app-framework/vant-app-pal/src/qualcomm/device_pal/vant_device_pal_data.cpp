// Start-up fill of the device module's identity record.
#include "vant_device_data.h"
#include "vant_device_pal.h"
#include "vant_log.h"

int vant_device_pal_data_get(vant_device_data *data)
{
  if (!data)
    return 3;
  // Each query that fails is logged and leaves its field as it was; the others go on.
  if (vant_device_pal_get_mfr(data->manufacturer, sizeof data->manufacturer) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, init to get mfr failed\r\n");
  if (vant_device_pal_get_revid(data->sw_version, sizeof data->sw_version) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, init to get revid failed\r\n");
  if (vant_device_pal_get_fsn(data->fsn, sizeof data->fsn) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, init to get fsn failed\r\n");
  if (vant_device_pal_get_model(data->model, sizeof data->model) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, init to get model failed\r\n");
  if (vant_device_pal_get_dev_ser_num(&data->ser_num) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, init to get device ser num failed\r\n");
  if (vant_device_pal_get_operating_mode(&data->operating_mode) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, init to get operating mode failed\r\n");
  data->valid = 1;
  return 0;
}
