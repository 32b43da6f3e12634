#pragma once

// The module's view of the byte stream from the utility: a frame parser and
// the answer to each request, kept apart from shared memory and threads so
// that both stay small.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "simulator.h"

namespace zpsim::detail {

// Cuts the stream into command frames (0x0A, length, payload). Anything
// between frames, such as the zero padding after an EEPROM write, is dropped.
class FrameParser
{
public:
    // True when `byte` completed a frame; frame() then holds it whole.
    bool feed(uint8_t byte);
    const Bytes& frame() const { return frame_; }

private:
    //   Idle --0x0A--> Length --L>0--> Payload --L bytes--> Idle
    //   Idle drops everything else; a length of 0 waits for another length.
    enum class State
    {
        Idle,
        Length,
        Payload
    };
    bool onIdle(uint8_t byte);
    bool onLength(uint8_t byte);
    bool onPayload(uint8_t byte);

    State state_ = State::Idle;
    size_t wanted_ = 0;
    Bytes frame_;
};

// What the module keeps for one controller.
struct DeviceData
{
    std::map<uint8_t, Bytes> records;
    std::array<uint16_t, kEepromWords> eeprom{};
    std::set<int> failingWords;
    uint64_t branch = 0;
    int syncCount = 0;
    uint8_t screenNo = 0;
    uint8_t xinerama = 0;
};

// The reply to one request payload (class byte first), or nothing when the
// module does not answer it. Set requests and EEPROM writes change `data`.
std::optional<Bytes> answer(DeviceData& data, const Bytes& payload);

// Whether the request goes through the module to the controller itself
// (EEPROM reads and writes), so that a controller that is gone cannot answer it.
bool reachesController(const Bytes& payload);

// A reply cut down to `payloadBytes` payload bytes, its length byte adjusted.
Bytes shorten(const Bytes& reply, int payloadBytes);

// The default EEPROM image: default corners, an empty grid, a valid checksum.
std::array<uint16_t, kEepromWords> defaultEeprom();

} // namespace zpsim::detail
