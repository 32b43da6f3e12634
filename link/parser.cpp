// The frame parser: cuts the byte stream from the module into command frames
// and point reports and hands each to the port's callbacks.

#include <algorithm>

#include "frame.h"
#include "port.h"

namespace {

// Its states:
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
