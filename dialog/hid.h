#pragma once

// The HID product code of a controller's device node. The path comes from the
// module's device table, so the node is opened in a way that neither blocks
// on a node that is not a device nor makes it the utility's terminal.

#include <cstdint>

// Opens `path` for the HID queries; -1 when it can't be opened.
int OpenHidNode(const char* path);

// HIDIOCGDEVINFO / HIDIOCGRAWINFO on an open node: 1 with the product code
// in `product`, else 0 and `product` untouched.
int QueryHidDevInfo(int fd, uint16_t* product);
int QueryHidRawInfo(int fd, uint16_t* product);

// Product code of the node at `path`: the hiddev query, then the hidraw one.
// 1 on success; 0 when the node can't be opened or neither query answers.
int ReadHidProductCode(const char* path, uint16_t* product);

// The ioctl step itself. Tests put a function here that answers for the
// files they create; nullptr puts the system's back. Returns the previous one.
using HidIoctlFn = int (*)(int fd, unsigned long request, void* arg);
HidIoctlFn SetHidIoctl(HidIoctlFn fn);
