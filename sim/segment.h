#pragma once

// System V segments that the simulator creates itself, and only those: it
// never attaches to or removes a segment that someone else made.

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

// Creates a segment under the first free key from `firstKey` on.
bool createSegmentAnyKey(int32_t firstKey, int32_t size, Segment& out, std::string& error);

// Detaches and removes a segment made by createSegment.
void removeSegment(Segment& segment);

} // namespace zpsim::detail
