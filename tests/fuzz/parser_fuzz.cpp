// The frame parser with the request engine's reply callbacks registered, fed
// a byte stream cut into reads where the input says: each read is one length
// byte (taken modulo RX_CHUNK_SIZE + 1) and that many bytes. Every record a
// reply may land in is a heap block of exactly its size, so a copy past it
// is caught.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "frame.h"
#include "hook.h"
#include "port.h"
#include "request.h"
#include "table.h"

namespace {

int Engine(void* request, unsigned long length, void* payload)
{
    return GetHardwareCallback(request, length, payload);
}

int Count(void* context, unsigned long, void*)
{
    ++*static_cast<int*>(context);
    return 0;
}

int CountPoint(void* context, unsigned long status, unsigned long xy)
{
    // What the screens rely on: a status byte with bit 7 set, 14-bit coordinates.
    if (status < 0x80 || status > 0xFF || (xy >> 16) > 0x3FFF || (xy & 0xFFFF) > 0x3FFF) {
        __builtin_trap();
    }
    ++*static_cast<int*>(context);
    return 0;
}

// One awaited reply, as a waiting request registers it.
struct Awaited
{
    unsigned char cls;
    unsigned char code;
    int recordSize; // 0: a set, acknowledged only; -1: an EEPROM word
};

constexpr Awaited kAwaited[] = {
    {CLASS_MODULE, REPLY_CAL_INFO, 0},   {CLASS_MODULE, REPLY_LINZ_INFO, 116},
    {CLASS_MODULE, REPLY_EDGE_INFO, 40}, {CLASS_MODULE, REPLY_CLICK_INFO, 12},
    {CLASS_MODULE, REPLY_HOLD_INFO, 8},  {CLASS_MODULE, REPLY_BRANCH_INFO, 0},
    {CLASS_MODULE, REPLY_RECT_INFO, 32}, {CLASS_MODULE, REPLY_SYNC_MODULE_DATA, 0},
    {CLASS_MODULE, REPLY_MOUSE_MODE, 8}, {CLASS_MODULE, REPLY_SCREEN_NO, 1},
    {CLASS_MODULE, REPLY_BEEP_INFO, 32}, {CLASS_MODULE, REPLY_XINERAMA_INFO, 1},
    {CLASS_EEPROM_READ, 0x05, -1},       {CLASS_EEPROM_READ, 0x3F, -1},
    {CLASS_EEPROM_WRITTEN, 0x05, 0},     {CLASS_EEPROM_WRITTEN, 0x3F, 0},
};

struct Request
{
    tagHardwareRequest request{};
    tagReplyBuffer buffer{};
    std::unique_ptr<unsigned char[]> record;
    unsigned short word = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tagShareInfo none{};
    CPort port(&none, &none);

    std::vector<Request> requests(std::size(kAwaited));
    std::vector<CHook*> hooks;
    for (size_t i = 0; i < requests.size(); ++i) {
        const Awaited& awaited = kAwaited[i];
        Request& r = requests[i];
        if (awaited.recordSize > 0) {
            r.record = std::make_unique<unsigned char[]>(static_cast<size_t>(awaited.recordSize));
            r.buffer = {awaited.recordSize, r.record.get()};
            r.request.context = &r.buffer;
            r.request.callback = GenericGetCallback;
        } else if (awaited.recordSize < 0) {
            r.request.context = &r.word;
            r.request.callback = GetEEPROMCallback;
        } else {
            r.request.callback =
                awaited.cls == CLASS_EEPROM_WRITTEN ? SetEEPROMCallback : GenericSetCallback;
        }
        hooks.push_back(port.RegisterHookCmd(&r.request, awaited.cls, awaited.code, Engine));
    }
    int notifications = 0;
    int points = 0;
    // What RegNotification registers; it needs a running receive thread.
    hooks.push_back(port.RegisterHookCmd(&notifications, CLASS_MODULE, REPLY_NOTIFY, Count));
    hooks.push_back(port.RegisterHookCmd(&points, CountPoint));

    size_t at = 0;
    while (at < size) {
        const size_t want = data[at++] % (RX_CHUNK_SIZE + 1);
        const size_t n = want < size - at ? want : size - at;
        // A read of its own, as the receive thread's chunk would be.
        std::vector<char> chunk(data + at, data + at + n);
        port.ParseInputAndDispatch(chunk.data(), static_cast<int>(n));
        at += n;
        if (port.framePos < 0 || port.framePos > MAX_FRAME_PAYLOAD || port.frameLen < 0 ||
            port.frameLen > MAX_FRAME_PAYLOAD) {
            __builtin_trap();
        }
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        // A get reply shorter than its record may not leave the copy length larger.
        if (kAwaited[i].recordSize > 0 && requests[i].buffer.length > kAwaited[i].recordSize) {
            __builtin_trap();
        }
    }
    for (CHook* hook : hooks) {
        port.UnRegisterHookCmd(hook);
    }
    return 0;
}
