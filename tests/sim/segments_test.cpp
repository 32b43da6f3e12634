// The simulator owns what it creates: the device table with the profile's
// layout and each device's rings, all removed again when it goes; a table it
// did not create is never touched.

#include <gtest/gtest.h>

#include <cerrno>

#include "raw_client.h"
#include "simulator.h"

namespace {

using namespace std::chrono_literals;
using zpsim::toHex;

// Size 0 without IPC_CREAT looks the key up and creates nothing. An error other than ENOENT, such
// as a lack of permission, still means that a segment has this key.
bool segmentExists(int key)
{
    return shmget(key, 0, 0) >= 0 || errno != ENOENT;
}

// The length is bounded because a path that fills its 64-byte field has no terminator.
std::string name(const rawclient::Attached& table, size_t offset, size_t max = 64)
{
    const char* p = reinterpret_cast<const char*>(table.base() + offset);
    return std::string(p, strnlen(p, max));
}

// The second device gets values unlike the defaults and unlike each other, so a field written to
// the wrong slot or offset shows up in the table.
zpsim::Profile twoDevices()
{
    zpsim::DeviceProfile serial;
    serial.path = "/dev/ttyS0";
    zpsim::DeviceProfile usb;
    usb.path = "/dev/hiddev0";
    usb.fromPath = "/dev/hiddev0-in";
    usb.state = 1;
    usb.rxSegment = 512;
    usb.txAnnounced = 100000;
    return {.major = -1, .minor = 7, .devices = {serial, usb}};
}

TEST(Segments, TableHoldsTheProfileInItsLayout)
{
    zpsim::Simulator sim(twoDevices());
    ASSERT_TRUE(sim.ok()) << sim.error();
    const rawclient::Attached table(1324);
    ASSERT_NE(table.base(), nullptr);
    EXPECT_EQ(table.word(0), -1);
    EXPECT_EQ(table.word(4), 7);
    EXPECT_EQ(table.word(8), 2);
    // Slot 0 and 1: toModule at 12 + 72 i, fromModule at 732 + 72 i, state at 1452 + 4 i.
    EXPECT_EQ(table.word(12), sim.ringKey(0, zpsim::Ring::ToModule));
    // A slot is 72 bytes: key at 0, size at 4, path at 8 with 64 bytes. Slot 1 toward the module
    // thus starts at 12 + 72 = 84, with its size at 88 and its path at 92.
    EXPECT_EQ(table.word(16), 4096);
    EXPECT_EQ(name(table, 20), "/dev/ttyS0");
    EXPECT_EQ(table.word(732), sim.ringKey(0, zpsim::Ring::FromModule));
    EXPECT_EQ(table.word(84), sim.ringKey(1, zpsim::Ring::ToModule));
    EXPECT_EQ(table.word(88), 100000);
    EXPECT_EQ(name(table, 92), "/dev/hiddev0");
    EXPECT_EQ(table.word(808), 512);
    EXPECT_EQ(name(table, 812), "/dev/hiddev0-in");
    EXPECT_EQ(table.word(1452), 0);
    EXPECT_EQ(table.word(1456), 1);
    EXPECT_EQ(table.word(156), 0); // slot 2 empty
    // Ring headers: empty, storage = segment less the 12-byte header.
    const rawclient::Attached ring(sim.ringKey(1, zpsim::Ring::FromModule));
    EXPECT_EQ(ring.word(0), 0);
    EXPECT_EQ(ring.word(4), 0);
    EXPECT_EQ(ring.word(8), 500);
}

TEST(Segments, SixtyFourCharacterPathIsLeftUnterminated)
{
    zpsim::DeviceProfile device;
    // The path is cut to 64 characters, which fill offsets 20 to 83 exactly. The next byte, 84,
    // begins the key of slot 1 and must stay 0.
    device.path = std::string(70, 'p');
    zpsim::Simulator sim(zpsim::Profile{.devices = {device}});
    ASSERT_TRUE(sim.ok());
    const rawclient::Attached table(1324);
    EXPECT_EQ(name(table, 20, 64), std::string(64, 'p'));
    EXPECT_EQ(table.word(84), 0); // and nothing spilt into slot 1
}

TEST(Segments, EverySegmentIsRemovedWhenTheSimulatorGoes)
{
    std::vector<int> keys{1324};
    {
        zpsim::Simulator sim(twoDevices());
        ASSERT_TRUE(sim.ok());
        for (int dev = 0; dev < 2; ++dev) {
            keys.push_back(sim.ringKey(dev, zpsim::Ring::ToModule));
            keys.push_back(sim.ringKey(dev, zpsim::Ring::FromModule));
        }
        // Checked while the simulator lives, because the absence tested afterwards means nothing
        // unless these keys did name segments. The keys are collected in here too, as ringKey
        // needs the simulator.
        for (int key : keys) {
            EXPECT_TRUE(segmentExists(key)) << key;
        }
    }
    for (int key : keys) {
        EXPECT_FALSE(segmentExists(key)) << key;
    }
}

TEST(Segments, ForeignTableIsRefusedAndLeftAlone)
{
    // IPC_EXCL makes this fail if a table is already there, so the test fills and removes a
    // segment of its own.
    const int id = shmget(1324, 1492, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    {
        rawclient::Attached table(1324);
        std::memset(table.base(), 0x5A, 1492);
        zpsim::Simulator sim(twoDevices());
        EXPECT_FALSE(sim.ok());
        EXPECT_NE(sim.error().find("1324"), std::string::npos) << sim.error();
        EXPECT_EQ(table.word(8), 0x5A5A5A5A);
    }
    EXPECT_TRUE(segmentExists(1324));
    // Without this removal the simulators of later tests would find key 1324 taken. The client has
    // detached by now, so the segment goes at once.
    shmctl(id, IPC_RMID, nullptr);
}

TEST(Segments, TakenRingKeyFailsAndLeavesNoTableBehind)
{
    const int id = shmget(0x7000, 64, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    zpsim::DeviceProfile device;
    device.txKey = 0x7000;
    {
        zpsim::Simulator sim(zpsim::Profile{.devices = {device}});
        EXPECT_FALSE(sim.ok());
    }
    // A failed start has to undo its own part, the table, and leave the segment that caused the
    // clash. Both are checked after the simulator is gone, so its destructor is covered as well.
    EXPECT_FALSE(segmentExists(1324));
    EXPECT_TRUE(segmentExists(0x7000));
    shmctl(id, IPC_RMID, nullptr);
}

// The two encodings run opposite ways: the frame ends in 01 for attached, while the state word is
// 0 then and 1 when absent. `stateBefore` is the other state, so a word left unchanged fails.
struct Notification
{
    std::string name;
    bool attached;
    int32_t stateBefore;
    std::string frame;
    int32_t stateAfter;
};

class Notifications : public ::testing::TestWithParam<Notification>
{
};

TEST_P(Notifications, SendTheFrameAndUpdateTheStateWord)
{
    const Notification& row = GetParam();
    zpsim::DeviceProfile device;
    device.state = row.stateBefore;
    zpsim::Simulator sim(zpsim::Profile{.devices = {device}});
    ASSERT_TRUE(sim.ok());
    rawclient::Slot client(0);
    sim.sendNotification(0, row.attached);
    EXPECT_EQ(toHex(client.receive(5)), row.frame);
    EXPECT_EQ(client.table.word(1452), row.stateAfter);
}

INSTANTIATE_TEST_SUITE_P(Notifications, Notifications,
                         ::testing::Values(Notification{"Plug", true, 1, "0A 03 00 3F 01", 0},
                                           Notification{"Unplug", false, 0, "0A 03 00 3F 00", 1}),
                         [](const auto& info) { return info.param.name; });

struct Point
{
    std::string name;
    uint8_t status;
    int x;
    int y;
    std::string report;
};

class Points : public ::testing::TestWithParam<Point>
{
};

TEST_P(Points, AreFiveBytesWithSevenBitHalves)
{
    const Point& row = GetParam();
    zpsim::Simulator sim(zpsim::Profile{.devices = {zpsim::DeviceProfile{}}});
    ASSERT_TRUE(sim.ok());
    rawclient::Slot client(0);
    sim.sendPoint(0, row.status, row.x, row.y);
    EXPECT_EQ(toHex(client.receive(5)), row.report);
}

// The top bit is set on the status and the rest kept: 01 becomes 81, 7D becomes FD, 80 stays. Y
// 128 is 1 * 128 + 0, hence 01 00. Coordinates are clamped to 0 and 16383, so 20000 goes out as 7F
// 7F.
INSTANTIATE_TEST_SUITE_P(
    Points, Points,
    ::testing::Values(Point{"PenDownMiddle", 0x01, 2048, 1024, "81 10 00 08 00"},
                      Point{"StatusAlreadyMarked", 0x80, 0x3FFF, 0, "80 7F 7F 00 00"},
                      Point{"ContactKindKept", 0x7D, 1, 128, "FD 00 01 01 00"},
                      Point{"OutOfRangeIsClamped", 0x00, -5, 20000, "80 00 00 7F 7F"}),
    [](const auto& info) { return info.param.name; });

struct Mapping
{
    std::string name;
    zpsim::ScreenTransform panel;
    int px;
    int py;
    int x;
    int y;
};

class ScreenMapping : public ::testing::TestWithParam<Mapping>
{
};

TEST_P(ScreenMapping, PutsPixelsWhereThePanelReportsThem)
{
    const Mapping& row = GetParam();
    const auto units = row.panel.toUnits(row.px, row.py);
    EXPECT_EQ(units.x, row.x);
    EXPECT_EQ(units.y, row.y);
}

// `left` is above `right`, so X falls as the pixel moves right: at 500 of 1000 it is 2000 - 1952 /
// 2 = 1024.
const zpsim::ScreenTransform kMirrored{
    .width = 1000, .height = 500, .left = 2000, .right = 48, .bottom = 100, .top = 1900};

const zpsim::ScreenTransform kBowed{.bowX = 40, .bowY = -30};

// Y counts pixel rows from the bottom. For `MirroredCentre` that is 499 - 250 = 249, and 100 +
// 1800 * 249 / 500 = 996.4 gives 996. For the same reason the top row stops just short of `top`.
// The bow is full in the middle, three quarters of it at a quarter of the way (40 gives 30) and
// nothing at the edges.
INSTANTIATE_TEST_SUITE_P(
    Mappings, ScreenMapping,
    ::testing::Values(Mapping{"TopLeftIsHighY", {}, 0, 0, 0, 2046},
                      Mapping{"BottomRightIsLowY", {}, 1279, 1023, 2046, 0},
                      Mapping{"Centre", {}, 640, 512, 1024, 1022},
                      Mapping{"MirroredTopLeft", kMirrored, 0, 0, 2000, 1896},
                      Mapping{"MirroredCentre", kMirrored, 500, 250, 1024, 996},
                      Mapping{"OffScreenIsTheEdge", kMirrored, -10, 600, 2000, 100},
                      Mapping{"BowedMiddle", kBowed, 640, 511, 1024 + 40, 1024 - 30},
                      Mapping{"BowedQuarter", kBowed, 320, 767, 512 + 30, 512 - 22},
                      Mapping{"BowedEdgesAreLinear", kBowed, 0, 1023, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(Segments, TouchStrokeAndLiftReachTheRingInOrder)
{
    zpsim::Simulator sim(zpsim::Profile{.devices = {zpsim::DeviceProfile{}}});
    ASSERT_TRUE(sim.ok());
    rawclient::Slot client(0);
    const auto centre = zpsim::ScreenTransform{}.toUnits(640, 512);
    sim.touch(0, centre.x, centre.y, 2);
    sim.stroke(0, 0, 0, 256, 128, 2);
    sim.lift(0);
    // The centre is 1024, 1022: 8 * 128 gives 08 00 and 7 * 128 + 126 gives 07 7E. The lift takes
    // its position from the end of the stroke, not from the touch before it.
    EXPECT_EQ(toHex(client.receive(35)), "81 08 00 07 7E 81 08 00 07 7E "
                                         "81 00 00 00 00 81 01 00 00 40 81 02 00 01 00 "
                                         "80 02 00 01 00");
}

// A ring the utility does not drain fills up; the rest waits instead of
// being dropped and follows in order once there is room.
TEST(Segments, FullRingTowardTheUtilityHoldsBytesBack)
{
    zpsim::DeviceProfile device;
    device.rxSegment = 12 + 8; // room for 7 bytes
    zpsim::Simulator sim(zpsim::Profile{.devices = {device}});
    ASSERT_TRUE(sim.ok());
    rawclient::Slot client(0);
    sim.sendRaw(0, zpsim::hex("01 02 03 04 05 06 07 08 09 0A"));
    // This report has to queue behind the three raw bytes still waiting; written directly, it
    // would overtake them.
    sim.sendPoint(0, 0x01, 0, 0);
    // Nothing to wait for: the ring filled within the calls. This is a window
    // in which a service thread that wrote into the full ring would overrun it.
    std::this_thread::sleep_for(20ms);
    // A single pass that does not wait, so it shows what the ring held at this moment: 7 bytes, as
    // one of the 8 places stays empty to tell full from empty.
    EXPECT_EQ(toHex(rawclient::take(client.fromModule)), "01 02 03 04 05 06 07");
    // Eight bytes are left, one more than the ring holds, so they arrive in at least two parts.
    EXPECT_EQ(toHex(client.receive(8)), "08 09 0A 81 00 00 00 00");
}

} // namespace
