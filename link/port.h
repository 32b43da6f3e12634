#pragma once

// CPort: one controller's link to the X input module. It attaches the
// controller's two FIFO rings, queues frames toward the module and runs the
// receive thread, which parses what the module sends and hands each frame to
// the callbacks registered on the port. Every request is an operation of the
// port too.

#include <atomic>
#include <mutex>
#include <thread>

#include "clock.h"
#include "frame.h"
#include "hook.h"
#include "nodelist.h"
#include "table.h"

struct tagPortFIFO;
struct tagCalInfo;
struct tagLinzInfo;
struct tagEdgeInfo;
struct tagRightClick;
struct tagHoldInfo;
struct tagMouseMode;
struct tagBeepInfo;
struct tagrectinfo;

constexpr int RX_POLL_MS = 5;
// The receive thread's period while a request waits for its reply, for one
// wait tick after each write: a reply is dispatched this soon after it lands.
constexpr int RX_BUSY_POLL_US = 50;
constexpr int RX_CHUNK_SIZE = 64;
constexpr int RX_PURGE_BYTES = 512;
constexpr int STOP_WAIT_TICKS = 300;

class CPort;
void PortRxThreadRoutine(CPort* port);

class CPort
{
public:
    CPort(tagShareInfo* tx, tagShareInfo* rx);
    virtual ~CPort();
    virtual int Write(void* data, int n);
    virtual int Read(void* buf, int n);

    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    void Open();
    void Close();
    int StartReadThread();
    int StopReadThread();

    CHook* RegisterHookCmd(void* context, unsigned char replyClass, unsigned char replyCode,
                           CmdCallback cb);
    CHook* RegisterHookCmd(void* context, PointCallback cb);
    void UnRegisterHookCmd(void* hook);

    void ParseInputAndDispatch(char* data, int n);
    void DispatchCmd();
    void DispatchPoint();
    void ServiceCmdHook(unsigned char cls, unsigned int code, unsigned long length, void* payload);
    void ServicePointHook(unsigned long status, unsigned long xy);
    void AcquireLock();
    void ReleaseLock();

    // Device-table readers.
    static int GetNumsOfDevices();
    static int GetDevice(int index, char* name, int nameMax, tagShareInfo* tx, tagShareInfo* rx);
    static int GetVetsion(tagversion* version);
    static int GetDeviceState(int index, int* state);
    int GetDeviceName(int index);

    // Requests.
    unsigned short GetHardwareInfo(unsigned char* frame, int length, unsigned char replyClass,
                                   unsigned char replyCode, void* context, ReplyCallback callback,
                                   int ticks);
    int SetCalInfo(tagCalInfo* info);
    int SetLinzInfo(tagLinzInfo* info);
    int GetLinzInfo(tagLinzInfo* info);
    int SetEdgeInfo(tagEdgeInfo* info);
    int GetEdgeInfo(tagEdgeInfo* info);
    int SetClickInfo(tagRightClick* info);
    int GetClickInfo(tagRightClick* info);
    int SetHoldInfo(tagHoldInfo* info);
    int GetHoldInfo(tagHoldInfo* info);
    int SetBranchInfo(unsigned long* value);
    int GetRectInfo(tagrectinfo* info);
    int SetRectInfo(tagrectinfo* info);
    int SyncModuleData();
    int SetMouseMode(tagMouseMode* info);
    int GetMouseMode(tagMouseMode* info);
    int GetScreenNo();
    int SetBeepInfo(tagBeepInfo* info);
    int GetBeepInfo(tagBeepInfo* info);
    int GetXineramaInfo();
    int GetEEPROM(unsigned char address, unsigned short* value);
    int SetEEPROM(unsigned char address, unsigned short value);
    CHook* RegNotification(void* context, CmdCallback cb);
    void UnRegNotification(void* hook);

    // The table entries and the rings: set up by Open before the receive
    // thread starts, released by Close after it has ended. Requests write
    // the ring toward the module under the mutex; the receive thread alone
    // reads the ring from it.
    tagShareInfo txInfo;
    tagShareInfo rxInfo;
    int txShmId = -1;
    int rxShmId = -1;
    tagPortFIFO* txFifo = nullptr;
    tagPortFIFO* rxFifo = nullptr;
    int txRoom = 0; // storage bytes attached behind each ring's header
    int rxRoom = 0;

    // The device node path: written on the GUI thread (construction,
    // GetDeviceName), read there by the device object and the General page.
    char portName[DV_NAME_SIZE];

    // The parser's state, carried from one read to the next: receive thread only.
    unsigned char frameBuf[MAX_FRAME_PAYLOAD];
    int frameLen = 0;
    int framePos = 0;
    int inCommand = 0;
    int inPoint = 0;

    // The registrations, in registration order: under the mutex, which the
    // receive thread holds while it runs them.
    tagListNode hookList;

    // The receive thread: started, stopped and joined on the GUI thread; the
    // flags are shared with the thread itself.
    std::thread rxThread;
    std::atomic<int> threadRunning{0};
    std::atomic<int> stopRequest{0};
    std::atomic<unsigned short> threadStopped{1};

    // Guards the registrations, every dispatch and every request write.
    std::mutex mutex;
    zentapad::Pace rxPace; // the receive thread's polls, hurried by each request write

private:
    int SendRecord(unsigned char code, unsigned char replyCode, const void* record, int size);
    int FetchRecord(unsigned char code, unsigned char replyCode, void* record, int size);
    int FetchByte(unsigned char code, unsigned char replyCode);
};
