/*
 * Gives a program control of simulated controllers while a service thread answers the utility. The
 * constructor builds the shared state and starts serve(); the methods that read or change a device
 * or the table take the same mutex as that thread. Touches, notifications and raw bytes leave
 * through queueToUtility(), the path replies take too, so they keep their order in one queue. The
 * destructor stops the thread before it tears the state down.
 */
#include "simulator.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "state.h"

namespace zpsim {

namespace {

// pluggedIn() accepts only state 0, so any other value also counts as gone; this is the one
// written and reported here.
constexpr int32_t kStateAbsent = 0x01;
constexpr int kMaxCoordinate = 0x3FFF; // 14 bits on the wire
constexpr uint8_t kPenDown = 0x01;
constexpr uint8_t kPenUp = 0x00;

// 4 f (1 - f) of `peak`, f = at / span: `peak` halfway, 0 at both edges.
int bow(int peak, int at, int span)
{
    // The product is taken in 64 bits and divided last, to keep precision: peak 100 at 25 of 100
    // gives 75. A negative peak bends the other way. The span must not be zero, which toUnits()
    // rules out.
    return static_cast<int>(int64_t{4} * peak * at * (span - at) / (int64_t{span} * span));
}

// One 5-byte report: status with bit 7 set, then X and Y in 7-bit halves.
void queuePoint(Device& d, uint8_t status, int x, int y)
{
    // Clamped to 14 bits so that both halves fit in 7 and only the status byte has bit 7 set. X
    // 1945 is sent as 0F 19, that is 15 * 128 + 25.
    x = std::clamp(x, 0, kMaxCoordinate);
    y = std::clamp(y, 0, kMaxCoordinate);
    d.penX = x;
    d.penY = y;
    // A report counts only if it was queued; with too much pending it is dropped, yet the pen
    // position above has already moved.
    if (detail::queueToUtility(d, {static_cast<uint8_t>(status | 0x80),
                                   static_cast<uint8_t>(x >> 7), static_cast<uint8_t>(x & 0x7F),
                                   static_cast<uint8_t>(y >> 7), static_cast<uint8_t>(y & 0x7F)})) {
        ++((status & kPenDown) != 0 ? d.reports.down : d.reports.up);
    }
}

// The device that touches can reach: one that exists and is plugged in.
Device* touchable(Simulator::State& state, int dev)
{
    Device* d = state.device(dev);
    // Checks the live table word when there is a table, so a change made by setState() applies to
    // the very next touch.
    return d != nullptr && detail::pluggedIn(state, static_cast<size_t>(dev)) ? d : nullptr;
}

} // namespace

Simulator::Simulator(Profile profile) : state_(std::make_unique<State>())
{
    state_->profile = std::move(profile);
    state_->ok = detail::build(*state_);
    // The thread starts last, when the state is complete. After a failed build there is no thread,
    // but the object still exists and its destructor still runs teardown().
    if (state_->ok) {
        state_->service = std::thread([this] { detail::serve(*state_); });
    }
}

Simulator::~Simulator()
{
    {
        // Set under the mutex so that serve() cannot miss it between testing `stop` and going to
        // sleep. The lock ends before the join, because the thread needs the mutex to wake up and
        // leave.
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_all();
    if (state_->service.joinable()) {
        state_->service.join();
    }
    // Only after the join, since serve() uses the table and the rings until it returns.
    detail::teardown(*state_);
}

bool Simulator::ok() const
{
    return state_->ok;
}

std::string Simulator::error() const
{
    return state_->error;
}

int Simulator::deviceCount() const
{
    return static_cast<int>(state_->devices.size());
}

int32_t Simulator::ringKey(int dev, Ring ring) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    if (d == nullptr) {
        return 0;
    }
    return ring == Ring::ToModule ? d->toModuleKey : d->fromModuleKey;
}

std::chrono::steady_clock::time_point Simulator::started() const
{
    return state_->started;
}

void Simulator::writeTable(size_t offset, const Bytes& bytes)
{
    std::lock_guard lock(state_->mutex);
    // The offset is tested first so that the subtraction cannot wrap. A write that does not fit is
    // dropped whole, not cut.
    if (state_->table.base == nullptr || offset > static_cast<size_t>(kTableSize) ||
        bytes.size() > kTableSize - offset) {
        return;
    }
    std::memcpy(state_->table.base + offset, bytes.data(), bytes.size());
}

void Simulator::setCount(int32_t count)
{
    std::lock_guard lock(state_->mutex);
    detail::writeTableWord(*state_, detail::kCountOffset, count);
}

void Simulator::setState(int dev, int32_t state)
{
    // The limit is the table's, not deviceCount(), so the state of a slot without a simulated
    // device can be set as well.
    if (dev < 0 || dev >= kMaxDevices) {
        return;
    }
    std::lock_guard lock(state_->mutex);
    detail::writeTableWord(*state_, detail::kStateOffset + 4 * static_cast<size_t>(dev), state);
}

int32_t Simulator::state(int dev) const
{
    std::lock_guard lock(state_->mutex);
    if (state_->table.base == nullptr || dev < 0 || dev >= kMaxDevices) {
        return kStateAbsent;
    }
    return std::atomic_ref<int32_t>(
               *reinterpret_cast<int32_t*>(state_->table.base + detail::kStateOffset + 4 * dev))
        .load(std::memory_order_acquire);
}

void Simulator::setRingHeader(int dev, Ring ring, int32_t head, int32_t tail, int32_t size)
{
    std::lock_guard lock(state_->mutex);
    if (const Device* d = state_->device(dev)) {
        // The mutex keeps serve() from reading the ring between the header stores; the utility
        // does not take this lock.
        detail::setHeader(d->ring(ring), head, tail, size);
    }
}

Bytes Simulator::record(int dev, uint8_t code) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    if (d == nullptr) {
        return {};
    }
    const auto it = d->data.records.find(code);
    return it != d->data.records.end() ? it->second : defaultRecord(code);
}

