// The request engine and every module operation. A request registers for its
// reply, writes its frame up to three times and waits for the reply callback
// to complete it; replies carry no request number, so any frame with the
// awaited class and code completes the request that is waiting.

#include "request.h"

#include <cstring>
#include <new>

#include "clock.h"
#include "frame.h"
#include "hook.h"
#include "port.h"
#include "records.h"

namespace {

constexpr int FRAME_PREFIX = 4; // header, length, class, code: all a get frame holds
constexpr int EEPROM_WRITE_BLOCK = 32;
constexpr int EEPROM_REPLY_MIN = 4; // class, address, low byte, high byte
constexpr int PAYLOAD_DATA = 2;     // payload offset of a frame's data

// The list holds command callbacks returning int; the engine's callback
// returns the 16-bit result.
int HardwareHook(void* request, unsigned long length, void* payload)
{
    return GetHardwareCallback(request, length, payload);
}

} // namespace

unsigned short CPort::GetHardwareInfo(unsigned char* frame, int length, unsigned char replyClass,
                                      unsigned char replyCode, void* context,
                                      ReplyCallback callback, int ticks)
{
    if (!threadRunning.load()) {
        return 0;
    }
    tagHardwareRequest request{{0}, context, callback};
    CHook* hook = RegisterHookCmd(&request, replyClass, replyCode, HardwareHook);
    if (hook == nullptr) {
        return 0;
    }
    for (int attempt = 0; attempt < REQUEST_ATTEMPTS; ++attempt) {
        AcquireLock();
        Write(frame, length);
        ReleaseLock();
        // The receive thread looks at the ring often for the first tick, the
        // time an answering module takes; a later reply waits for its idle poll.
        rxPace.Hurry(WAIT_TICK_MS);
        if (BusyWaitResponse(&request.result, ticks) && request.result.load() != 0) {
            break;
        }
        request.result.store(0);
    }
    rxPace.Relax();
    // Once unregistered (under the mutex) no callback can touch the request.
    UnRegisterHookCmd(hook);
    return request.result.load();
}

unsigned short GetHardwareCallback(void* request, unsigned long length, void* payload)
{
    auto* req = static_cast<tagHardwareRequest*>(request);
    if (req->callback == nullptr) {
        return 0;
    }
    const unsigned short result = req->callback(req->context, length, payload);
    // A reply the callback refuses (a short EEPROM word) must not undo one
    // that already completed the request.
    if (result != 0) {
        RaiseFlag(&req->result, result);
    }
    return result;
}

unsigned short GenericSetCallback(void*, unsigned long, void*)
{
    return 1;
}

// A short reply completes the request but copies nothing, now or from a later
// reply to the same request; the caller's record keeps what it held.
unsigned short GenericGetCallback(void* buffer, unsigned long length, void* payload)
{
    auto* reply = static_cast<tagReplyBuffer*>(buffer);
    const unsigned long wanted = static_cast<unsigned long>(reply->length) + PAYLOAD_DATA;
    if (length >= wanted) {
        std::memcpy(reply->dest, static_cast<unsigned char*>(payload) + PAYLOAD_DATA,
                    static_cast<size_t>(reply->length));
    } else {
        reply->length = 0;
    }
    return 1;
}

// A reply too short to hold the word does not complete the read: taking it as
// an answer would hand the caller a word the module never sent (and the
// EEPROM write-back sums every word into the checksum).
unsigned short GetEEPROMCallback(void* word, unsigned long length, void* payload)
{
    if (length < EEPROM_REPLY_MIN) {
        return 0;
    }
    if (word != nullptr) {
        const auto* bytes = static_cast<unsigned char*>(payload);
        *static_cast<unsigned short*>(word) =
            static_cast<unsigned short>(bytes[PAYLOAD_DATA] + 256 * bytes[PAYLOAD_DATA + 1]);
    }
    return 1;
}

unsigned short SetEEPROMCallback(void*, unsigned long, void*)
{
    return 1;
}

// ---------------------------------------------------------------------------
// Frame builders shared by the operations

int CPort::SendRecord(unsigned char code, unsigned char replyCode, const void* record, int size)
{
    auto* frame = new (std::nothrow) unsigned char[static_cast<size_t>(size) + FRAME_PREFIX];
    if (frame == nullptr) {
        return 0;
    }
    frame[0] = FRAME_HEADER;
    frame[1] = static_cast<unsigned char>(size + PAYLOAD_DATA);
    frame[2] = CLASS_MODULE;
    frame[3] = code;
    std::memcpy(frame + FRAME_PREFIX, record, static_cast<size_t>(size));
    const int result = GetHardwareInfo(frame, size + FRAME_PREFIX, CLASS_MODULE, replyCode, nullptr,
                                       GenericSetCallback, REQUEST_WAIT_TICKS);
    delete[] frame;
    return result;
}

int CPort::FetchRecord(unsigned char code, unsigned char replyCode, void* record, int size)
{
    unsigned char frame[FRAME_PREFIX] = {FRAME_HEADER, PAYLOAD_DATA, CLASS_MODULE, code};
    tagReplyBuffer buffer{size, record};
    return GetHardwareInfo(frame, FRAME_PREFIX, CLASS_MODULE, replyCode, &buffer,
                           GenericGetCallback, REQUEST_WAIT_TICKS);
}

int CPort::FetchByte(unsigned char code, unsigned char replyCode)
{
    unsigned char value = 0;
    FetchRecord(code, replyCode, &value, 1);
    return value;
}

// ---------------------------------------------------------------------------
// Operations

