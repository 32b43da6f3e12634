// "Clear Parameter" against the module simulator, request by request: the
// requests in order, the result, the progress steps, the records and EEPROM
// words the module ends with, and the cached record. Time runs scaled down,
// so a request the module never answers costs 270 ms instead of 13.5 s.

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "cal_support.h"
#include "clearlinz.h"
#include "eeprom.h"
#include "frame.h"
#include "records.h"

namespace {

using caltest::EepromWithMarks;
using caltest::Module;

constexpr double kScale = 0.02;
constexpr int kEepromWrite = 0x42;
constexpr int kEepromRead = 0x43;
constexpr int kModule = 0x00;
constexpr int kSetCal = 0x31;
constexpr int kSetLinz = 0x33;
constexpr int kGetLinz = 0x34;

// The corners of the linearization the module holds before the clear.
const std::array<int16_t, 8> kOldCorners = {110, 95, 1950, 100, 1940, 1960, 98, 1955};

using Steps = std::vector<std::pair<EepromStep, int>>;

Steps Each(EepromStep step, int first, int last)
{
    Steps steps;
    for (int a = first; a <= last; ++a) {
        steps.emplace_back(step, a);
    }
    return steps;
}

Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Steps kAllReads = Each(EepromStep::Read, 0, 63);
const Steps kChecksumWritten = Each(EepromStep::Written, 63, 63);

// How the module answers the read-back of its linearization record.
enum class ReadBack
{
    Answered,
    Silent,
    Short // class and code alone, no record
};

struct Row
{
    const char* what;
    int gridCell;   // the one cell with a dy, -1 for an all-zero grid
    int faultClass; // of the one request the module never answers, -1 for none
    int faultCode;  // its code (the word address for EEPROM requests)
    const char* requests;
    Steps steps;
    int result;
    ReadBack readBack = ReadBack::Answered;
};

zpsim::Profile ProfileFor(const Row& row)
{
    zpsim::Profile profile = caltest::FullScreenDevice();
    profile.devices[0].eeprom = EepromWithMarks();
    std::array<int16_t, 50> grid{};
    if (row.gridCell >= 0) {
        grid[static_cast<size_t>(row.gridCell * 2 + 1)] = -3;
    }
    profile.devices[0].records[zpsim::kLinz] = zpsim::linzRecord(kOldCorners, grid);
    return profile;
}

zpsim::Bytes BytesOf(const tagLinzInfo& linz)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&linz);
    return zpsim::Bytes(bytes, bytes + sizeof linz);
}

// Words 0-7 hold a grid's corners in the order of points 0, 1, 3, 2, or stay
// as read; 8-32 are the empty grid and 33-40 the default corners, each as
// read where its write failed; 41-62 stay as read; 63 sums them.
void ExpectClearedEeprom(const std::vector<uint16_t>& after, bool hadGrid, int failingWrite)
{
    const std::vector<uint16_t> before = EepromWithMarks();
    std::vector<uint16_t> expected = before;
    const int order[] = {0, 1, 3, 2};
    for (int i = 0; i < 4 && hadGrid; ++i) {
        for (int c = 0; c < 2; ++c) {
            expected[static_cast<size_t>(2 * i + c)] =
                static_cast<uint16_t>(kOldCorners[static_cast<size_t>(2 * order[i] + c)]);
        }
    }
    for (size_t a = 8; a <= 32; ++a) {
        expected[a] = 0;
    }
    const uint16_t defaults[] = {102, 102, 1945, 102, 102, 1945, 1945, 1945};
    for (size_t a = 33; a <= 40; ++a) {
        expected[a] = defaults[a - 33];
    }
    if (failingWrite >= 0) {
        expected[static_cast<size_t>(failingWrite)] = before[static_cast<size_t>(failingWrite)];
    }
    expected[63] = zpsim::eepromChecksum(std::span<const uint16_t, 64>(expected.data(), 64));
    EXPECT_EQ(after, expected);
}

