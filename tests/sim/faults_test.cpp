// Faults are consumed in queue order and change only the replies they match.

#include <algorithm>

#include <gtest/gtest.h>

#include "raw_client.h"
#include "simulator.h"

namespace {

using namespace std::chrono_literals;
using zpsim::Fault;
using zpsim::hex;
using zpsim::toHex;

// One row sends the same request once per entry in `replies`, so the length of that list also sets
// the number of sends.
struct FaultCase
{
    std::string name;
    std::vector<Fault> faults;
    std::vector<int> failingWords;
    std::string request;
    std::vector<std::string> replies; // one per send of the request; "" = none
};

class Faults : public ::testing::TestWithParam<FaultCase>
{
protected:
    zpsim::Simulator sim{zpsim::Profile{.devices = {zpsim::DeviceProfile{}}}};
    rawclient::Slot client{0};
};

TEST_P(Faults, ChangeTheMatchingRepliesInQueueOrder)
{
    ASSERT_TRUE(sim.ok()) << sim.error();
    const FaultCase& row = GetParam();
    for (const Fault& f : row.faults) {
        sim.addFault(0, f);
    }
    for (int word : row.failingWords) {
        sim.failEepromWord(0, word);
    }
    for (size_t i = 0; i < row.replies.size(); ++i) {
        client.send(hex(row.request));
        // The frame count runs from the simulator's start, hence i + 1. Waiting for it keeps the
        // sends apart: each request has been taken before the next one is written.
        ASSERT_TRUE(sim.waitForFrames(0, i + 1, 2000ms));
        const size_t want = hex(row.replies[i]).size();
        EXPECT_EQ(toHex(client.receive(want, want == 0 ? 30ms : 2000ms)), row.replies[i])
            << "send " << i;
    }
}

// The reply to request 3B with the default record. The second byte, 0A, counts the ten bytes after
// it: class 00, code 35 and eight bytes of record. zpsim::kHold is something else, the record's
// identifier.
constexpr const char* kHold = "0A 0A 00 35 01 00 00 00 03 00 00 00";

// -1 matches any class or code, and as `uses` it keeps the fault in force until it is cleared. For
// EEPROM requests the code is the word address: silent(0x43, 5, -1) stops reads of word 5 and lets
// word 6 answer.
Fault silent(int cls, int code, int uses)
{
    return {.kind = Fault::Silent, .requestClass = cls, .requestCode = code, .uses = uses};
}

// `payloadBytes` includes class and code, so 2 leaves a bare 00 35 and 5 leaves three bytes of the
// record. The length byte of the reply shrinks with it.
Fault shortReply(int payloadBytes, int uses)
{
    return {.kind = Fault::Short, .payloadBytes = payloadBytes, .uses = uses};
}

// With two faults queued, the first send meets the silence, the second the short reply, and the
// third finds the queue used up and gets the full record. EEPROM words travel low byte first: 99
// 07 is 0x0799, or 1945.
INSTANTIATE_TEST_SUITE_P(
    Faults, Faults,
    ::testing::Values(
        FaultCase{"SilentOnceThenAnswers", {silent(-1, -1, 1)}, {}, "0A 02 00 3B", {"", kHold}},
        FaultCase{
            "SilentForEverUntilCleared", {silent(0, 0x3B, -1)}, {}, "0A 02 00 3B", {"", "", ""}},
        FaultCase{
            "SilentForAnotherCodeLeavesThisOne", {silent(0, 0x36, -1)}, {}, "0A 02 00 3B", {kHold}},
        FaultCase{"SilentForAnotherClassLeavesThisOne",
                  {silent(0x43, -1, -1)},
                  {},
                  "0A 02 00 3B",
                  {kHold}},
        FaultCase{"ShortReplyKeepsClassAndCode",
                  {shortReply(2, 1)},
                  {},
                  "0A 02 00 3B",
                  {"0A 02 00 35", kHold}},
        FaultCase{"ShortReplyCutsTheRecord",
                  {shortReply(5, 1)},
                  {},
                  "0A 02 00 3B",
                  {"0A 05 00 35 01 00 00"}},
        FaultCase{"ShortScreenNumberHasNoDataByte",
                  {shortReply(2, -1)},
                  {},
                  "0A 02 00 46",
                  {"0A 02 00 3D"}},
        FaultCase{"FaultsAreTakenInTheirOrder",
                  {silent(-1, -1, 1), shortReply(2, 1)},
                  {},
                  "0A 02 00 3B",
                  {"", "0A 02 00 35", kHold}},
        FaultCase{"SilentEepromAddressOnly",
                  {silent(0x43, 5, -1)},
                  {},
                  "0A 02 43 06",
                  {"0A 04 43 06 99 07"}},
        FaultCase{"FailingWordIsNeverRead", {}, {5}, "0A 02 43 05", {"", ""}},
        FaultCase{"FailingWordIsNeverWritten", {}, {5}, "0A 04 42 05 34 12", {""}},
        FaultCase{"OtherWordsStillAnswer", {}, {5}, "0A 02 43 04", {"0A 04 43 04 66 00"}}),
    [](const auto& info) { return info.param.name; });

class FaultFixture : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running on a simulator that did not start.
    void SetUp() override { ASSERT_TRUE(sim.ok()) << sim.error(); }
    zpsim::Simulator sim{zpsim::Profile{.devices = {zpsim::DeviceProfile{}}}};
    rawclient::Slot client{0};
};

