// The port's transport: its two rings attached and detached, bytes queued
// toward the module and taken from it, and the registry of the callbacks that
// the receive thread runs for each frame.

#include "port.h"

#include <cstring>
#include <new>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "fifo.h"
#include "hook.h"
#include "nodelist.h"
#include "table.h"

namespace {

// A ring the module has not made yet is created (unusable until the module
// fills in its header), but only up to this size: a created segment outlives
// the process, and the size comes from the table.
constexpr int32_t kMaxCreatedRing = 1 << 20;

// Obtains (once) and attaches one ring, and records how much storage really
// lies behind its header: the header's own `size` is the peer's word. A
// negative entry size is the table's fault and is treated like 0 (no ring),
// rather than handed to the segment call as a huge unsigned size.
void AttachRing(const tagShareInfo& info, int& shmId, tagPortFIFO*& fifo, int& room)
{
    if (info.size <= 0 || fifo != nullptr) {
        return;
    }
    if (shmId == -1) {
        const int create = info.size <= kMaxCreatedRing ? IPC_CREAT : 0;
        shmId = shmget(info.key, static_cast<size_t>(info.size), create | 0666);
        if (shmId == -1) {
            return;
        }
    }
    // A segment too small for the ring header would have its header fields
    // read past the segment's end.
    shmid_ds stat{};
    if (shmctl(shmId, IPC_STAT, &stat) == -1 || stat.shm_segsz < FIFO_HEADER_SIZE) {
        return;
    }
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        return;
    }
    fifo = static_cast<tagPortFIFO*>(address);
    room = FifoRoom(static_cast<long>(stat.shm_segsz));
}

void DetachRing(tagPortFIFO*& fifo, int& room)
{
    if (fifo != nullptr) {
        shmdt(fifo);
    }
    fifo = nullptr;
    room = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the rings

CPort::CPort(tagShareInfo* tx, tagShareInfo* rx) : txInfo(*tx), rxInfo(*rx), hookList{}
{
    // The entry is a copy of the peer's; keep the name terminated whatever it held.
    std::memcpy(portName, txInfo.name, DV_NAME_SIZE);
    portName[DV_NAME_SIZE - 1] = '\0';
    std::memset(frameBuf, 0, sizeof frameBuf);
}

void CPort::Open()
{
    AttachRing(txInfo, txShmId, txFifo, txRoom);
    AttachRing(rxInfo, rxShmId, rxFifo, rxRoom);
    if (rxFifo != nullptr) {
        PurgeFifoBuffer(rxFifo, RX_PURGE_BYTES, rxRoom);
    }
}

void CPort::Close()
{
    DetachRing(txFifo, txRoom);
    DetachRing(rxFifo, rxRoom);
}

int CPort::Write(void* data, int n)
{
    if (txFifo == nullptr) {
        return 0;
    }
    return WrtieFifoBuffer(txFifo, static_cast<char*>(data), n, txRoom);
}

int CPort::Read(void* buf, int n)
{
    if (rxFifo == nullptr) {
        return 0;
    }
    return ReadFifoBuffer(rxFifo, static_cast<char*>(buf), n, rxRoom);
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

// Runs `service` on every registration in registration order, under the
// port's mutex. Each successor is read before its predecessor's callback runs.
template <typename Service> void WalkHooks(CPort& port, Service service)
{
    std::lock_guard lock(port.mutex);
    for (tagListNode* node = port.hookList.next; node != nullptr;) {
        tagListNode* next = node->next;
        service(*static_cast<CHook*>(node->data));
        node = next;
    }
}

} // namespace

void CPort::ServiceCmdHook(unsigned char cls, unsigned int code, unsigned long length,
                           void* payload)
{
    const auto codeByte = static_cast<unsigned char>(code);
    WalkHooks(*this, [&](CHook& hook) {
        if (hook.replyClass == cls && (hook.matchCode == 0 || hook.replyCode == codeByte)) {
            hook.ServiceCmdCallback(length, payload);
        }
    });
}

void CPort::ServicePointHook(unsigned long status, unsigned long xy)
{
    WalkHooks(*this, [&](CHook& hook) { hook.ServicePointCallback(status, xy); });
}

void CPort::AcquireLock()
{
    mutex.lock();
}

void CPort::ReleaseLock()
{
    mutex.unlock();
}

// ---------------------------------------------------------------------------
// Registrations

namespace {

CHook* Register(CPort& port, CHook* hook)
{
    if (hook == nullptr) {
        return nullptr;
    }
    port.AcquireLock();
    const int added = AddList(&port.hookList, hook);
    port.ReleaseLock();
    if (!added) {
        delete hook;
        return nullptr;
    }
    return hook;
}

} // namespace

CHook* CPort::RegisterHookCmd(void* context, unsigned char replyClass, unsigned char replyCode,
                              CmdCallback cb)
{
    return Register(*this, new (std::nothrow) CHook(context, replyClass, replyCode, cb));
}

CHook* CPort::RegisterHookCmd(void* context, PointCallback cb)
{
    return Register(*this, new (std::nothrow) CHook(context, cb));
}

void CPort::UnRegisterHookCmd(void* hook)
{
    if (hook == nullptr) {
        return;
    }
    AcquireLock();
    const int removed = RemoveList(&hookList, hook);
    ReleaseLock();
    if (removed) {
        delete static_cast<CHook*>(hook);
    }
}
