// The EEPROM write-back against the module simulator, and a 4-point run
// whose display cannot be opened. Time runs scaled down, so a word the module
// never answers costs 270 ms instead of 13.5 s.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "cal25p.h"
#include "cal4p.h"
#include "cal_support.h"
#include "eeprom.h"
#include "hook.h"

namespace {

using caltest::EepromWithMarks;
using caltest::Module;

constexpr double kScale = 0.02;
constexpr int kIdeal[5] = {102, 512, 1024, 1536, 1945}; // the linearization grid

zpsim::Profile ProfileWithEeprom()
{
    zpsim::Profile profile = caltest::FullScreenDevice();
    profile.devices[0].eeprom = EepromWithMarks();
    return profile;
}

class WriteBack : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(module.sim.ok()) << module.sim.error(); }

    // The corners of a run, as the targets were taken.
    static void TakeCorners(CCal4P& screen)
    {
        const int xs[] = {120, 1930, 1925, 118};
        const int ys[] = {1935, 1940, 110, -3};
        for (int n = 0; n < 4; ++n) {
            screen.pointX[n] = xs[n];
            screen.pointY[n] = ys[n];
        }
        screen.CalCalInfo();
    }

    caltest::QuietConsole console;
    Module module{ProfileWithEeprom(), kScale};
};

TEST_F(WriteBack, FourPointResultReachesTheModuleAndTheEeprom)
{
    CCal4P screen(module.port.get(), nullptr);
    TakeCorners(screen);
    screen.UpdateDriverCalInfo();

    EXPECT_EQ(module.Requests(), "31 R0-63 W0-7 W63 43");
    EXPECT_EQ(module.sim.record(0, zpsim::kCal),
              zpsim::calRecord({120, 1935, 1930, 1940, 1925, 110, 118, -3}));
    const std::vector<uint16_t> before = EepromWithMarks();
    const std::vector<uint16_t> after = module.sim.eeprom(0);
    const uint16_t corners[] = {120, 1935, 1930, 1940, 118, static_cast<uint16_t>(-3), 1925, 110};
    for (int a = 0; a < 8; ++a) {
        EXPECT_EQ(after[a], corners[a]) << "word " << a;
    }
    for (int a = 8; a < 63; ++a) {
        EXPECT_EQ(after[a], before[a]) << "word " << a;
    }
    EXPECT_EQ(after[63], zpsim::eepromChecksum(std::span<const uint16_t, 64>(after.data(), 64)));
    EXPECT_EQ(module.sim.syncCount(0), 1);
    EXPECT_EQ(screen.Applied, 1);
    EXPECT_EQ(screen.Stored, 1);
}

