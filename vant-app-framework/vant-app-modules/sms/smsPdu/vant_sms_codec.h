// The SMS PDU codec: every record and operation the SMS service calls.
#pragma once

#include "sms_chset.h"
#include "sms_ud.h"
#include "sms_udh.h"
#include "sms_user_data.h"
#include "sms_utf8.h"
#include "sms_address.h"
#include "sms_time.h"
#include "sms_msg.h"
#include "sms_tpdu.h"
#include "sms_codec.h"
#include "sms_clock.h"
#include "sms_msg_layer.h"
#include "sms_cdma_message.h"
