// The simulated GPIO driver behind "/dev/vant_gpio_ctl".
#pragma once

// VANT_GPIO_IOC_GET / _SET with their 12-byte record: 0, or -1 with errno set (ENOTTY for another
// request; the simulator's error code, or EIO, when it fails the request).
int vant_dev_sim_gpio_ioctl(unsigned long request, void *arg);