// A record the module does not take is not kept in the controller either:
// no EEPROM word is read or written, and the sync still goes.
TEST_F(WriteBack, RecordTheModuleDoesNotTakeIsNotWrittenToTheEeprom)
{
    struct Row
    {
        const char* what;
        bool linearization;
        int silentRequest;
        const char* requests;
    };
    const Row rows[] = {
        {"4-point, calibration record", false, 0x31, "31 31 31 43"},
        {"linearization, calibration record", true, 0x31, "31 31 31 33 43"},
        {"linearization, linearization record", true, 0x33, "31 33 33 33 43"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        module.sim.clearFaults(0);
        module.sim.clearFrames(0);
        const int syncs = module.sim.syncCount(0);
        module.sim.addFault(0, {zpsim::Fault::Silent, 0x00, row.silentRequest});
        std::unique_ptr<CalMap> screen;
        if (row.linearization) {
            auto linz = std::make_unique<CLinz25Cal>(module.port.get(), nullptr);
            for (int p = 0; p < 25; ++p) { // every target on its ideal place
                linz->pointX[p] = kIdeal[p % 5];
                linz->pointY[p] = kIdeal[p / 5];
            }
            linz->CalCalInfo();
            screen = std::move(linz);
        } else {
            auto cal = std::make_unique<CCal4P>(module.port.get(), nullptr);
            TakeCorners(*cal);
            screen = std::move(cal);
        }
        screen->UpdateDriverCalInfo();

        EXPECT_EQ(module.Requests(), row.requests);
        EXPECT_EQ(screen->Applied, 0);
        EXPECT_EQ(screen->Stored, 0);
        EXPECT_EQ(module.sim.eeprom(0), EepromWithMarks());
        EXPECT_EQ(module.sim.syncCount(0), syncs + 1);
    }
}

TEST_F(WriteBack, FailedReadStopsReadingAndWritesNoWord)
{
    module.sim.failEepromWord(0, 20);
    CCal4P screen(module.port.get(), nullptr);
    TakeCorners(screen);
    screen.UpdateDriverCalInfo();

    // Word 20 is tried three times, then the record and the sync still go.
    EXPECT_EQ(module.Requests(), "31 R0-20 R20 R20 43");
    EXPECT_EQ(module.sim.eeprom(0), EepromWithMarks());
    EXPECT_EQ(module.sim.syncCount(0), 1);
    EXPECT_EQ(screen.Stored, 0);
}

TEST_F(WriteBack, FailedWriteIsRecordedAndTheOtherWordsAreStillWritten)
{
    module.sim.addFault(0, {zpsim::Fault::Silent, 0x42, 5});
    CCal4P screen(module.port.get(), nullptr);
    TakeCorners(screen);
    screen.UpdateDriverCalInfo();

    const std::vector<uint16_t> after = module.sim.eeprom(0);
    EXPECT_EQ(after[4], 118);
    EXPECT_EQ(after[5], EepromWithMarks()[5]);
    EXPECT_EQ(after[6], 1925);
    EXPECT_EQ(after[7], 110);
    EXPECT_EQ(module.sim.syncCount(0), 1);
    EXPECT_EQ(screen.Stored, 0);
}

// "Clear Parameter" drives the phases itself, with its records in between
// and a progress bar stepped after every read and every successful write.
TEST_F(WriteBack, PhasesReportEveryReadAndEverySuccessfulWrite)
{
    std::vector<std::pair<EepromStep, int>> steps;
    CEepromWriteBack writeBack(
        *module.port, [&](EepromStep step, int address) { steps.emplace_back(step, address); });
    module.sim.addFault(0, {zpsim::Fault::Silent, 0x42, 5});
    ASSERT_EQ(writeBack.ReadImage(), 1);
    EXPECT_EQ(std::vector<uint16_t>(writeBack.image.begin(), writeBack.image.end()),
              EepromWithMarks());
    for (int a = 8; a <= 32; ++a) {
        writeBack.image[static_cast<size_t>(a)] = 0;
    }
    EXPECT_EQ(writeBack.WriteWords(0, 40), 0);

    std::vector<std::pair<EepromStep, int>> expected;
    for (int a = 0; a < 64; ++a) {
        expected.emplace_back(EepromStep::Read, a);
    }
    for (int a = 0; a <= 40; ++a) {
        if (a != 5) {
            expected.emplace_back(EepromStep::Written, a);
        }
    }
    expected.emplace_back(EepromStep::Written, 63);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(module.sim.eeprom(0)[32], 0);
}

TEST_F(WriteBack, PhasesWriteNothingAfterAFailedRead)
{
    module.sim.failEepromWord(0, 10);
    int reads = 0;
    CEepromWriteBack writeBack(
        *module.port, [&](EepromStep step, int) { reads += step == EepromStep::Read ? 1 : 0; });
    EXPECT_EQ(writeBack.ReadImage(), 0);
    EXPECT_EQ(reads, 11);
    module.sim.clearFrames(0);
    EXPECT_EQ(writeBack.WriteWords(0, 40), 0);
    EXPECT_EQ(module.Requests(), "");
}

// Without a display the run cannot show anything: it ends at once as
// abandoned, registers nothing and gives the module its ordinary reports back.
TEST_F(WriteBack, RunWithoutADisplayEndsAbandonedAndDisablesTheReportFormat)
{
    CCal4P screen(module.port.get(), ":4242");
    screen.Run();
    EXPECT_EQ(screen.LoopEnded, 1);
    EXPECT_EQ(screen.Finished, 0);
    EXPECT_EQ(screen.Stored, 0);
    EXPECT_EQ(screen.pointHook, nullptr);
    EXPECT_EQ(module.port->hookList.next, nullptr);
    EXPECT_EQ(module.Requests(), "3D 3D");
    EXPECT_EQ(module.BranchValues(), (std::vector<uint64_t>{REPORT_FORMAT_CAL4P, BRANCH_DISABLE}));
    EXPECT_EQ(screen.timerExited, 1);
}

} // namespace