int CPort::SetCalInfo(tagCalInfo* info)
{
    return SendRecord(REQ_SET_CAL_INFO, REPLY_CAL_INFO, info, sizeof *info);
}

int CPort::SetLinzInfo(tagLinzInfo* info)
{
    return SendRecord(REQ_SET_LINZ_INFO, REPLY_LINZ_INFO, info, sizeof *info);
}

int CPort::GetLinzInfo(tagLinzInfo* info)
{
    return FetchRecord(REQ_GET_LINZ_INFO, REPLY_LINZ_INFO, info, sizeof *info);
}

int CPort::SetEdgeInfo(tagEdgeInfo* info)
{
    return SendRecord(REQ_SET_EDGE_INFO, REPLY_EDGE_INFO, info, sizeof *info);
}

int CPort::GetEdgeInfo(tagEdgeInfo* info)
{
    return FetchRecord(REQ_GET_EDGE_INFO, REPLY_EDGE_INFO, info, sizeof *info);
}

int CPort::SetClickInfo(tagRightClick* info)
{
    return SendRecord(REQ_SET_CLICK_INFO, REPLY_CLICK_INFO, info, sizeof *info);
}

int CPort::GetClickInfo(tagRightClick* info)
{
    return FetchRecord(REQ_GET_CLICK_INFO, REPLY_CLICK_INFO, info, sizeof *info);
}

int CPort::SetHoldInfo(tagHoldInfo* info)
{
    return SendRecord(REQ_SET_HOLD_INFO, REPLY_HOLD_INFO, info, sizeof *info);
}

int CPort::GetHoldInfo(tagHoldInfo* info)
{
    return FetchRecord(REQ_GET_HOLD_INFO, REPLY_HOLD_INFO, info, sizeof *info);
}

// The value travels as 8 little-endian bytes whatever the host's order.
int CPort::SetBranchInfo(unsigned long* value)
{
    unsigned char bytes[8];
    const unsigned long long v = *value;
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    return SendRecord(REQ_SET_BRANCH_INFO, REPLY_BRANCH_INFO, bytes, sizeof bytes);
}

int CPort::GetRectInfo(tagrectinfo* info)
{
    return FetchRecord(REQ_GET_RECT_INFO, REPLY_RECT_INFO, info, sizeof *info);
}

int CPort::SetRectInfo(tagrectinfo* info)
{
    return SendRecord(REQ_SET_RECT_INFO, REPLY_RECT_INFO, info, sizeof *info);
}

int CPort::SyncModuleData()
{
    unsigned char frame[FRAME_PREFIX] = {FRAME_HEADER, PAYLOAD_DATA, CLASS_MODULE,
                                         REQ_SYNC_MODULE_DATA};
    return GetHardwareInfo(frame, FRAME_PREFIX, CLASS_MODULE, REPLY_SYNC_MODULE_DATA, nullptr,
                           GenericSetCallback, REQUEST_WAIT_TICKS);
}

int CPort::SetMouseMode(tagMouseMode* info)
{
    return SendRecord(REQ_SET_MOUSE_MODE, REPLY_MOUSE_MODE, info, sizeof *info);
}

int CPort::GetMouseMode(tagMouseMode* info)
{
    return FetchRecord(REQ_GET_MOUSE_MODE, REPLY_MOUSE_MODE, info, sizeof *info);
}

int CPort::GetScreenNo()
{
    return FetchByte(REQ_GET_SCREEN_NO, REPLY_SCREEN_NO);
}

int CPort::SetBeepInfo(tagBeepInfo* info)
{
    return SendRecord(REQ_SET_BEEP_INFO, REPLY_BEEP_INFO, info, sizeof *info);
}

int CPort::GetBeepInfo(tagBeepInfo* info)
{
    return FetchRecord(REQ_GET_BEEP_INFO, REPLY_BEEP_INFO, info, sizeof *info);
}

int CPort::GetXineramaInfo()
{
    return FetchByte(REQ_GET_XINERAMA_INFO, REPLY_XINERAMA_INFO);
}

int CPort::GetEEPROM(unsigned char address, unsigned short* value)
{
    unsigned char frame[FRAME_PREFIX] = {FRAME_HEADER, PAYLOAD_DATA, CLASS_EEPROM_READ, address};
    unsigned short word = 0;
    if (!GetHardwareInfo(frame, FRAME_PREFIX, CLASS_EEPROM_READ, address, &word, GetEEPROMCallback,
                         REQUEST_WAIT_TICKS)) {
        return 0;
    }
    *value = word;
    return 1;
}

// The whole zero-filled block goes out; the module's parser drops the zeros
// after the frame as bytes between frames.
int CPort::SetEEPROM(unsigned char address, unsigned short value)
{
    unsigned char block[EEPROM_WRITE_BLOCK] = {};
    block[0] = FRAME_HEADER;
    block[1] = 4;
    block[2] = CLASS_EEPROM_WRITE;
    block[3] = address;
    block[4] = static_cast<unsigned char>(value & 0xFF);
    block[5] = static_cast<unsigned char>(value >> 8);
    return GetHardwareInfo(block, EEPROM_WRITE_BLOCK, CLASS_EEPROM_WRITTEN, address, nullptr,
                           SetEEPROMCallback, REQUEST_WAIT_TICKS);
}

CHook* CPort::RegNotification(void* context, CmdCallback cb)
{
    if (!threadRunning.load()) {
        return nullptr;
    }
    return RegisterHookCmd(context, CLASS_MODULE, REPLY_NOTIFY, cb);
}

void CPort::UnRegNotification(void* hook)
{
    UnRegisterHookCmd(hook);
}
