#pragma once

// Helpers shared by the link tests: hex text for expected bytes, and a port
// wired to one device of a fresh module simulator.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port.h"
#include "simulator.h"
#include "table.h"

namespace linktest {

using zpsim::Bytes;
using zpsim::hex;
using zpsim::toHex;

// The bytes of any object, as they lie in memory.
template <typename T> std::string HexOf(const T& object)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&object);
    return toHex(Bytes(p, p + sizeof object));
}

// Fills an object with 01 02 03 ..., so that every byte (padding included)
// is told apart in a frame.
template <typename T> void FillPattern(T& object, uint8_t first = 1)
{
    auto* p = reinterpret_cast<uint8_t*>(&object);
    for (size_t i = 0; i < sizeof object; ++i) {
        p[i] = static_cast<uint8_t>(first + i);
    }
}

inline Bytes Pattern(size_t n, uint8_t first = 1)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

inline tagShareInfo Entry(int32_t key, int32_t size, const char* path = "/dev/ttyS0")
{
    tagShareInfo info{};
    info.key = key;
    info.size = size;
    std::strncpy(info.name, path, sizeof info.name - 1);
    return info;
}

inline zpsim::Profile OneDevice(int32_t txSegment = 4096, int32_t rxSegment = 4096)
{
    zpsim::DeviceProfile device;
    device.txSegment = txSegment;
    device.rxSegment = rxSegment;
    device.screenNo = 2;
    device.xinerama = 1;
    zpsim::Profile profile;
    profile.devices = {device};
    return profile;
}

// A port on device 0 of `sim`, built from the ring keys the simulator chose
// (not through the device table, which a process attaches only once).
inline std::unique_ptr<CPort> PortOn(zpsim::Simulator& sim, int32_t txSize = 4096,
                                     int32_t rxSize = 4096)
{
    tagShareInfo tx = Entry(sim.ringKey(0, zpsim::Ring::ToModule), txSize);
    tagShareInfo rx = Entry(sim.ringKey(0, zpsim::Ring::FromModule), rxSize);
    return std::make_unique<CPort>(&tx, &rx);
}

inline std::vector<std::string> FramesAsHex(const zpsim::Simulator& sim)
{
    std::vector<std::string> out;
    for (const auto& frame : sim.frames(0)) {
        out.push_back(toHex(frame.bytes));
    }
    return out;
}

} // namespace linktest
