// The device-table readers against a table the module simulator owns. The
// process attaches the table once, so one simulator serves every test, and
// each test lays the whole 1492-byte table out afresh with literal offsets.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>

#include "link_support.h"
#include "port.h"
#include "table.h"

namespace {

using linktest::Bytes;

// Gives the CPort readers hand-built device tables and compares what they return and what they
// write to their outputs. A Table gathers bytes locally, and publish() passes them to the
// simulator that Sim() creates on first use, so a change counts only once it is published. The
// Readers fixture publishes two devices before each test. The parameterised suites built on it
// then overwrite one slot or a few words, publish again and call one reader.
zpsim::Simulator& Sim()
{
    static zpsim::Simulator sim(linktest::OneDevice());
    return sim;
}

// The table as the module lays it out: version words at 0 and 4, count at 8,
// toModule entries at 12 + 72 i, fromModule at 732 + 72 i, states at 1452 + 4 i.
class Table
{
public:
    // Ten entries of 72 bytes run from 12 to 732, ten more to 1452, and ten state words of 4 bytes
    // end at 1492. The zero fill gives unwritten slots a key of 0 and supplies the NUL after each
    // shorter path.
    Table() : bytes_(1492, 0) {}
    // The offset is not checked, so it must be at most 1488. Returning the table lets calls be
    // chained up to publish().
    Table& word(size_t offset, int32_t v)
    {
        std::memcpy(&bytes_[offset], &v, 4);
        return *this;
    }
    // Writes no terminator: the NUL is whatever zero byte follows in the table. A text of 64
    // characters fills the whole name field and so stays unterminated. A shorter text written over
    // a longer one would leave the old tail behind.
    Table& text(size_t offset, const std::string& s)
    {
        std::memcpy(&bytes_[offset], s.data(), s.size());
        return *this;
    }
    // The index must be 0 to 9; with 10 the toModule offset would be 732, the first fromModule
    // entry. For slot 1 the keys land at 84 and 804. The sizes differ, 4096 against 2048, so that
    // swapped entries show up.
    Table& slot(int i, int32_t txKey, int32_t rxKey, const std::string& path)
    {
        word(12 + 72 * i, txKey).word(16 + 72 * i, 4096).text(20 + 72 * i, path);
        return word(732 + 72 * i, rxKey).word(736 + 72 * i, 2048).text(740 + 72 * i, path);
    }
    void publish() const { Sim().writeTable(0, bytes_); }

private:
    Bytes bytes_;
};

class Readers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a running simulator there is no table to read, so the assertion ends the test
        // here.
        ASSERT_TRUE(Sim().ok()) << Sim().error();
        table.word(0, 1).word(4, 5).word(8, 2);
        table.slot(0, 0x1111, 0x2222, "/dev/ttyS0");
        table.slot(1, 0x3333, 0x4444, "/dev/input/event3");
        // The states differ too, so reading device 0 in place of device 1 would be noticed.
        table.word(1452, 0).word(1456, 0x11);
        table.publish();
    }

    Table table;
};

// ---------------------------------------------------------------------------

TEST_F(Readers, GetDeviceCopiesPathAndBothEntries)
{
    char name[64];
    tagShareInfo tx{}, rx{};
    ASSERT_EQ(CPort::GetDevice(1, name, sizeof name, &tx, &rx), 1);
    EXPECT_STREQ(name, "/dev/input/event3");
    EXPECT_EQ(tx.key, 0x3333);
    EXPECT_EQ(tx.size, 4096);
    EXPECT_STREQ(tx.name, "/dev/input/event3");
    EXPECT_EQ(rx.key, 0x4444);
    EXPECT_EQ(rx.size, 2048);
}

// One call of GetDevice: the slot to prepare, the arguments to pass and the expected outcome.
struct DeviceRow
{
    std::string name;
    int index;
    std::string path; // written into slot `index` unless empty
    int32_t txKey, rxKey;
    int nameMax;
    bool nullTx, nullRx;
    int result;
    std::string copied; // what `name` holds afterwards ("#" = untouched)
};

void PrintTo(const DeviceRow& row, std::ostream* os)
{
    *os << row.name;
}

class GetDeviceRows : public Readers, public ::testing::WithParamInterface<DeviceRow>
{
};

