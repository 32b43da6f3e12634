// Faults are consumed in queue order and change only the replies they match.

#include <gtest/gtest.h>

#include "raw_client.h"
#include "simulator.h"

namespace {

using namespace std::chrono_literals;
using zpsim::Fault;
using zpsim::hex;
using zpsim::toHex;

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
        ASSERT_TRUE(sim.waitForFrames(0, i + 1, 2000ms));
        const size_t want = hex(row.replies[i]).size();
        EXPECT_EQ(toHex(client.receive(want, want == 0 ? 30ms : 2000ms)), row.replies[i])
            << "send " << i;
    }
}

constexpr const char* kHold = "0A 0A 00 35 01 00 00 00 03 00 00 00";

Fault silent(int cls, int code, int uses)
{
    return {.kind = Fault::Silent, .requestClass = cls, .requestCode = code, .uses = uses};
}

Fault shortReply(int payloadBytes, int uses)
{
    return {.kind = Fault::Short, .payloadBytes = payloadBytes, .uses = uses};
}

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
    void SetUp() override { ASSERT_TRUE(sim.ok()) << sim.error(); }
    zpsim::Simulator sim{zpsim::Profile{.devices = {zpsim::DeviceProfile{}}}};
    rawclient::Slot client{0};
};

TEST_F(FaultFixture, SilentSetStoresNothing)
{
    sim.addFault(0, silent(0, 0x39, 1));
    client.send(hex("0A 0A 00 39 0000 0000 09000000"));
    ASSERT_TRUE(sim.waitForFrames(0, 1, 2000ms));
    EXPECT_EQ(toHex(sim.record(0, zpsim::kHold)), "01 00 00 00 03 00 00 00");
}

TEST_F(FaultFixture, DelayedReplyLeavesNoEarlierThanItsDelay)
{
    sim.addFault(0, {.kind = Fault::Delay, .delay = 150ms, .uses = 1});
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
    sim.setRingHeader(0, zpsim::Ring::ToModule, 0, 0, 4096 - 12);
    client.send(hex("0A 02 00 43"));
    EXPECT_EQ(toHex(client.receive(4)), "0A 02 00 3B");
    EXPECT_EQ(sim.frames(0).size(), 1u);
}

} // namespace
