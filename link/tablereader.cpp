// The device-table readers: static operations of the port, except GetDeviceName,
// which fills one port's name buffer.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "nodelist.h"
#include "port.h"
#include "table.h"

namespace {

// The module rewrites the table whenever it likes, so
// a reader copies the fields it needs once and decides on the copy.

int32_t TableWord(int32_t& word)
{
    return std::atomic_ref<int32_t>(word).load(std::memory_order_relaxed);
}

bool ValidSlot(int index)
{
    return index >= 0 && index < DV_MAX_DEVICES;
}

struct SlotSnapshot
{
    tagShareInfo tx;
    tagShareInfo rx;
};

// False when the table is missing or the index names no slot.
bool TakeSlot(int index, SlotSnapshot& slot)
{
    if (!InitGlobalTable() || !ValidSlot(index)) {
        return false;
    }
    std::memcpy(&slot.tx, &g_pDVTable->toModule[index], sizeof slot.tx);
    std::memcpy(&slot.rx, &g_pDVTable->fromModule[index], sizeof slot.rx);
    return true;
}

bool InUse(const SlotSnapshot& slot)
{
    return slot.tx.key != 0 && slot.rx.key != 0;
}

// Length of the slot's path, or -1 when the module left it without a NUL:
// such a slot cannot be used.
int PathLength(const tagShareInfo& entry)
{
    const void* nul = std::memchr(entry.name, '\0', DV_NAME_SIZE);
    return nul == nullptr ? -1 : static_cast<int>(static_cast<const char*>(nul) - entry.name);
}

} // namespace

// A count outside 0..10 is answered within it, so no caller indexes past the
// table's last slot.
int CPort::GetNumsOfDevices()
{
    if (!InitGlobalTable()) {
        return 0;
    }
    return std::clamp(TableWord(g_pDVTable->count), 0, DV_MAX_DEVICES);
}

int CPort::GetDevice(int index, char* name, int nameMax, tagShareInfo* tx, tagShareInfo* rx)
{
    SlotSnapshot slot;
    if (!TakeSlot(index, slot) || !InUse(slot)) {
        return 0;
    }
    const int length = PathLength(slot.tx);
    if (length < 0 || length >= nameMax) {
        return 0;
    }
    std::memcpy(name, slot.tx.name, static_cast<size_t>(length) + 1);
    if (tx == nullptr) {
        return 0;
    }
    *tx = slot.tx;
    if (rx == nullptr) {
        return 0;
    }
    *rx = slot.rx;
    return 1;
}

int CPort::GetVetsion(tagversion* version)
{
    if (!InitGlobalTable()) {
        version->major = 0;
        version->minor = 0;
        return 0;
    }
    version->major = TableWord(g_pDVTable->major);
    version->minor = TableWord(g_pDVTable->minor);
    return 1;
}

int CPort::GetDeviceState(int index, int* state)
{
    if (!InitGlobalTable() || !ValidSlot(index)) {
        *state |= DEVICE_STATE_ABSENT;
        return 0;
    }
    *state = TableWord(g_pDVTable->state[index]);
    return 1;
}

int CPort::GetDeviceName(int index)
{
    SlotSnapshot slot;
    if (!TakeSlot(index, slot) || !InUse(slot)) {
        return 0;
    }
    const int length = PathLength(slot.tx);
    if (length <= 0) {
        return 0;
    }
    std::memcpy(portName, slot.tx.name, static_cast<size_t>(length) + 1);
    return 1;
}
