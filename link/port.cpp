#include "port.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "clock.h"
#include "hook.h"

namespace {

// ---------------------------------------------------------------------------
// Device table snapshots. The module rewrites the table whenever it likes, so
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

// ---------------------------------------------------------------------------
// Rings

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
        shmId = shmget(info.key, static_cast<size_t>(info.size), IPC_CREAT | 0666);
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

// ---------------------------------------------------------------------------
// Frame parser
//
//   Idle --0A--> Length --L>0--> Payload --L bytes--> dispatch, Idle
//     |           ^  |L=0
//     |           +--+
//     +--byte>=80--> Point --4 bytes <80--> dispatch, Idle
//                      +--byte>=80--> Point (the partial report is dropped)
//
// The state lives in the port's flags so that it carries over between reads.

enum class ParseState
{
    Idle,
    Length,
    Payload,
    Point
};

ParseState StateOf(const CPort& port)
{
    if (port.inPoint) {
        return ParseState::Point;
    }
    if (port.inCommand) {
        return port.frameLen == 0 ? ParseState::Length : ParseState::Payload;
    }
    return ParseState::Idle;
}

void StartPoint(CPort& port, unsigned char status)
{
    port.frameBuf[0] = status;
    port.framePos = 1;
    port.frameLen = POINT_REPORT_SIZE;
    port.inPoint = 1;
}

void BackToIdle(CPort& port)
{
    port.inCommand = 0;
    port.inPoint = 0;
    port.framePos = 0;
    port.frameLen = 0;
}

// Between frames only a header or a report's status byte means anything.
void ParseIdle(CPort& port, unsigned char byte)
{
    if (byte == FRAME_HEADER) {
        port.inCommand = 1;
        port.frameLen = 0;
        port.framePos = 0;
    } else if (byte >= 0x80) {
        StartPoint(port, byte);
    }
}

// An announced length of 0 is skipped; one above the longest payload is cut
// to it, and the rest of the frame is parsed from idle.
void ParseLength(CPort& port, unsigned char byte)
{
    port.framePos = 0;
    port.frameLen = std::min<int>(byte, MAX_FRAME_PAYLOAD);
}

// Every byte counts as payload here, a header byte or a status byte included.
void ParsePayload(CPort& port, unsigned char byte)
{
    port.frameBuf[port.framePos++] = byte;
    if (port.framePos >= port.frameLen) {
        port.DispatchCmd();
        BackToIdle(port);
    }
}

// A status byte inside a report starts a new report.
void ParsePoint(CPort& port, unsigned char byte)
{
    if (byte >= 0x80) {
        StartPoint(port, byte);
        return;
    }
    port.frameBuf[port.framePos++] = byte;
    if (port.framePos >= POINT_REPORT_SIZE) {
        port.DispatchPoint();
        BackToIdle(port);
    }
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

// The thread is joined before anything it uses goes away, even when the stop
// request was not answered in time: the thread ends only at its stop check,
// which a long callback can delay past the stop wait.
CPort::~CPort()
{
    StopReadThread();
    if (rxThread.joinable()) {
        stopRequest.store(1);
        rxThread.join();
    }
    Close();
    // Registrations left behind belong to the port; free them with it.
    for (tagListNode* node = hookList.next; node != nullptr;) {
        tagListNode* next = node->next;
        delete static_cast<CHook*>(node->data);
        delete node;
        node = next;
    }
    hookList.next = nullptr;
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
// Receive thread

void PortRxThreadRoutine(CPort* port)
{
    char chunk[RX_CHUNK_SIZE];
    for (;;) {
        zentapad::SleepMs(RX_POLL_MS);
        if (port->stopRequest.load()) {
            port->stopRequest.store(0);
            port->threadRunning.store(0);
            RaiseFlag(&port->threadStopped, 1);
            return;
        }
        for (;;) {
            const int n = port->Read(chunk, RX_CHUNK_SIZE);
            if (n == 0) {
                break;
            }
            port->ParseInputAndDispatch(chunk, n);
            if (port->stopRequest.load()) {
                break;
            }
        }
    }
}

int CPort::StartReadThread()
{
    if (threadRunning.load()) {
        return 0;
    }
    // A thread that ended on an earlier stop has finished its last step.
    if (rxThread.joinable()) {
        rxThread.join();
    }
    // Set before the thread's first look at them.
    threadRunning.store(1);
    stopRequest.store(0);
    threadStopped.store(0);
    try {
        rxThread = std::thread(PortRxThreadRoutine, this);
    } catch (const std::system_error&) {
        threadRunning.store(0);
        threadStopped.store(1);
        return 0;
    }
    return 1;
}

int CPort::StopReadThread()
{
    if (!threadRunning.load() || threadStopped.load() != 0) {
        return 0;
    }
    unsigned long disable = BRANCH_DISABLE;
    SetBranchInfo(&disable);
    stopRequest.store(1);
    if (!BusyWaitResponse(&threadStopped, STOP_WAIT_TICKS)) {
        return 0;
    }
    threadRunning.store(0);
    rxThread.join();
    return 1;
}

// ---------------------------------------------------------------------------
// Parser and dispatch

void CPort::ParseInputAndDispatch(char* data, int n)
{
    for (int i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        switch (StateOf(*this)) {
        case ParseState::Idle:
            ParseIdle(*this, byte);
            break;
        case ParseState::Length:
            ParseLength(*this, byte);
            break;
        case ParseState::Payload:
            ParsePayload(*this, byte);
            break;
        case ParseState::Point:
            ParsePoint(*this, byte);
            break;
        }
    }
}

// Every frame of the protocol carries a class and a code; a one-byte payload
// has no code to match, so it is dropped rather than matched on a stale byte.
void CPort::DispatchCmd()
{
    if (frameLen < 2) {
        return;
    }
    ServiceCmdHook(frameBuf[0], frameBuf[1], static_cast<unsigned long>(frameLen), frameBuf);
}

void CPort::DispatchPoint()
{
    const unsigned long x = frameBuf[1] * 128UL + frameBuf[2];
    const unsigned long y = frameBuf[3] * 128UL + frameBuf[4];
    ServicePointHook(frameBuf[0], x * 65536UL + y);
}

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

// ---------------------------------------------------------------------------
// Device-table readers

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