TEST(ClearParameter, ResetsTheLinearizationInTheModuleAndTheEeprom)
{
    const Steps written = kAllReads + Each(EepromStep::Written, 0, 40) + kChecksumWritten;
    const Row rows[] = {
        {"all-zero grid", -1, -1, -1, "3D R0-63 33 W0-40 W63 43 3D", written, 1},
        {"one cell with only dy", 17, -1, -1, "3D R0-63 31 33 W0-40 W63 43 3D", written, 1},
        // Three attempts at word 5; the other words are still written.
        {"write of word 5 fails", -1, kEepromWrite, 5, "3D R0-63 33 W0-5 W5 W5 W6-40 W63 43 3D",
         kAllReads + Each(EepromStep::Written, 0, 4) + Each(EepromStep::Written, 6, 40) +
             kChecksumWritten,
         0},
        // The image is not whole: nothing is written, the rest still goes.
        {"read of word 20 fails", 3, kEepromRead, 20, "3D R0-20 R20 R20 31 33 43 3D",
         Each(EepromStep::Read, 0, 20), 0},
        // A record the module did not take leaves the EEPROM as it was, and
        // the cache is read back from the module.
        {"calibration record not taken", 3, kModule, kSetCal, "3D R0-63 31 31 31 33 34 43 3D",
         kAllReads, 0},
        {"linearization record not taken", -1, kModule, kSetLinz, "3D R0-63 33 33 33 34 43 3D",
         kAllReads, 0},
        // Unread, the cache keeps the record the module was left with.
        {"linearization record and its read-back not taken", 3, kModule, kSetLinz,
         "3D R0-63 31 33 33 33 34 34 34 43 3D", kAllReads, 0, ReadBack::Silent},
        {"calibration record not taken, its read-back short", 3, kModule, kSetCal,
         "3D R0-63 31 31 31 33 34 43 3D", kAllReads, 0, ReadBack::Short},
    };
    caltest::QuietConsole console;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Module module(ProfileFor(row), kScale);
        ASSERT_TRUE(module.sim.ok()) << module.sim.error();
        // The device's cached record, read as the device object reads it.
        tagLinzInfo cached{};
        ASSERT_EQ(module.port->GetLinzInfo(&cached), 1);
        const zpsim::Bytes calBefore = module.sim.record(0, zpsim::kCal);
        if (row.faultClass >= 0) {
            zpsim::Fault fault;
            fault.requestClass = row.faultClass;
            fault.requestCode = row.faultCode;
            module.sim.addFault(0, fault);
        }
        if (row.readBack != ReadBack::Answered) {
            zpsim::Fault fault;
            fault.kind =
                row.readBack == ReadBack::Silent ? zpsim::Fault::Silent : zpsim::Fault::Short;
            fault.requestClass = kModule;
            fault.requestCode = kGetLinz;
            module.sim.addFault(0, fault);
        }
        const zpsim::Bytes linzBefore = module.sim.record(0, zpsim::kLinz);
        module.sim.clearFrames(0);

        Steps steps;
        const int result =
            ClearLinearization(*module.port, cached, [&](EepromStep step, int address) {
                steps.emplace_back(step, address);
            });

        EXPECT_EQ(result, row.result);
        EXPECT_EQ(module.Requests(), row.requests);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(module.BranchValues(),
                  (std::vector<uint64_t>{BRANCH_ENABLE_POINT, BRANCH_DISABLE}));
        EXPECT_EQ(module.sim.branch(0), uint64_t{0});
        EXPECT_EQ(module.sim.syncCount(0), 1);

        // The module holds the default record once it took it, the old one
        // otherwise; the cache holds what the module holds, read back or not.
        const bool calTaken = row.faultCode != kSetCal || row.faultClass != kModule;
        const bool linzTaken = row.faultCode != kSetLinz || row.faultClass != kModule;
        EXPECT_EQ(module.sim.record(0, zpsim::kLinz),
                  linzTaken ? zpsim::defaultRecord(zpsim::kLinz) : linzBefore);
        EXPECT_EQ(BytesOf(cached), module.sim.record(0, zpsim::kLinz));
        // A grid's corners become the calibration; without one none is sent.
        const bool hadGrid = row.gridCell >= 0;
        EXPECT_EQ(module.sim.record(0, zpsim::kCal),
                  hadGrid && calTaken ? zpsim::calRecord(kOldCorners) : calBefore);

        if (row.faultClass == kEepromRead || !calTaken || !linzTaken) {
            EXPECT_EQ(module.sim.eeprom(0), EepromWithMarks());
        } else {
            ExpectClearedEeprom(module.sim.eeprom(0), hadGrid,
                                row.faultClass == kEepromWrite ? row.faultCode : -1);
        }
    }
}

} // namespace
