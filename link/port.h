#pragma once

// The link to the X input module: the device table and the two FIFO rings of
// one controller in System V shared memory, the frame transport with its
// receive thread, and every request the utility sends.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "nodelist.h"

class CHook;

// ---------------------------------------------------------------------------
// Device table (written by the module, only read here)

constexpr int Zentapad_key = 1324;
constexpr int DV_TABLE_SIZE = 1492;
constexpr int DV_MAX_DEVICES = 10;
constexpr int DEVICE_STATE_ABSENT = 0x01;
constexpr int DV_NAME_SIZE = 64;

struct tagShareInfo
{
    int32_t key;  // ring segment key; 0 = empty slot
    int32_t size; // ring segment size; 0 = not attached
    char name[DV_NAME_SIZE];
};
static_assert(sizeof(tagShareInfo) == 72);
static_assert(offsetof(tagShareInfo, key) == 0);
static_assert(offsetof(tagShareInfo, size) == 4);
static_assert(offsetof(tagShareInfo, name) == 8);

struct tagDVTable
{
    int32_t major;
    int32_t minor;
    int32_t count;
    tagShareInfo toModule[DV_MAX_DEVICES];
    tagShareInfo fromModule[DV_MAX_DEVICES];
    int32_t state[DV_MAX_DEVICES];
};
static_assert(sizeof(tagDVTable) == DV_TABLE_SIZE);
static_assert(offsetof(tagDVTable, count) == 8);
static_assert(offsetof(tagDVTable, toModule) == 12);
static_assert(offsetof(tagDVTable, fromModule) == 732);
static_assert(offsetof(tagDVTable, state) == 1452);

struct tagversion
{
    int64_t major;
    int64_t minor;
};

// ---------------------------------------------------------------------------
// FIFO ring: a 12-byte header followed by `size` bytes of storage, laid out by
// the module. One side writes (stores tail), the other reads (stores head).

struct tagPortFIFO
{
    int32_t head;
    int32_t tail;
    int32_t size;
};
constexpr int FIFO_HEADER_SIZE = 12;
static_assert(sizeof(tagPortFIFO) == FIFO_HEADER_SIZE);

inline unsigned char* FifoStorage(tagPortFIFO* fifo)
{
    return reinterpret_cast<unsigned char*>(fifo) + FIFO_HEADER_SIZE;
}

// The ring operations. `room` is the number of storage bytes actually attached
// behind the header: the header is the peer's to write, so a `size`, `head` or
// `tail` that does not fit in it makes the ring empty and full, never a wild
// access. Pass FifoRoom() of the attached segment size.
int IsFifoEmpty(tagPortFIFO* fifo, int room);
int IsFifoFull(tagPortFIFO* fifo, int room);
int WriteFifo(tagPortFIFO* fifo, char c, int room);
int ReadFifo(tagPortFIFO* fifo, char* c, int room);
int WrtieFifoBuffer(tagPortFIFO* fifo, char* data, int n, int room);
int ReadFifoBuffer(tagPortFIFO* fifo, char* out, int n, int room);
int PurgeFifoBuffer(tagPortFIFO* fifo, int n, int room);

// A segment beyond what an int can index is used up to INT32_MAX bytes.
constexpr int FifoRoom(long segmentBytes)
{
    if (segmentBytes <= FIFO_HEADER_SIZE) {
        return 0;
    }
    const long room = segmentBytes - FIFO_HEADER_SIZE;
    return room > INT32_MAX ? INT32_MAX : static_cast<int>(room);
}

// ---------------------------------------------------------------------------
// Frames

constexpr unsigned char FRAME_HEADER = 0x0A;
constexpr int MAX_FRAME_PAYLOAD = 125;
constexpr int POINT_REPORT_SIZE = 5;

constexpr unsigned char CLASS_MODULE = 0x00;
constexpr unsigned char CLASS_EEPROM_WRITE = 0x42;
constexpr unsigned char CLASS_EEPROM_READ = 0x43;
constexpr unsigned char CLASS_EEPROM_WRITTEN = 0x58;

