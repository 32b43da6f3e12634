#include "hid.h"

#include <atomic>

#include <fcntl.h>
#include <linux/hiddev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int SystemIoctl(int fd, unsigned long request, void* arg)
{
    return ::ioctl(fd, request, arg);
}

std::atomic<HidIoctlFn> hidIoctl{&SystemIoctl};

} // namespace

HidIoctlFn SetHidIoctl(HidIoctlFn fn)
{
    return hidIoctl.exchange(fn ? fn : &SystemIoctl);
}

int OpenHidNode(const char* path)
{
    if (!path || !*path)
        return -1;
    // Non-blocking so a FIFO or a modem line can't hang the dialog; no
    // controlling terminal so a tty node can't take the utility over.
    return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int QueryHidDevInfo(int fd, uint16_t* product)
{
    hiddev_devinfo info{};
    if (hidIoctl.load()(fd, HIDIOCGDEVINFO, &info) < 0)
        return 0;
    *product = static_cast<uint16_t>(info.product);
    return 1;
}

int QueryHidRawInfo(int fd, uint16_t* product)
{
    hidraw_devinfo info{};
    if (hidIoctl.load()(fd, HIDIOCGRAWINFO, &info) < 0)
        return 0;
    *product = static_cast<uint16_t>(info.product);
    return 1;
}

int ReadHidProductCode(const char* path, uint16_t* product)
{
    const int fd = OpenHidNode(path);
    if (fd < 0)
        return 0;
    const int found = QueryHidDevInfo(fd, product) || QueryHidRawInfo(fd, product);
    ::close(fd);
    return found;
}
