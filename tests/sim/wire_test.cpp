// The simulator answers the utility's requests with the module's bytes. A raw
// client on the real rings writes each request and compares the reply with
// the literal hex of the protocol tables.

#include <gtest/gtest.h>

#include "raw_client.h"
#include "simulator.h"

namespace {

using namespace std::chrono_literals;
using zpsim::Bytes;
using zpsim::hex;
using zpsim::toHex;

// The two numbers are what the ScreenNo and Xinerama rows below expect back as 02 and 01, so
// changing them here means changing those replies too.
zpsim::Profile oneDevice()
{
    zpsim::DeviceProfile device;
    device.path = "/dev/ttyS0";
    device.screenNo = 2;
    device.xinerama = 1;
    return {.devices = {device}};
}

// GoogleTest builds a new fixture for every test and every table row, so each starts from the
// simulator's initial state and no Set row can alter what a Get row reads.
class Wire : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.ok()) << sim.error(); }

    // Sends one request and returns what came back for it ("" = nothing).
    std::string exchange(const std::string& request, size_t replyBytes)
    {
        // The count is taken before sending, so the wait is for this request's own frame and not
        // one left from an earlier call. Requests that get no answer must still be recorded as
        // frames, or this wait fails.
        const size_t before = sim.frames(0).size();
        client.send(hex(request));
        EXPECT_TRUE(sim.waitForFrames(0, before + 1, 2000ms)) << request;
        // With no reply expected, a short 30 ms window is enough to catch a stray one without
        // slowing the run. A failed wait above does not stop the read, so the caller's comparison
        // still reports what arrived.
        return toHex(client.receive(replyBytes, replyBytes == 0 ? 30ms : 2000ms));
    }

    // Declared before the client, so it is constructed first and destroyed last, and outlives the
    // client in every test.
    zpsim::Simulator sim{oneDevice()};
    rawclient::Slot client{0};
};

struct Exchange
{
    // Becomes the test name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    std::string request;
    std::string reply; // "" = the module does not answer
};

class Requests : public Wire, public ::testing::WithParamInterface<Exchange>
{
};

TEST_P(Requests, AnswerWithTheModulesReplyBytes)
{
    const Exchange& row = GetParam();
    // Going through bytes and back gives the literal toHex's spacing, so rows may group their
    // digits freely.
    const std::string expected = toHex(hex(row.reply));
    // Ask for one byte more than expected, so a reply that is too long shows.
    const size_t want = expected.empty() ? 0 : hex(row.reply).size();
    EXPECT_EQ(exchange(row.request, want), expected);
    // A separate one-byte read after the expected reply, which must time out empty; any surplus
    // byte fails here.
    EXPECT_EQ(toHex(client.receive(1, 20ms)), "");
}

// 52 digits make 26 zero bytes. After a 6-byte EEPROM write they fill the request up to 32 bytes.
const std::string kZeros26(26 * 2, '0');

