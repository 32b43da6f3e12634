// The device object: its port's life, the defaults of every cached record,
// and the reads and writes of the records through the port.

#include "device.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void CopyDeviceName(char (&dest)[DEVICE_NAME_MAX + 1], const char* src, size_t srcSize)
{
    const size_t n = std::min(strnlen(src, srcSize), static_cast<size_t>(DEVICE_NAME_MAX));
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

namespace {

// A read lands in the cache directly; a failed one must not leave a half
// known record behind, so the record goes back to its defaults.
template <typename Record, typename Reset>
int readRecord(CPort* port, int (CPort::*get)(Record*), Record& cache, Reset reset)
{
    if (port != nullptr && (port->*get)(&cache) != 0)
        return 1;
    reset();
    return 0;
}

// A device that comes back is read again into a copy: a record that cannot
// be read keeps what the object held (the module's last word, not defaults).
template <typename Record> bool rereadRecord(CPort* port, int (CPort::*get)(Record*), Record& cache)
{
    Record fresh = cache;
    if ((port->*get)(&fresh) == 0)
        return false;
    cache = fresh;
    return true;
}

template <typename Record> int writeRecord(CPort* port, int (CPort::*set)(Record*), Record& cache)
{
    return port != nullptr && (port->*set)(&cache) != 0 ? 1 : 0;
}

} // namespace

CZPObject::CZPObject(tagShareInfo* tx, tagShareInfo* rx) : port(new CPort(tx, rx))
{
    CopyDeviceName(name, tx->name, sizeof tx->name);
    // A port without rings or without a receive thread still answers every
    // request (with 0), so neither result matters here.
    port->Open();
    port->StartReadThread();
    setParametersToDefault();
    dirtyFlags = 0;
    listItem = nullptr;
    pnpHook = nullptr;
    pnpState.store(0);
#ifndef ZENTAPAD_EARLIER_RELEASE
    typeText[0] = '\0';
#endif
    deviceState = 0;
}

CZPObject::~CZPObject()
{
    if (port == nullptr)
        return;
    // Stopping first tells the module to drop the report format; the
    // notification hook goes only once no callback can run any more.
    port->StopReadThread();
    if (pnpHook != nullptr) {
        port->UnRegNotification(pnpHook);
        pnpHook = nullptr;
    }
    delete port;
    port = nullptr;
}

// Value-initialising each record first keeps its padding and reserved bytes
// zero, so a record that was never read goes to the module without garbage.

void CZPObject::setDefaultBeepInfo()
{
    beepInfo = tagBeepInfo{};
    beepInfo.duration = 200;
    beepInfo.frequency = 1000;
}

void CZPObject::setDefaultMouseMode()
{
    mouseMode = tagMouseMode{};
    mouseMode.mode = MOUSE_MODE_NORMAL;
}

void CZPObject::setDefaultHoldInfo()
{
    holdInfo = tagHoldInfo{};
    holdInfo.enable = 1;
    holdInfo.range = 3;
}

void CZPObject::setDefaultClickInfo()
{
    clickInfo = tagRightClick{};
    clickInfo.enable = 1;
    clickInfo.range = 20;
    clickInfo.time = 1500;
}

void CZPObject::setDefaultLinzInfo()
{
    linzInfo = DefaultLinzInfo();
}

void CZPObject::setDefaultRectInfo()
{
    rectInfo = tagrectinfo{};
    rectInfo.mode = SPLIT_FULL;
}

void CZPObject::setDefaultEdgeInfo()
{
    edgeInfo = tagEdgeInfo{};
    edgeInfo.left = 100;
    edgeInfo.right = 100;
    edgeInfo.bottom = 100;
    edgeInfo.top = 100;
    edgeInfo.enable = 0;
}

void CZPObject::setParametersToDefault()
{
    setDefaultBeepInfo();
    setDefaultMouseMode();
    setDefaultHoldInfo();
    setDefaultClickInfo();
    setDefaultLinzInfo();
    setDefaultRectInfo();
    setDefaultEdgeInfo();
}

int CZPObject::getBeepInfo()
{
    return readRecord(port, &CPort::GetBeepInfo, beepInfo, [this] { setDefaultBeepInfo(); });
}

int CZPObject::getMouseMode()
{
    return readRecord(port, &CPort::GetMouseMode, mouseMode, [this] { setDefaultMouseMode(); });
}

int CZPObject::getHoldInfo()
{
    return readRecord(port, &CPort::GetHoldInfo, holdInfo, [this] { setDefaultHoldInfo(); });
}

int CZPObject::getClickInfo()
{
    return readRecord(port, &CPort::GetClickInfo, clickInfo, [this] { setDefaultClickInfo(); });
}

int CZPObject::getLinzInfo()
{
    return readRecord(port, &CPort::GetLinzInfo, linzInfo, [this] { setDefaultLinzInfo(); });
}

int CZPObject::getRectInfo()
{
    return readRecord(port, &CPort::GetRectInfo, rectInfo, [this] { setDefaultRectInfo(); });
}

int CZPObject::getEdgeInfo()
{
    return readRecord(port, &CPort::GetEdgeInfo, edgeInfo, [this] { setDefaultEdgeInfo(); });
}

int CZPObject::getDeviceParameters(int* unread)
{
    // Every record is read whatever the others gave, in this order (a braced
    // list is evaluated left to right).
    const int results[] = {getBeepInfo(), getMouseMode(), getHoldInfo(), getClickInfo(),
                           getLinzInfo(), getRectInfo(),  getEdgeInfo()};
    if (unread != nullptr)
        *unread = static_cast<int>(std::count(std::begin(results), std::end(results), 0));
    return results[std::size(results) - 1];
}

int CZPObject::setBeepInfo()
{
    return writeRecord(port, &CPort::SetBeepInfo, beepInfo);
}

int CZPObject::setMouseMode()
{
    return writeRecord(port, &CPort::SetMouseMode, mouseMode);
}

int CZPObject::setHoldInfo()
{
    return writeRecord(port, &CPort::SetHoldInfo, holdInfo);
}

int CZPObject::setClickInfo()
{
    return writeRecord(port, &CPort::SetClickInfo, clickInfo);
}

int CZPObject::setRectInfo()
{
    return writeRecord(port, &CPort::SetRectInfo, rectInfo);
}

int CZPObject::setEdgeInfo()
{
    return writeRecord(port, &CPort::SetEdgeInfo, edgeInfo);
}

int CZPObject::reconnectDevice(int* unread)
{
    if (port == nullptr)
        return 0;
    if (name[0] == '\0')
        CopyDeviceName(name, port->portName, sizeof port->portName);
    int failed = 0;
    // A record the user altered while the device was away is not read over:
    // its dirty bit promises the module the user's values at the next Apply.
    auto reread = [&](int dirtyBit, auto get, auto& cache) {
        if ((dirtyFlags & dirtyBit) == 0 && !rereadRecord(port, get, cache))
            ++failed;
    };
    reread(DIRTY_BEEP, &CPort::GetBeepInfo, beepInfo);
    reread(DIRTY_MOUSE_MODE, &CPort::GetMouseMode, mouseMode);
    reread(DIRTY_HOLD, &CPort::GetHoldInfo, holdInfo);
    reread(DIRTY_RIGHT_CLICK, &CPort::GetClickInfo, clickInfo);
    reread(0, &CPort::GetLinzInfo, linzInfo); // no dirty bit: only the screens write it
    reread(DIRTY_RECT, &CPort::GetRectInfo, rectInfo);
    reread(DIRTY_EDGE, &CPort::GetEdgeInfo, edgeInfo);
    if (unread != nullptr)
        *unread = failed;
    return 1;
}
