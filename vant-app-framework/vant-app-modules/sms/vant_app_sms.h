// Start-up and shutdown entry points of the SMS service (module 6).
#pragma once

int vant_app_sms_early_init(void);
