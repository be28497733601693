// The simulated pm configuration driver behind "/dev/vant_pm_config".
#pragma once

// The five pm ioctls with their records: 0, or -1 with errno set (ENOTTY for another request; the
// simulator's error code, or EIO, when it fails the request).
int vant_dev_sim_pm_ioctl(unsigned long request, void *arg);
