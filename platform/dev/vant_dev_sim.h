// Simulated drivers of the device-node layer (development machines only): the node is a file (a
// fixture) whose content a read returns; its ioctls go to the driver.
#pragma once

// Handles one ioctl: 0, or -1 with errno set.
typedef int (*vant_dev_sim_ioctl_fn)(unsigned long request, void *arg);

// The driver serving path, or none.
vant_dev_sim_ioctl_fn vant_dev_sim_driver(const char *path);