constexpr unsigned char REQ_SET_CAL_INFO = 0x31;
constexpr unsigned char REQ_SET_LINZ_INFO = 0x33;
constexpr unsigned char REQ_GET_LINZ_INFO = 0x34;
constexpr unsigned char REQ_SET_EDGE_INFO = 0x35;
constexpr unsigned char REQ_GET_EDGE_INFO = 0x36;
constexpr unsigned char REQ_SET_CLICK_INFO = 0x37;
constexpr unsigned char REQ_GET_CLICK_INFO = 0x38;
constexpr unsigned char REQ_SET_HOLD_INFO = 0x39;
constexpr unsigned char REQ_GET_HOLD_INFO = 0x3B;
constexpr unsigned char REQ_SET_BRANCH_INFO = 0x3D;
constexpr unsigned char REQ_GET_RECT_INFO = 0x3F;
constexpr unsigned char REQ_SET_RECT_INFO = 0x40;
constexpr unsigned char REQ_SYNC_MODULE_DATA = 0x43;
constexpr unsigned char REQ_SET_MOUSE_MODE = 0x44;
constexpr unsigned char REQ_GET_MOUSE_MODE = 0x45;
constexpr unsigned char REQ_GET_SCREEN_NO = 0x46;
constexpr unsigned char REQ_SET_BEEP_INFO = 0x47;
constexpr unsigned char REQ_GET_BEEP_INFO = 0x48;
constexpr unsigned char REQ_GET_XINERAMA_INFO = 0x49;

constexpr unsigned char REPLY_CAL_INFO = 0x31;
constexpr unsigned char REPLY_LINZ_INFO = 0x32;
constexpr unsigned char REPLY_EDGE_INFO = 0x33;
constexpr unsigned char REPLY_CLICK_INFO = 0x34;
constexpr unsigned char REPLY_HOLD_INFO = 0x35;
constexpr unsigned char REPLY_BRANCH_INFO = 0x36;
constexpr unsigned char REPLY_RECT_INFO = 0x37;
constexpr unsigned char REPLY_SYNC_MODULE_DATA = 0x3B;
constexpr unsigned char REPLY_MOUSE_MODE = 0x3C;
constexpr unsigned char REPLY_SCREEN_NO = 0x3D;
constexpr unsigned char REPLY_BEEP_INFO = 0x3E;
constexpr unsigned char REPLY_NOTIFY = 0x3F;
constexpr unsigned char REPLY_XINERAMA_INFO = 0x40;

// Report formats for SetBranchInfo.
constexpr unsigned long REPORT_FORMAT_LINZ = 0x80000001UL;
constexpr unsigned long REPORT_FORMAT_CAL4P = 0xC0000002UL;
constexpr unsigned long REPORT_FORMAT_DRAW = 0x80000003UL;
constexpr unsigned long BRANCH_ENABLE_POINT = 0xC0000000UL;
constexpr unsigned long BRANCH_DISABLE = 0;

// Timing.
constexpr int RX_POLL_MS = 5;
constexpr int RX_CHUNK_SIZE = 64;
constexpr int RX_PURGE_BYTES = 512;
constexpr int WAIT_TICK_MS = 30;
constexpr int STOP_WAIT_TICKS = 300;
constexpr int REQUEST_ATTEMPTS = 3;
constexpr int REQUEST_WAIT_TICKS = 150;

// ---------------------------------------------------------------------------
// Settings records, byte for byte as they travel (padding included).

struct tagCalInfo
{
    int16_t x0, y0; // bottom-left
    int16_t x1, y1; // bottom-right
    int16_t x2, y2; // top-right
    int16_t x3, y3; // top-left
};
static_assert(sizeof(tagCalInfo) == 16);

struct tagLinzCell
{
    int16_t dx;
    int16_t dy;
};

constexpr int LINZ_GRID_CELLS = 25;

struct tagLinzInfo
{
    int16_t x0, y0;
    int16_t x1, y1;
    int16_t x2, y2;
    int16_t x3, y3;
    tagLinzCell grid[LINZ_GRID_CELLS]; // column * 5 + row
};
static_assert(sizeof(tagLinzInfo) == 116);
static_assert(offsetof(tagLinzInfo, grid) == 16);

struct tagEdgeInfo
{
    int64_t left;
    int64_t right;
    int64_t bottom;
    int64_t top;
    int16_t enable;
    unsigned char padding[6];
};
static_assert(sizeof(tagEdgeInfo) == 40);
static_assert(offsetof(tagEdgeInfo, enable) == 32);

struct tagRightClick
{
    int16_t enable;
    unsigned char padding[2];
    int32_t range;
    int32_t time;
};
static_assert(sizeof(tagRightClick) == 12);
static_assert(offsetof(tagRightClick, range) == 4);
static_assert(offsetof(tagRightClick, time) == 8);

struct tagHoldInfo
{
    int16_t enable;
    unsigned char padding[2];
    int32_t range;
};
static_assert(sizeof(tagHoldInfo) == 8);
static_assert(offsetof(tagHoldInfo, range) == 4);