// In each frame the second byte counts what follows it: GetCal's reply has 0x12 = 18, two code
// bytes plus a 16-byte record. A Get and its Set share the reply code, and the Set's reply carries
// no record. EEPROM rows put the word index in the fourth byte and the value low byte first; index
// 3F still answers, 40 does not.
INSTANTIATE_TEST_SUITE_P(
    Requests, Requests,
    ::testing::Values(
        Exchange{"GetCal", "0A 02 00 32", "0A 12 00 31 00000000 00000000 00000000 00000000"},
        Exchange{"GetLinz", "0A 02 00 34",
                 "0A 76 00 32 6600 6600 9907 6600 9907 9907 6600 9907"
                 "00000000000000000000000000000000000000000000000000"
                 "00000000000000000000000000000000000000000000000000"
                 "00000000000000000000000000000000000000000000000000"
                 "00000000000000000000000000000000000000000000000000"},
        Exchange{"GetEdge", "0A 02 00 36",
                 "0A 2A 00 33 6400000000000000 6400000000000000 6400000000000000 "
                 "6400000000000000 0000 000000000000"},
        Exchange{"GetClick", "0A 02 00 38", "0A 0E 00 34 0100 0000 14000000 DC050000"},
        Exchange{"GetHold", "0A 02 00 3B", "0A 0A 00 35 0100 0000 03000000"},
        Exchange{"GetBranch", "0A 02 00 3C", "0A 0A 00 36 0000000000000000"},
        Exchange{"GetRect", "0A 02 00 3F",
                 "0A 22 00 37 0000000000000000 0000000000000000 00000000 00000000 00000000 "
                 "00000000"},
        Exchange{"GetMouse", "0A 02 00 45", "0A 0A 00 3C 0000000000000000"},
        Exchange{"GetBeep", "0A 02 00 48",
                 "0A 22 00 3E 0000000000000000 0000000000000000 C800000000000000 "
                 "E803000000000000"},
        Exchange{"Sync", "0A 02 00 43", "0A 02 00 3B"},
        Exchange{"ScreenNo", "0A 02 00 46", "0A 03 00 3D 02"},
        Exchange{"Xinerama", "0A 02 00 49", "0A 03 00 40 01"},
        Exchange{"SetBranch", "0A 0A 00 3D 02 00 00 C0 00 00 00 00", "0A 02 00 36"},
        Exchange{"SetCal", "0A 12 00 31 0100020003000400 0500060007000800", "0A 02 00 31"},
        Exchange{"SetEdge", "0A 2A 00 35 " + std::string(80, '1'), "0A 02 00 33"},
        Exchange{"SetClick", "0A 0E 00 37 010000000A000000E8030000", "0A 02 00 34"},
        Exchange{"SetHold", "0A 0A 00 39 0100000005000000", "0A 02 00 35"},
        Exchange{"SetRect", "0A 22 00 40 " + std::string(64, '0'), "0A 02 00 37"},
        Exchange{"SetMouse", "0A 0A 00 44 0300000000000000", "0A 02 00 3C"},
        Exchange{"SetBeep", "0A 22 00 47 " + std::string(64, '2'), "0A 02 00 3E"},
        Exchange{"EepromReadFirstCorner", "0A 02 43 00", "0A 04 43 00 66 00"},
        Exchange{"EepromReadHighCorner", "0A 02 43 02", "0A 04 43 02 99 07"},
        Exchange{"EepromReadValidChecksum", "0A 02 43 3F", "0A 04 43 3F 4D 40"},
        Exchange{"EepromWriteWithPadding", "0A 04 42 3F 34 12" + kZeros26, "0A 02 58 3F"},
        Exchange{"EepromReadPastTheEnd", "0A 02 43 40", ""},
        Exchange{"UnknownRequest", "0A 02 00 3A", ""}, Exchange{"UnknownClass", "0A 02 01 34", ""}),
    [](const auto& info) { return info.param.name; });

struct Stored
{
    const char* name;
    // Serves both as the key for sim.record and as the last byte of the reply header, for the Set
    // and the Get alike.
    uint8_t code;
    const char* set;
    const char* get;
};

class SetThenGet : public Wire, public ::testing::WithParamInterface<Stored>
{
};

