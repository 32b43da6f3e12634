/*
 * Turns one request payload into the module's reply and applies whatever the request changes in
 * DeviceData. answer() picks a handler by the class byte: class 0x00 goes to the record table and
 * then to a switch, the EEPROM classes to the word array. Replies are framed by reply(), and an
 * empty optional means the module stays silent. The handlers index payload[1] unchecked, relying
 * on answer() having refused payloads under two bytes.
 */
#include "protocol.h"

#include <algorithm>

namespace zpsim::detail {

namespace {

constexpr uint8_t kClassModule = 0x00;
constexpr uint8_t kClassEepromWrite = 0x42;
constexpr uint8_t kClassEepromRead = 0x43;
constexpr uint8_t kClassEepromWritten = 0x58;

constexpr uint8_t kReqSetBranch = 0x3D;
constexpr uint8_t kReqGetBranch = 0x3C;
constexpr uint8_t kReqSync = 0x43;
constexpr uint8_t kReqScreenNo = 0x46;
constexpr uint8_t kReqXinerama = 0x49;
// Requests and replies are numbered separately: 0x3D as a request sets the branch, as a reply it
// carries the screen number.
constexpr uint8_t kReplyBranch = 0x36;
constexpr uint8_t kReplySync = 0x3B;
constexpr uint8_t kReplyScreenNo = 0x3D;
constexpr uint8_t kReplyXinerama = 0x40;

// The longest payload a length byte can announce.
constexpr size_t kMaxPayload = 255;

struct RecordRequest
{
    uint8_t request;
    uint8_t record; // also the reply code
    bool set;
};

// answerModule() searches this table before its switch, so a code added here hides a case of the
// same value there. The set and get codes follow no fixed step: hold is 0x39 and 0x3B, and rect
// has its set code above its get code.
constexpr RecordRequest kRecordRequests[] = {
    {0x31, kCal, true},   {0x32, kCal, false},   {0x33, kLinz, true},  {0x34, kLinz, false},
    {0x35, kEdge, true},  {0x36, kEdge, false},  {0x37, kClick, true}, {0x38, kClick, false},
    {0x39, kHold, true},  {0x3B, kHold, false},  {0x40, kRect, true},  {0x3F, kRect, false},
    {0x44, kMouse, true}, {0x45, kMouse, false}, {0x47, kBeep, true},  {0x48, kBeep, false},
};

Bytes reply(uint8_t cls, uint8_t code, const Bytes& data = {})
{
    // The length byte also counts class and code, which leaves 253 bytes for data; anything longer
    // is cut. A 16-byte record gives length 18 and a frame of 20 bytes.
    const size_t n = std::min(data.size(), kMaxPayload - 2);
    // Sized up front: an initializer list followed by insert() trips a false
    // out-of-bounds warning of GCC 12 at -O2.
    Bytes out(n + 4);
    out[0] = 0x0A;
    out[1] = static_cast<uint8_t>(n + 2);
    out[2] = cls;
    out[3] = code;
    std::copy_n(data.begin(), n, out.begin() + 4);
    return out;
}

Bytes recordOf(const DeviceData& data, uint8_t code)
{
    const auto it = data.records.find(code);
    // A read does not store the default. A record that was set to nothing is found here and
    // returned empty, not replaced by the default.
    return it != data.records.end() ? it->second : defaultRecord(code);
}

std::optional<Bytes> answerRecord(DeviceData& data, const RecordRequest& req, const Bytes& payload)
{
    if (!req.set) {
        return reply(kClassModule, req.record, recordOf(data, req.record));
    }
    // Everything after class and code replaces the old record whole, whatever its length; a
    // two-byte payload stores an empty record.
    data.records[req.record] = Bytes(payload.begin() + 2, payload.end());
    return reply(kClassModule, req.record);
}

uint64_t littleEndian64(const Bytes& payload, size_t from)
{
    uint64_t value = 0;
    // A short payload leaves the upper bytes zero, and bytes past the eighth are ignored: 34 12
    // gives 0x1234.
    for (size_t i = 0; i < 8 && from + i < payload.size(); ++i) {
        // Widened before the shift, since a promoted int could not be shifted by 32 or more.
        value |= uint64_t{payload[from + i]} << (8 * i);
    }
    return value;
}

std::optional<Bytes> answerModule(DeviceData& data, const Bytes& payload)
{
    const uint8_t code = payload[1];
    for (const RecordRequest& req : kRecordRequests) {
        if (req.request == code) {
            return answerRecord(data, req, payload);
        }
    }
    switch (code) {
    case kReqSetBranch:
        data.branch = littleEndian64(payload, 2);
        return reply(kClassModule, kReplyBranch);
    case kReqGetBranch: {
        Bytes value(8);
        for (size_t i = 0; i < 8; ++i) {
            value[i] = static_cast<uint8_t>(data.branch >> (8 * i));
        }
        return reply(kClassModule, kReplyBranch, value);
    }
    case kReqSync:
        ++data.syncCount;
        return reply(kClassModule, kReplySync);
    case kReqScreenNo:
        return reply(kClassModule, kReplyScreenNo, {data.screenNo});
    case kReqXinerama:
        return reply(kClassModule, kReplyXinerama, {data.xinerama});
    default:
        return std::nullopt; // not a request of this module
    }
}

bool servedWord(const DeviceData& data, uint8_t address)
{
    // One test for reads and writes: a word out of range or marked as failing gets no reply at
    // all, not an error code.
    return address < kEepromWords && !data.failingWords.contains(address);
}

std::optional<Bytes> answerEepromRead(const DeviceData& data, uint8_t address)
{
    if (!servedWord(data, address)) {
        return std::nullopt;
    }
    const uint16_t word = data.eeprom[address];
    // The address takes the place of the code, and the word goes low byte first: 1945 (0x0799) is
    // sent as 99 07.
    return reply(kClassEepromRead, address,
                 {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
}

std::optional<Bytes> answerEepromWrite(DeviceData& data, const Bytes& payload)
{
    const uint8_t address = payload[1];
    // A write needs class, address, low byte and high byte; with fewer, nothing is stored or
    // acknowledged.
    if (payload.size() < 4 || !servedWord(data, address)) {
        return std::nullopt;
    }
    data.eeprom[address] = static_cast<uint16_t>(payload[2] | (payload[3] << 8));
    return reply(kClassEepromWritten, address);
}

} // namespace

std::optional<Bytes> answer(DeviceData& data, const Bytes& payload)
{
    if (payload.size() < 2) {
        return std::nullopt;
    }
    switch (payload[0]) {
    case kClassModule:
        return answerModule(data, payload);
    case kClassEepromRead:
        return answerEepromRead(data, payload[1]);
    case kClassEepromWrite:
        return answerEepromWrite(data, payload);
    default:
        return std::nullopt;
    }
}

bool reachesController(const Bytes& payload)
{
    return !payload.empty() && (payload[0] == kClassEepromRead || payload[0] == kClassEepromWrite);
}

Bytes shorten(const Bytes& reply, int payloadBytes)
{
    // The lower bound turns a negative count into 0, the upper one keeps a count beyond the reply
    // from lengthening it. The subtraction needs a reply of at least two bytes; reply() makes at
    // least four.
    const size_t keep =
        std::clamp<size_t>(static_cast<size_t>(std::max(payloadBytes, 0)), 0, reply.size() - 2);
    Bytes out(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(keep + 2));
    out[1] = static_cast<uint8_t>(keep);
    return out;
}

std::array<uint16_t, kEepromWords> defaultEeprom()
{
    // Corners in the EEPROM's order: bottom-left, bottom-right, top-left, top-right.
    constexpr std::array<uint16_t, 8> corners{102, 102, 1945, 102, 102, 1945, 1945, 1945};
    std::array<uint16_t, kEepromWords> words{};
    std::copy(corners.begin(), corners.end(), words.begin());
    std::copy(corners.begin(), corners.end(), words.begin() + 33);
    // Comes last because the sum covers all the words before it, including the second copy of the
    // corners from word 33 on.
    words[kEepromWords - 1] = eepromChecksum(words);
    return words;
}

} // namespace zpsim::detail