constexpr int64_t MOUSE_MODE_NORMAL = 0;
constexpr int64_t MOUSE_MODE_CLICK_ON_TOUCH = 1;
constexpr int64_t MOUSE_MODE_CLICK_ON_RELEASE = 2;
constexpr int64_t MOUSE_MODE_DESKTOP = 3;

struct tagMouseMode
{
    int64_t mode;
};
static_assert(sizeof(tagMouseMode) == 8);

constexpr int64_t BEEP_SOURCE_SYSTEM = 0x1;
constexpr int64_t BEEP_SOURCE_SOUND_CARD = 0x2;
constexpr int64_t BEEP_ON_TOUCH = 0x1;
constexpr int64_t BEEP_ON_RELEASE = 0x2;

struct tagBeepInfo
{
    int64_t source;
    int64_t when;
    int64_t duration;
    int64_t frequency;
};
static_assert(sizeof(tagBeepInfo) == 32);

constexpr int64_t SPLIT_FULL = 0;
constexpr int64_t SPLIT_QUARTER1 = 1; // top-right
constexpr int64_t SPLIT_QUARTER2 = 2; // top-left
constexpr int64_t SPLIT_QUARTER3 = 3; // bottom-left
constexpr int64_t SPLIT_QUARTER4 = 4; // bottom-right
constexpr int64_t SPLIT_UPPER = 5;
constexpr int64_t SPLIT_LOWER = 6;
constexpr int64_t SPLIT_RIGHT = 7;
constexpr int64_t SPLIT_LEFT = 8;
constexpr int64_t SPLIT_CUSTOMIZED = 9;

struct tagrectinfo
{
    int64_t mode;
    unsigned char reserved[8];
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};
static_assert(sizeof(tagrectinfo) == 32);
static_assert(offsetof(tagrectinfo, reserved) == 8);
static_assert(offsetof(tagrectinfo, left) == 16);
static_assert(offsetof(tagrectinfo, bottom) == 28);

// ---------------------------------------------------------------------------
// Callbacks

using CmdCallback = int (*)(void* context, unsigned long length, void* payload);
using PointCallback = int (*)(void* context, unsigned long status, unsigned long xy);
using ReplyCallback = unsigned short (*)(void* context, unsigned long length, void* payload);

struct tagHardwareRequest
{
    std::atomic<unsigned short> result;
    void* context;
    ReplyCallback callback;
};

struct tagReplyBuffer
{
    int32_t length;
    void* dest;
};

// Waits up to `ticks` ticks of WAIT_TICK_MS for `flag` to become non-zero;
// 1 when it did. Wakes as soon as the flag is raised through RaiseFlag.
int BusyWaitResponse(std::atomic<unsigned short>* flag, int ticks);
// Stores `value` into a flag that BusyWaitResponse may be waiting on.
void RaiseFlag(std::atomic<unsigned short>* flag, unsigned short value);

unsigned short GetHardwareCallback(void* request, unsigned long length, void* payload);
unsigned short GenericSetCallback(void* context, unsigned long length, void* payload);
unsigned short GenericGetCallback(void* buffer, unsigned long length, void* payload);
unsigned short GetEEPROMCallback(void* word, unsigned long length, void* payload);
unsigned short SetEEPROMCallback(void* context, unsigned long length, void* payload);

class CPort;
void PortRxThreadRoutine(CPort* port);

// ---------------------------------------------------------------------------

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

    tagShareInfo txInfo;
    tagShareInfo rxInfo;
    int txShmId = -1;
    int rxShmId = -1;
    tagPortFIFO* txFifo = nullptr;
    tagPortFIFO* rxFifo = nullptr;
    int txRoom = 0; // storage bytes attached behind each ring's header
    int rxRoom = 0;
    tagListNode hookList;
    char portName[DV_NAME_SIZE];
    std::atomic<int> threadRunning{0};
    std::atomic<int> stopRequest{0};
    std::atomic<unsigned short> threadStopped{1};
    std::thread rxThread;
    std::mutex mutex;
    unsigned char frameBuf[MAX_FRAME_PAYLOAD];
    int frameLen = 0;
    int framePos = 0;
    int inCommand = 0;
    int inPoint = 0;

private:
    int SendRecord(unsigned char code, unsigned char replyCode, const void* record, int size);
    int FetchRecord(unsigned char code, unsigned char replyCode, void* record, int size);
    int FetchByte(unsigned char code, unsigned char replyCode);
};
