#pragma once

// The module's side of one ring segment: a 12-byte header (head, tail, size)
// followed by the storage. The header may have been overwritten by a fault or
// by the peer, so every index is checked against the attached segment before
// it is used; a ring whose header does not fit is treated as unusable.

#include <cstddef>
#include <cstdint>

namespace zpsim::detail {

constexpr int32_t kRingHeader = 12;

struct RingView
{
    uint8_t* base = nullptr; // attached segment
    int32_t segment = 0;     // bytes attached, header included

    int32_t capacity() const { return segment > kRingHeader ? segment - kRingHeader : 0; }
};

// Writes the header fields as given, unchecked (faults use this).
void setHeader(RingView ring, int32_t head, int32_t tail, int32_t size);

// Reader side: takes up to `max` bytes; publishes the new head once.
size_t readRing(RingView ring, uint8_t* out, size_t max);

// Writer side: queues up to `n` bytes; publishes the new tail once.
size_t writeRing(RingView ring, const uint8_t* data, size_t n);

} // namespace zpsim::detail