TEST_P(GetDeviceRows, AnswerAsTheSlotAllows)
{
    const DeviceRow& row = GetParam();
    // An index outside the table has no slot to fill, so those rows read the table as SetUp left
    // it.
    if (row.index >= 0 && row.index < 10) {
        table.slot(row.index, row.txKey, row.rxKey, row.path);
        table.publish();
    }
    char name[64];
    // The filler makes every written byte visible, including a stray one behind the copied path.
    std::memset(name, '#', sizeof name);
    tagShareInfo tx{}, rx{};
    EXPECT_EQ(CPort::GetDevice(row.index, name, row.nameMax, row.nullTx ? nullptr : &tx,
                               row.nullRx ? nullptr : &rx),
              row.result);
    if (row.copied == "#") {
        // The length is given because an untouched buffer holds no NUL to stop at.
        EXPECT_EQ(std::string(name, sizeof name), std::string(64, '#'));
    } else {
        // With the path of 35 characters the NUL sits at index 35, so the byte checked below, at
        // 36, is the first one beyond nameMax.
        EXPECT_EQ(std::string(name), row.copied);
        // Nothing past the terminating NUL within nameMax is written.
        EXPECT_EQ(name[row.copied.size() + 1], '#');
    }
}

const std::string k35(35, 'p');
const std::string k36(36, 'p');
const std::string k64(64, 'u'); // fills the field with no NUL