TEST_F(FaultFixture, SilentSetStoresNothing)
{
    sim.addFault(0, silent(0, 0x39, 1));
    client.send(hex("0A 0A 00 39 0000 0000 09000000"));
    // Without this wait the record could look unchanged merely because the set request had not
    // been read yet.
    ASSERT_TRUE(sim.waitForFrames(0, 1, 2000ms));
    EXPECT_EQ(toHex(sim.record(0, zpsim::kHold)), "01 00 00 00 03 00 00 00");
}

TEST_F(FaultFixture, DelayedReplyLeavesNoEarlierThanItsDelay)
{
    sim.addFault(0, {.kind = Fault::Delay, .delay = 150ms, .uses = 1});
    // The clock starts before the send, so the measured time covers the whole delay. There is no
    // tight upper bound, because a loaded machine may take longer.
    const auto sent = std::chrono::steady_clock::now();
    client.send(hex("0A 02 00 43"));
    EXPECT_EQ(toHex(client.receive(4)), "0A 02 00 3B");
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 150ms);
}

TEST_F(FaultFixture, ClearRemovesFaultsAndFailingWords)
{
    sim.addFault(0, silent(-1, -1, -1));
    sim.failEepromWord(0, 5);
    sim.clearFaults(0);
    // Either leftover would stop this read: the fault matches every request and has no end, and
    // word 5 is the failing one. A reply therefore shows that both are gone.
    client.send(hex("0A 02 43 05"));
    EXPECT_EQ(toHex(client.receive(6)), "0A 04 43 05 99 07");
}

// A header that claims more storage than the segment has is not followed:
// nothing is read past the segment, and the ring works again once repaired.
TEST_F(FaultFixture, RingWhoseHeaderExceedsTheSegmentIsIgnored)
{
    sim.setRingHeader(0, zpsim::Ring::ToModule, 0, 0, 1 << 30);
    client.send(hex("0A 02 00 43"));
    EXPECT_FALSE(sim.waitForFrames(0, 1, 30ms));
    // 4084 bytes is the real storage of a 4096-byte segment. Setting head and tail back to 0 also
    // discards the first request, which is why a single frame is counted at the end.
    sim.setRingHeader(0, zpsim::Ring::ToModule, 0, 0, 4096 - 12);
    client.send(hex("0A 02 00 43"));
    EXPECT_EQ(toHex(client.receive(4)), "0A 02 00 3B");
    EXPECT_EQ(sim.frames(0).size(), 1u);
}

// A controller that is gone: unplugged, or absent from the start. The module
// still answers its own requests for it; what would reach the controller
// (EEPROM reads and writes) gets no reply and changes nothing, and it sends
// no touch reports. Plugged in again, it answers as before.
struct Absence
{
    std::string name;
    int32_t startState;
    bool unplug; // a notification takes it away after the start
};

struct AbsentRequest
{
    std::string request;
    std::string whileAbsent; // "" = no reply
    std::string oncePlugged;
};

