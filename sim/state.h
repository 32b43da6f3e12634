#pragma once

// Inside the simulator: one mutex guards everything below; the service thread
// and the public operations take it for each step.

#include <condition_variable>
#include <deque>
#include <thread>

#include "protocol.h"
#include "ring.h"
#include "segment.h"
#include "simulator.h"

namespace zpsim {

using Clock = std::chrono::steady_clock;

struct DelayedReply
{
    Clock::time_point due;
    Bytes bytes;
};

struct Device
{
    DeviceProfile profile;
    detail::Segment toModule;   // the utility writes, the service thread reads
    detail::Segment fromModule; // the simulator writes, the utility reads
    int32_t toModuleKey = 0;
    int32_t fromModuleKey = 0;
    detail::DeviceData data;
    detail::FrameParser parser;
    std::vector<ReceivedFrame> frames;
    std::deque<Fault> faults;
    std::vector<DelayedReply> delayed;
    // Bytes for the utility that did not fit in its ring yet.
    std::deque<uint8_t> pending;
    int penX = 0; // where the last touch report was
    int penY = 0;
    Simulator::ReportCounts reports;

    detail::RingView ring(Ring which) const
    {
        const detail::Segment& s = which == Ring::ToModule ? toModule : fromModule;
        return {s.base, s.size};
    }
};

struct Simulator::State
{
    Profile profile;
    bool ok = false;
    std::string error;
    Clock::time_point started = Clock::now();
    detail::Segment table;
    std::vector<Device> devices;

    mutable std::mutex mutex;
    mutable std::condition_variable framesArrived;
    std::condition_variable wake;
    bool stop = false;
    std::thread service;

    Device* device(int dev)
    {
        return dev >= 0 && dev < static_cast<int>(devices.size()) ? &devices[dev] : nullptr;
    }
    const Device* device(int dev) const
    {
        return dev >= 0 && dev < static_cast<int>(devices.size()) ? &devices[dev] : nullptr;
    }
};

namespace detail {

constexpr size_t kCountOffset = 8;
constexpr size_t kStateOffset = 1452;

// Creates the table and every ring of the profile; false with `error` set.
bool build(Simulator::State& state);
void teardown(Simulator::State& state);
void writeTableWord(Simulator::State& state, size_t offset, int32_t value);

// Whether the controller in slot `dev` is there: its table state word is 0.
// Without a table, the profile's state says. The caller holds the mutex.
bool pluggedIn(const Simulator::State& state, size_t dev);

// The service thread's body.
void serve(Simulator::State& state);
// Queues bytes for the utility and pushes what fits; the caller holds the
// mutex. False when they were dropped, the queue being full.
bool queueToUtility(Device& device, const Bytes& bytes);

} // namespace detail

} // namespace zpsim
