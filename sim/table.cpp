/*
 * Builds and removes the shared memory the simulated module offers. For each device of the profile
 * a pair of rings is created first, because their keys, which may be picked only at that moment,
 * go into the device table afterwards. The table's count word is written last and with release
 * order, since a reader in another process takes no mutex. A failed build leaves the segments made
 * so far in the state, and teardown is what removes them.
 */
#include "state.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace zpsim::detail {

namespace {

// The layout is gapless: 12 + 10 x 72 = 732 starts the second group of entries, 732 + 720 = 1452
// starts the state words, and 1452 + 10 x 4 = 1492 is the table size.
constexpr size_t kToModuleOffset = 12;
constexpr size_t kFromModuleOffset = 732;
constexpr size_t kEntrySize = 72;
constexpr size_t kNameSize = 64;
// Ring keys are picked from here on when the profile leaves them open.
constexpr int32_t kFirstRingKey = 0x5A500000;

// A size of zero or less succeeds and leaves `out` as it was.
bool createRing(int32_t key, int32_t segment, Segment& out, std::string& error)
{
    if (segment <= 0) {
        return true; // the profile asks for a table entry without a segment
    }
    const bool made = key != 0 ? createSegment(key, segment, out, error)
                               : createSegmentAnyKey(kFirstRingKey, segment, out, error);
    // The header's size field counts only the data bytes behind the header. A segment too small
    // for a header is left without one.
    if (made && segment >= kRingHeader) {
        setHeader(RingView{out.base, out.size}, 0, 0, segment - kRingHeader);
    }
    return made;
}

// Bytes after a shorter name are not written, so this relies on the table being all zero
// beforehand.
void writeEntry(uint8_t* entry, int32_t key, int32_t size, const std::string& name)
{
    std::memcpy(entry, &key, 4);
    std::memcpy(entry + 4, &size, 4);
    // Copied raw: a 64-byte name stays unterminated, as a broken module might leave it.
    std::memcpy(entry + 8, name.data(), std::min(name.size(), kNameSize));
}

void fillTable(Simulator::State& state)
{
    uint8_t* table = state.table.base;
    const Profile& profile = state.profile;
    const int32_t count =
        profile.count >= 0 ? profile.count : static_cast<int32_t>(profile.devices.size());
    std::memcpy(table, &profile.major, 4);
    std::memcpy(table + 4, &profile.minor, 4);
    for (size_t i = 0; i < state.devices.size() && i < static_cast<size_t>(kMaxDevices); ++i) {
        const Device& d = state.devices[i];
        const DeviceProfile& p = d.profile;
        const int32_t txSize = p.txAnnounced >= 0 ? p.txAnnounced : p.txSegment;
        const int32_t rxSize = p.rxAnnounced >= 0 ? p.rxAnnounced : p.rxSegment;
        writeEntry(table + kToModuleOffset + kEntrySize * i, d.toModuleKey, txSize, p.path);
        writeEntry(table + kFromModuleOffset + kEntrySize * i, d.fromModuleKey, rxSize,
                   p.fromPath.empty() ? p.path : p.fromPath);
        std::memcpy(table + kStateOffset + 4 * i, &p.state, 4);
    }
    // The count goes last, so a reader never sees a slot before it is filled.
    writeTableWord(state, kCountOffset, count);
}

bool buildDevice(Device& d, std::string& error)
{
    const DeviceProfile& p = d.profile;
    if (!createRing(p.txKey, p.txSegment, d.toModule, error) ||
        !createRing(p.rxKey, p.rxSegment, d.fromModule, error)) {
        return false;
    }
    // A key given in the profile is announced even when no segment was made for it.
    d.toModuleKey = p.txKey != 0 ? p.txKey : d.toModule.key;
    d.fromModuleKey = p.rxKey != 0 ? p.rxKey : d.fromModule.key;
    d.data.records = p.records;
    if (p.eeprom.empty()) {
        d.data.eeprom = defaultEeprom();
    } else {
        // A longer image is cut at 64 words; a shorter one replaces only the first words. The
        // checksum is not recomputed.
        std::copy_n(p.eeprom.begin(), std::min<size_t>(p.eeprom.size(), kEepromWords),
                    d.data.eeprom.begin());
    }
    d.data.screenNo = p.screenNo;
    d.data.xinerama = p.xinerama;
    return true;
}

} // namespace

// Does nothing without a table or when the word would pass its end; 1488 is the last offset
// accepted. Offsets must be multiples of 4 for the atomic access.
void writeTableWord(Simulator::State& state, size_t offset, int32_t value)
{
    if (state.table.base == nullptr || offset + 4 > static_cast<size_t>(kTableSize)) {
        return;
    }
    std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(state.table.base + offset))
        .store(value, std::memory_order_release);
}

bool build(Simulator::State& state)
{
    if (state.profile.devices.size() > static_cast<size_t>(kMaxDevices)) {
        state.error = "a device table has room for 10 devices";
        return false;
    }
    if (state.profile.createTable &&
        !createSegment(kTableKey, kTableSize, state.table, state.error)) {
        // The utility creates an empty table when it finds none and never
        // removes it; such a table, all zero and attached by nobody, is ours
        // to fill. Any other one is someone else's.
        if (errno != EEXIST) {
            return false;
        }
        if (!adoptEmptySegment(kTableKey, kTableSize, state.table)) {
            state.error = "a device table (System V key 1324) already exists and belongs to "
                          "someone else: an X input module, another simulator, or a stale "
                          "one that holds data or is attached (remove a stale one with "
                          "'ipcrm -M 1324'); it is left alone";
            return false;
        }
    }
    state.devices.resize(state.profile.devices.size());
    for (size_t i = 0; i < state.devices.size(); ++i) {
        state.devices[i].profile = state.profile.devices[i];
        if (!buildDevice(state.devices[i], state.error)) {
            return false;
        }
    }
    // Without a table the rings still exist, and their keys are found only in the devices.
    if (state.table.base != nullptr) {
        fillTable(state);
    }
    return true;
}

// Also passes on rings that createRing skipped or a failed build did not reach, so removeSegment
// has to accept a segment that was not filled.
void teardown(Simulator::State& state)
{
    for (Device& d : state.devices) {
        removeSegment(d.toModule);
        removeSegment(d.fromModule);
    }
    removeSegment(state.table);
}

} // namespace zpsim::detail