// The order matters: word 5 is read before it is written. In the plugged pass the read still gives
// 1945, which shows that the write sent while absent stored nothing. Requests with class 00 are
// the module's own and are answered in both passes.
const AbsentRequest kAbsentRequests[] = {
    {"0A 02 43 05", "", "0A 04 43 05 99 07"},
    {"0A 04 42 05 34 12", "", "0A 02 58 05"},
    {"0A 02 00 3B", kHold, kHold},
    {"0A 02 00 43", "0A 02 00 3B", "0A 02 00 3B"},
    {"0A 02 00 46", "0A 03 00 3D 00", "0A 03 00 3D 00"},
};

class UnpluggedController : public ::testing::TestWithParam<Absence>
{
protected:
    static zpsim::DeviceProfile device(int32_t state)
    {
        zpsim::DeviceProfile d;
        d.state = state;
        return d;
    }

    // Sends each request and expects the reply of a controller that is there,
    // or of one that is gone.
    void expectReplies(bool plugged)
    {
        for (const AbsentRequest& row : kAbsentRequests) {
            const std::string& want = plugged ? row.oncePlugged : row.whileAbsent;
            const size_t frames = sim.frames(0).size();
            client.send(hex(row.request));
            // The count is relative to the frames already seen, so the helper can run twice in one
            // test. A failed ASSERT leaves this helper but not the test that called it.
            ASSERT_TRUE(sim.waitForFrames(0, frames + 1, 2000ms)) << row.request;
            // Anything more would show at the head of the next reply.
            const size_t size = hex(want).size();
            EXPECT_EQ(toHex(client.receive(std::max<size_t>(size, 1), size == 0 ? 30ms : 2000ms)),
                      want)
                << row.request << (plugged ? " plugged" : " absent");
        }
    }

    // Every way of touching; true when any of them was taken.
    bool touchAll()
    {
        // Each later call stands to the left of `|| taken`; on the right, an earlier success would
        // skip it and its reports would be missing.
        bool taken = sim.touch(0, 1, 2, 1);
        taken = sim.stroke(0, 0, 0, 256, 128, 2) || taken;
        taken = sim.sendPoint(0, 0x01, 3, 4) || taken;
        return sim.lift(0) || taken;
    }

    zpsim::Simulator sim{zpsim::Profile{.devices = {device(GetParam().startState)}}};
    rawclient::Slot client{0};
};

TEST_P(UnpluggedController, AnswersOnlyTheModuleUntilPluggedAgain)
{
    ASSERT_TRUE(sim.ok()) << sim.error();
    if (GetParam().unplug) {
        sim.sendNotification(0, false);
        ASSERT_EQ(toHex(client.receive(5)), "0A 03 00 3F 00");
    }
    expectReplies(false);
    EXPECT_EQ(sim.eeprom(0)[5], 1945) << "an EEPROM write reached a controller that is gone";
    EXPECT_FALSE(touchAll());
    EXPECT_EQ(toHex(client.receive(1, 30ms)), "");
    EXPECT_EQ(sim.reports(0).down + sim.reports(0).up, 0u);

    sim.sendNotification(0, true);
    ASSERT_EQ(toHex(client.receive(5)), "0A 03 00 3F 01");
    expectReplies(true);
    EXPECT_EQ(sim.eeprom(0)[5], 0x1234);
    // One 0A 02 00 43 request in each of the two passes, the absent one included.
    EXPECT_EQ(sim.syncCount(0), 2);
    EXPECT_TRUE(touchAll());
    // One report from touch, three from the stroke and one from sendPoint are down; the lift
    // repeats the last point, 3, 4. That makes 6 reports of 5 bytes.
    EXPECT_EQ(toHex(client.receive(30)), "81 00 01 00 02 81 00 00 00 00 81 01 00 00 40 "
                                         "81 02 00 01 00 81 00 03 00 04 80 00 03 00 04");
    EXPECT_EQ(sim.reports(0).down, 5u);
    EXPECT_EQ(sim.reports(0).up, 1u);
}

INSTANTIATE_TEST_SUITE_P(Absences, UnpluggedController,
                         ::testing::Values(Absence{"Unplugged", 0, true},
                                           Absence{"AbsentFromTheStart", 1, false}),
                         [](const auto& info) { return info.param.name; });

} // namespace
