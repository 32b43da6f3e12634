#include "state.h"

#include <algorithm>
#include <atomic>

namespace zpsim::detail {

namespace {

// Short enough that a request's round trip is set by the utility's own poll
// (50 us while it waits for a reply), not by ours. Fast while the utility is
// talking or replies wait; an idle simulator polls slower, so it costs little
// CPU in the tests that measure the utility's own.
constexpr auto kBusyPoll = std::chrono::microseconds(50);
constexpr auto kIdlePoll = std::chrono::milliseconds(2);
constexpr auto kBusyFor = std::chrono::milliseconds(100);
constexpr size_t kReadChunk = 256;
// A utility that never stops writing must not keep the lock from the others.
constexpr int kChunksPerPoll = 16;
// Bytes for the utility wait in `pending` until the ring has room; nothing is
// dropped unless a utility that never reads lets this much pile up.
constexpr size_t kMaxPending = size_t{1} << 20;

void flushPending(Device& device)
{
    uint8_t chunk[kReadChunk];
    while (!device.pending.empty()) {
        const size_t n = std::min(device.pending.size(), sizeof chunk);
        std::copy_n(device.pending.begin(), n, chunk);
        const size_t written = writeRing(device.ring(Ring::FromModule), chunk, n);
        device.pending.erase(device.pending.begin(),
                             device.pending.begin() + static_cast<std::ptrdiff_t>(written));
        if (written < n) {
            return; // ring full: retried on the next poll
        }
    }
}

bool matches(const Fault& fault, uint8_t cls, uint8_t code)
{
    return (fault.requestClass < 0 || fault.requestClass == cls) &&
           (fault.requestCode < 0 || fault.requestCode == code);
}

// The first fault that matches the request, with one of its uses consumed.
std::optional<Fault> takeFault(Device& device, uint8_t cls, uint8_t code)
{
    for (auto it = device.faults.begin(); it != device.faults.end(); ++it) {
        if (it->uses == 0 || !matches(*it, cls, code)) {
            continue;
        }
        const Fault fault = *it;
        if (it->uses > 0 && --it->uses == 0) {
            device.faults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

void handleFrame(Device& device, const Bytes& frame, Clock::time_point now, bool pluggedIn)
{
    const Bytes payload(frame.begin() + 2, frame.end());
    // Nothing at the other end to answer, so no fault has a say either.
    if (!pluggedIn && reachesController(payload)) {
        return;
    }
    // A one-byte payload has no code; it still meets the faults of its class.
    const uint8_t code = payload.size() > 1 ? payload[1] : 0;
    const std::optional<Fault> fault = takeFault(device, payload[0], code);
    if (fault && fault->kind == Fault::Silent) {
        return;
    }
    std::optional<Bytes> reply = answer(device.data, payload);
    if (!reply) {
        return;
    }
    if (fault && fault->kind == Fault::Short) {
        *reply = shorten(*reply, fault->payloadBytes);
    }
    if (fault && fault->kind == Fault::Delay) {
        device.delayed.push_back({now + fault->delay, std::move(*reply)});
        return;
    }
    queueToUtility(device, *reply);
}

bool receive(Device& device, Clock::time_point now, bool pluggedIn)
{
    bool logged = false;
    uint8_t chunk[kReadChunk];
    for (int round = 0; round < kChunksPerPoll; ++round) {
        const size_t n = readRing(device.ring(Ring::ToModule), chunk, sizeof chunk);
        if (n == 0) {
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            if (device.parser.feed(chunk[i])) {
                device.frames.push_back({now, device.parser.frame()});
                logged = true;
                handleFrame(device, device.parser.frame(), now, pluggedIn);
            }
        }
    }
    return logged;
}

void releaseDue(Device& device, Clock::time_point now)
{
    // Oldest due first, so two delayed replies leave in the order they fell due.
    std::stable_sort(device.delayed.begin(), device.delayed.end(),
                     [](const DelayedReply& a, const DelayedReply& b) { return a.due < b.due; });
    auto firstLater = std::find_if(device.delayed.begin(), device.delayed.end(),
                                   [now](const DelayedReply& r) { return r.due > now; });
    for (auto it = device.delayed.begin(); it != firstLater; ++it) {
        queueToUtility(device, it->bytes);
    }
    device.delayed.erase(device.delayed.begin(), firstLater);
}

} // namespace

bool queueToUtility(Device& device, const Bytes& bytes)
{
    if (device.pending.size() + bytes.size() > kMaxPending) {
        return false;
    }
    device.pending.insert(device.pending.end(), bytes.begin(), bytes.end());
    flushPending(device);
    return true;
}

bool pluggedIn(const Simulator::State& state, size_t dev)
{
    if (dev >= state.devices.size()) {
        return false;
    }
    if (state.table.base == nullptr) {
        return state.devices[dev].profile.state == 0;
    }
    return std::atomic_ref<int32_t>(
               *reinterpret_cast<int32_t*>(state.table.base + kStateOffset + 4 * dev))
               .load(std::memory_order_acquire) == 0;
}

void serve(Simulator::State& state)
{
    std::unique_lock lock(state.mutex);
    Clock::time_point lastBusy = Clock::now();
    while (!state.stop) {
        const Clock::time_point now = Clock::now();
        bool logged = false;
        bool waiting = false;
        for (size_t i = 0; i < state.devices.size(); ++i) {
            Device& device = state.devices[i];
            logged = receive(device, now, pluggedIn(state, i)) || logged;
            releaseDue(device, now);
            flushPending(device);
            waiting = waiting || !device.delayed.empty() || !device.pending.empty();
        }
        if (logged) {
            state.framesArrived.notify_all();
        }
        if (logged || waiting) {
            lastBusy = now;
        }
        const auto interval =
            now - lastBusy < kBusyFor ? Clock::duration(kBusyPoll) : Clock::duration(kIdlePoll);
        state.wake.wait_for(lock, interval, [&state] { return state.stop; });
    }
}

} // namespace zpsim::detail