void Simulator::setRecord(int dev, uint8_t code, Bytes bytes)
{
    std::lock_guard lock(state_->mutex);
    if (Device* d = state_->device(dev)) {
        // Stored without a length check, so a test can plant a malformed record; reply() sends at
        // most 253 bytes of it.
        d->data.records[code] = std::move(bytes);
    }
}

uint64_t Simulator::branch(int dev) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    return d != nullptr ? d->data.branch : 0;
}

std::vector<uint16_t> Simulator::eeprom(int dev) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    if (d == nullptr) {
        return {};
    }
    return {d->data.eeprom.begin(), d->data.eeprom.end()};
}

void Simulator::setEepromWord(int dev, int address, uint16_t value)
{
    std::lock_guard lock(state_->mutex);
    Device* d = state_->device(dev);
    if (d != nullptr && address >= 0 && address < kEepromWords) {
        // Changes this word alone. The checksum in the last word stays as it was, so a caller that
        // wants a valid image must set that word too.
        d->data.eeprom[address] = value;
    }
}

int Simulator::syncCount(int dev) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    return d != nullptr ? d->data.syncCount : 0;
}

void Simulator::sendNotification(int dev, bool attached)
{
    std::lock_guard lock(state_->mutex);
    Device* d = state_->device(dev);
    if (d == nullptr) {
        return;
    }
    // The table first: a utility that reacts to the frame reads the new state.
    detail::writeTableWord(*state_, detail::kStateOffset + 4 * static_cast<size_t>(dev),
                           attached ? 0 : kStateAbsent);
    // Length 3 covers class, code and the attached flag. The frame is queued even when the device
    // is marked absent, as it must be to announce a removal.
    detail::queueToUtility(*d, {0x0A, 0x03, 0x00, 0x3F, static_cast<uint8_t>(attached ? 1 : 0)});
}

bool Simulator::sendPoint(int dev, uint8_t status, int x, int y)
{
    std::lock_guard lock(state_->mutex);
    Device* d = touchable(*state_, dev);
    if (d == nullptr) {
        return false;
    }
    // True tells that the device could be touched, not that the report was queued; reports() shows
    // the latter.
    queuePoint(*d, status, x, y);
    return true;
}

bool Simulator::touch(int dev, int x, int y, int reports)
{
    std::lock_guard lock(state_->mutex);
    Device* d = touchable(*state_, dev);
    if (d == nullptr) {
        return false;
    }
    // The reports are queued under one lock, so no reply gets in between. A count of zero or less
    // sends nothing and still returns true.
    for (int i = 0; i < reports; ++i) {
        queuePoint(*d, kPenDown, x, y);
    }
    return true;
}

