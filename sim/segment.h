#pragma once

// System V segments that the simulator owns: those it creates itself, and an
// empty leftover it adopts. It never attaches to or removes a segment that
// someone else is using or has filled.

#include <cstdint>
#include <string>

namespace zpsim::detail {

struct Segment
{
    int id = -1;
    int32_t key = 0;
    int32_t size = 0;
    uint8_t* base = nullptr;
};

// Creates and attaches a new segment; fails when the key is already taken
// (errno EEXIST then).
bool createSegment(int32_t key, int32_t size, Segment& out, std::string& error);

// Takes over an existing segment of exactly `size` bytes that holds only
// zeros, that no process has attached and that this user may remove: what
// a program leaves behind when it creates a missing table and never fills it.
// Afterwards it is ours, removed by removeSegment. False, with nothing
// touched, for any other segment.
bool adoptEmptySegment(int32_t key, int32_t size, Segment& out);

// Creates a segment under the first free key from `firstKey` on.
bool createSegmentAnyKey(int32_t firstKey, int32_t size, Segment& out, std::string& error);

// Detaches and removes a segment the simulator owns (created or adopted).
void removeSegment(Segment& segment);

} // namespace zpsim::detail
