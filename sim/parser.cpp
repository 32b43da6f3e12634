#include "protocol.h"

namespace zpsim::detail {

namespace {
constexpr uint8_t kFrameHeader = 0x0A;
}

bool FrameParser::feed(uint8_t byte)
{
    switch (state_) {
    case State::Idle:
        return onIdle(byte);
    case State::Length:
        return onLength(byte);
    case State::Payload:
        return onPayload(byte);
    }
    return false;
}

// Between frames only a header byte means anything.
bool FrameParser::onIdle(uint8_t byte)
{
    if (byte == kFrameHeader) {
        frame_.assign(1, byte);
        state_ = State::Length;
    }
    return false;
}

// A zero length carries no frame; the next byte is read as the length again.
bool FrameParser::onLength(uint8_t byte)
{
    if (byte != 0) {
        frame_.push_back(byte);
        wanted_ = byte;
        state_ = State::Payload;
    }
    return false;
}

// Inside a payload every byte is data, header values included.
bool FrameParser::onPayload(uint8_t byte)
{
    frame_.push_back(byte);
    if (frame_.size() < wanted_ + 2) {
        return false;
    }
    state_ = State::Idle;
    return true;
}

} // namespace zpsim::detail
