// The receive thread: its start, its loop and its stop, and the end of the
// port, which must not come while the thread can still run.

#include "clock.h"
#include "frame.h"
#include "hook.h"
#include "nodelist.h"
#include "port.h"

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

void PortRxThreadRoutine(CPort* port)
{
    char chunk[RX_CHUNK_SIZE];
    for (;;) {
        port->rxPace.Sleep(RX_POLL_MS, RX_BUSY_POLL_US);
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
    // No resources for a thread, or no memory for its state: either way the
    // port has no receive thread.
    try {
        rxThread = std::thread(PortRxThreadRoutine, this);
    } catch (...) {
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