// A path needs room for its NUL: 35 characters fit a nameMax of 36, while 36 characters do not,
// and then nothing is copied. A zero key on either side makes the slot empty. A null entry pointer
// also gives 0, but by then the path has been copied.
INSTANTIATE_TEST_SUITE_P(
    Slots, GetDeviceRows,
    ::testing::Values(
        DeviceRow{"PathOf35CharsFitsNameMax36", 2, "/" + k35.substr(1), 1, 2, 36, false, false, 1,
                  "/" + k35.substr(1)},
        DeviceRow{"PathOf36CharsMakesSlotUnusable", 2, "/" + k36.substr(1), 1, 2, 36, false, false,
                  0, "#"},
        DeviceRow{"NullTxFailsAfterCopyingThePath", 0, "/dev/ttyS1", 1, 2, 64, true, false, 0,
                  "/dev/ttyS1"},
        DeviceRow{"NullRxFails", 0, "/dev/ttyS1", 1, 2, 64, false, true, 0, "/dev/ttyS1"},
        DeviceRow{"FromModuleKeyZeroIsEmpty", 3, "/dev/ttyS3", 7, 0, 64, false, false, 0, "#"},
        DeviceRow{"ToModuleKeyZeroIsEmpty", 3, "/dev/ttyS3", 0, 7, 64, false, false, 0, "#"},
        DeviceRow{"UnterminatedPathIsUnusable", 4, k64, 1, 2, 64, false, false, 0, "#"},
        DeviceRow{"LastSlot", 9, "/dev/ttyS9", 1, 2, 64, false, false, 1, "/dev/ttyS9"},
        DeviceRow{"IndexTen", 10, "", 0, 0, 64, false, false, 0, "#"},
        DeviceRow{"IndexNegative", -1, "", 0, 0, 64, false, false, 0, "#"},
        DeviceRow{"IndexHuge", INT_MAX, "", 0, 0, 64, false, false, 0, "#"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

struct NameRow
{
    std::string name;
    int index;
    std::string path;
    int32_t txKey, rxKey;
    int result;
    std::string portName;
};

void PrintTo(const NameRow& row, std::ostream* os)
{
    *os << row.name;
}

class GetDeviceNameRows : public Readers, public ::testing::WithParamInterface<NameRow>
{
};

// The port starts out as "/dev/old", so a refused slot must leave exactly that name in place.
TEST_P(GetDeviceNameRows, ReplacesPortNameOnlyFromAUsablePath)
{
    const NameRow& row = GetParam();
    if (row.index >= 0 && row.index < 10) {
        table.slot(row.index, row.txKey, row.rxKey, row.path);
        table.publish();
    }
    tagShareInfo info = linktest::Entry(0, 0, "/dev/old");
    CPort port(&info, &info);
    EXPECT_EQ(port.GetDeviceName(row.index), row.result);
    EXPECT_STREQ(port.portName, row.portName.c_str());
}

// The name field has 64 bytes, so 63 characters and a NUL are the longest usable path, and k64 is
// refused for lack of a terminator. EmptyPath has valid keys and still fails, because slot 5 keeps
// its zeroed name.
INSTANTIATE_TEST_SUITE_P(
    Slots, GetDeviceNameRows,
    ::testing::Values(NameRow{"UsablePath", 5, "/dev/ttyUSB0", 1, 2, 1, "/dev/ttyUSB0"},
                      NameRow{"LongestPath", 5, std::string(63, 'n'), 1, 2, 1,
                              std::string(63, 'n')},
                      NameRow{"EmptyPath", 5, "", 1, 2, 0, "/dev/old"},
                      NameRow{"FromModuleKeyZero", 5, "/dev/ttyS5", 1, 0, 0, "/dev/old"},
                      NameRow{"UnterminatedPath", 5, k64, 1, 2, 0, "/dev/old"},
                      NameRow{"IndexTen", 10, "", 0, 0, 0, "/dev/old"},
                      NameRow{"IndexNegative", -1, "", 0, 0, 0, "/dev/old"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

struct CountRow
{
    std::string name;
    int32_t count;
    int result;
};

void PrintTo(const CountRow& row, std::ostream* os)
{
    *os << row.name;
}

class CountRows : public Readers, public ::testing::WithParamInterface<CountRow>
{
};

// A count outside 0..10 is answered within it, so no caller walks past slot 9.
TEST_P(CountRows, GetNumsOfDevicesStaysWithinTheTable)
{
    // Only the count word changes. Two slots stay filled, so the answer 3 for a count of 3 shows
    // that the readers take the word and do not count used slots.
    table.word(8, GetParam().count).publish();
    EXPECT_EQ(CPort::GetNumsOfDevices(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountRows,
                         ::testing::Values(CountRow{"Zero", 0, 0}, CountRow{"Three", 3, 3},
                                           CountRow{"Ten", 10, 10}, CountRow{"Eleven", 11, 10},
                                           CountRow{"Huge", INT_MAX, 10},
                                           CountRow{"Negative", -1, 0}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

struct VersionRow
{
    // The table holds 32-bit words, while the expected values are 64 bits wide so that the sign
    // extension can be checked.
    std::string name;
    int32_t major, minor;
    int64_t expectMajor, expectMinor;
};

void PrintTo(const VersionRow& row, std::ostream* os)
{
    *os << row.name;
}

class VersionRows : public Readers, public ::testing::WithParamInterface<VersionRow>
{
};

TEST_P(VersionRows, GetVetsionSignExtendsBothWords)
{
    table.word(0, GetParam().major).word(4, GetParam().minor).publish();
    // No row expects 7, so a field that was not written fails the test.
    tagversion version{7, 7};
    EXPECT_EQ(CPort::GetVetsion(&version), 1);
    EXPECT_EQ(version.major, GetParam().expectMajor);
    EXPECT_EQ(version.minor, GetParam().expectMinor);
}

// Without sign extension, -1 would come back as 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionRows,
    ::testing::Values(VersionRow{"Plain", 1, 5, 1, 5}, VersionRow{"MinusOne", -1, -1, -1, -1},
                      VersionRow{"Extremes", INT32_MIN, INT32_MAX, -2147483648LL, 2147483647LL}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

TEST_F(Readers, GetDeviceStateGivesTheWholeWord)
{
    // The old value must be replaced, not merged: or-ing the state into it would give 0x111.
    int state = 0x100;
    EXPECT_EQ(CPort::GetDeviceState(1, &state), 1);
    EXPECT_EQ(state, 0x11);
}

TEST_F(Readers, GetDeviceStateOutsideTheTableSetsAbsentAndKeepsOtherBits)
{
    for (int index : {10, -1, INT_MIN}) {
        // Declared inside the loop so that each index starts from 0x40. Otherwise the 0x41 left by
        // the first index would let the later ones pass without setting the bit.
        int state = 0x40;
        EXPECT_EQ(CPort::GetDeviceState(index, &state), 0) << index;
        EXPECT_EQ(state, 0x41) << index;
    }
}

} // namespace