bool Simulator::stroke(int dev, int x1, int y1, int x2, int y2, int steps)
{
    std::lock_guard lock(state_->mutex);
    Device* d = touchable(*state_, dev);
    if (d == nullptr) {
        return false;
    }
    // Prevents a division by zero below; with one step, both end points are still sent.
    steps = std::max(steps, 1);
    for (int i = 0; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up and ends exactly on the
        // second point. From 100 to 200 in 4 steps the values are 100, 125, 150, 175 and 200, five
        // reports in all.
        queuePoint(*d, kPenDown, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    }
    return true;
}

bool Simulator::lift(int dev)
{
    std::lock_guard lock(state_->mutex);
    Device* d = touchable(*state_, dev);
    if (d == nullptr) {
        return false;
    }
    // Lifts where the last report left the pen, after clamping.
    queuePoint(*d, kPenUp, d->penX, d->penY);
    return true;
}

Simulator::ReportCounts Simulator::reports(int dev) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    return d != nullptr ? d->reports : ReportCounts{};
}

ScreenTransform::Units ScreenTransform::toUnits(int px, int py) const
{
    if (width <= 0 || height <= 0) {
        // Without a screen size there is nothing to scale by, so the result is the bottom-left
        // corner.
        return {left, bottom};
    }
    px = std::clamp(px, 0, width - 1);
    py = std::clamp(py, 0, height - 1);
    // Row 0 is the top of the screen, while the controller's Y starts at the bottom.
    const int rows = height - 1 - py;
    // Dividing by the width, not width - 1, leaves the last pixel just short of `right`. With left
    // 102, right 1945, width 800 and no bow, pixel 400 gives 102 + 921 = 1023 and pixel 799 gives
    // 1942.
    return {left + px * (right - left) / width + bow(bowX, px, width),
            bottom + rows * (top - bottom) / height + bow(bowY, rows, height)};
}

void Simulator::sendRaw(int dev, const Bytes& bytes)
{
    std::lock_guard lock(state_->mutex);
    if (Device* d = state_->device(dev)) {
        // Sent as given, without framing and without asking whether the device is plugged in. A
        // full queue drops the bytes unreported.
        detail::queueToUtility(*d, bytes);
    }
}

std::vector<ReceivedFrame> Simulator::frames(int dev) const
{
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->device(dev);
    // A copy, so the caller can examine it while the service thread logs more frames.
    return d != nullptr ? d->frames : std::vector<ReceivedFrame>{};
}

void Simulator::clearFrames(int dev)
{
    std::lock_guard lock(state_->mutex);
    if (Device* d = state_->device(dev)) {
        d->frames.clear();
    }
}

bool Simulator::waitForFrames(int dev, size_t n, Millis timeout) const
{
    std::unique_lock lock(state_->mutex);
    const Device* d = state_->device(dev);
    if (d == nullptr) {
        return false;
    }
    // The wait releases the mutex so that serve() can log frames, and `d` must stay valid
    // meanwhile. `n` counts all frames since the last clearFrames(), not new ones, so enough
    // earlier frames end the wait at once.
    return state_->framesArrived.wait_for(lock, timeout, [d, n] { return d->frames.size() >= n; });
}

void Simulator::addFault(int dev, Fault fault)
{
    std::lock_guard lock(state_->mutex);
    if (Device* d = state_->device(dev)) {
        // Order matters: the first matching fault wins, and later ones wait until its uses run
        // out. A negative use count does not run out.
        d->faults.push_back(fault);
    }
}

void Simulator::clearFaults(int dev)
{
    std::lock_guard lock(state_->mutex);
    if (Device* d = state_->device(dev)) {
        d->faults.clear();
        d->data.failingWords.clear();
        // Replies held back by a delay fault are discarded, not sent early; bytes already queued
        // for the ring still go out.
        d->delayed.clear();
    }
}

void Simulator::failEepromWord(int dev, int address)
{
    std::lock_guard lock(state_->mutex);
    if (Device* d = state_->device(dev)) {
        // Not range-checked: servedWord() looks up only addresses below kEepromWords, so others
        // have no effect.
        d->data.failingWords.insert(address);
    }
}

} // namespace zpsim