// Padding bytes are kept as they came, so the record goes back unchanged.
TEST_P(SetThenGet, ReturnsTheRecordBytesAsReceived)
{
    const Stored& row = GetParam();
    const Bytes set = hex(row.set);
    // Drops the four header bytes, leaving only the record.
    const Bytes record(set.begin() + 4, set.end());
    ASSERT_EQ(exchange(row.set, 4), toHex({0x0A, 0x02, 0x00, row.code}));
    EXPECT_EQ(toHex(sim.record(0, row.code)), toHex(record));
    // The length covers the two code bytes as well: Click's 12-byte record gives 14, or 0x0E.
    Bytes expected{0x0A, static_cast<uint8_t>(record.size() + 2), 0x00, row.code};
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(exchange(row.get, expected.size()), toHex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Records, SetThenGet,
    ::testing::Values(
        Stored{"Cal", 0x31, "0A 12 00 31 01000200030004000500060007000800", "0A 02 00 32"},
        Stored{"Edge", 0x33,
               "0A 2A 00 35 0100000000000000 0200000000000000 0300000000000000 "
               "0400000000000000 0100 AABBCCDDEEFF",
               "0A 02 00 36"},
        Stored{"Click", 0x34, "0A 0E 00 37 0000 A5A5 0A000000 E8030000", "0A 02 00 38"},
        Stored{"Hold", 0x35, "0A 0A 00 39 0100 5A5A 05000000", "0A 02 00 3B"},
        Stored{"Rect", 0x37,
               "0A 22 00 40 0900000000000000 1122334455667788 0A000000 F4010000 14000000 "
               "E8030000",
               "0A 02 00 3F"},
        Stored{"Mouse", 0x3C, "0A 0A 00 44 0200000000000000", "0A 02 00 45"},
        Stored{"Beep", 0x3E,
               "0A 22 00 47 0300000000000000 0200000000000000 6400000000000000 "
               "D007000000000000",
               "0A 02 00 48"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wire, LinearizationRecordRoundTripsWholeGrid)
{
    Bytes set = hex("0A 76 00 33");
    // 116 record bytes plus two code bytes make the 0x76 in the header. The product wraps at 256
    // (i = 37 gives 259, stored as 3), yet no value repeats within 116 steps, so a lost or shifted
    // byte shows.
    for (int i = 0; i < 116; ++i) {
        set.push_back(static_cast<uint8_t>(i * 7));
    }
    ASSERT_EQ(exchange(toHex(set), 4), "0A 02 00 32");
    Bytes expected = hex("0A 76 00 32");
    expected.insert(expected.end(), set.begin() + 4, set.end());
    EXPECT_EQ(exchange("0A 02 00 34", expected.size()), toHex(expected));
}

TEST_F(Wire, BranchSyncAndEepromWritesAreKept)
{
    // The returned text is ignored, but each call must still take its 4 reply bytes, or they would
    // be read as the start of a later answer.
    exchange("0A 0A 00 3D 02 00 00 C0 00 00 00 00", 4);
    exchange("0A 02 00 43", 4);
    exchange("0A 02 00 43", 4);
    exchange("0A 04 42 05 34 12" + kZeros26, 4);
    // The bytes 02 00 00 C0 are read low byte first.
    EXPECT_EQ(sim.branch(0), 0xC0000002u);
    EXPECT_EQ(sim.syncCount(0), 2);
    EXPECT_EQ(sim.eeprom(0)[5], 0x1234);
    EXPECT_EQ(exchange("0A 02 43 05", 6), "0A 04 43 05 34 12");
    EXPECT_EQ(exchange("0A 02 00 3C", 12), "0A 0A 00 36 02 00 00 C0 00 00 00 00");
}

// Frames split across writes are joined; bytes between frames are dropped;
// a zero length byte is skipped.
TEST_F(Wire, StreamIsCutIntoFramesWhateverTheWrites)
{
    // The 00 7F before the first 0A and the 26 zeros after the frame must vanish, while the last
    // 0A opens the second frame.
    client.send(hex("00 7F 0A 04 42 05 34 12" + kZeros26 + "0A"));
    ASSERT_TRUE(sim.waitForFrames(0, 1, 2000ms));
    // The first 00 stands where the length belongs and is skipped; 02 is then the length, and one
    // byte is still owed.
    client.send(hex("00 02 00"));
    ASSERT_TRUE(client.waitTaken()); // so the frame's last byte comes in a read of its own
    client.send(hex("48"));
    ASSERT_TRUE(sim.waitForFrames(0, 2, 2000ms));
    const auto frames = sim.frames(0);
    // Stops the test before the indexing below if the count is wrong, including when dropped bytes
    // were taken for a frame.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(toHex(frames[0].bytes), "0A 04 42 05 34 12");
    EXPECT_EQ(toHex(frames[1].bytes), "0A 02 00 48");
    EXPECT_LE(frames[0].at, frames[1].at);
    // Eleven characters are four hex pairs and three spaces, so this checks just the write's reply
    // and that it comes ahead of the second answer.
    EXPECT_EQ(toHex(client.receive(4 + 34)).substr(0, 11), "0A 02 58 05");
}

} // namespace
