// The port on real rings against the module simulator: attaching, the
// receive thread, every request's exact frame, replies (short, late, for
// another code), notifications and point reports. Time runs scaled down; the
// module's real timing is kept by timing_test only.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "clock.h"
#include "fifo.h"
#include "frame.h"
#include "hook.h"
#include "link_support.h"
#include "port.h"
#include "records.h"
#include "table.h"

namespace {

using namespace std::chrono_literals;
using linktest::Bytes;
using linktest::hex;
using linktest::HexOf;
using linktest::Pattern;
using linktest::toHex;

// 30 ms ticks become 0.6 ms: an unanswered request gives up after 270 ms.
constexpr double kScale = 0.02;

// Four hex digits, high byte first, so 0x1234 reads "1234" although the wire carries 34 12.
std::string Word(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Events recorded by callbacks on the receive thread, waited for by the test.
class Events
{
public:
    // Called on the receive thread. The lock is released before notifying, so a woken waiter need
    // not block on it again.
    void add(std::string event)
    {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }
    // Returns a copy of whatever has arrived once n events are there or 5 s have passed. A missing
    // event therefore shows up as a failed comparison, not as a hang.
    std::vector<std::string> waitFor(size_t n)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return events_.size() >= n; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// Opens a port on a fresh simulator but leaves the receive thread off; tests that need replies
// call start() themselves, after preparing records and faults.
class PortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zentapad::SetTimeScale(kScale);
        ASSERT_TRUE(sim.ok()) << sim.error();
        port = linktest::PortOn(sim);
        port->Open();
    }
    // The port goes first, while the simulator can still answer the disable request sent by its
    // stop and while the waits are still scaled down. Restoring the scale earlier would stretch
    // that stop to real time.
    void TearDown() override
    {
        port.reset();
        zentapad::SetTimeScale(1.0);
    }
    // A fatal assertion leaves only this helper, so a test continues after a failed start and
    // fails on its later expectations.
    void start() { ASSERT_EQ(port->StartReadThread(), 1); }

    zpsim::Simulator sim{linktest::OneDevice()};
    std::unique_ptr<CPort> port;
};

// ---------------------------------------------------------------------------
// Every operation's frame and result against a module that answers.

struct Outcome
{
    int result;
    std::string output; // the record or value the operation filled, as hex
};

struct RequestRow
{
    std::string name;
    std::function<Outcome(CPort&)> run;
    std::string frame; // as it reaches the module
    int result;
    std::string output;
};

void PrintTo(const RequestRow& row, std::ostream* os)
{
    *os << row.name;
}

// Sends a record filled with 01 02 03 ..., so a skipped, swapped or repeated byte shows in the
// frame. There is nothing to read back, hence the empty output.
template <typename T> Outcome Set(int (CPort::*op)(T*), CPort& port)
{
    T record;
    linktest::FillPattern(record);
    return {(port.*op)(&record), ""};
}

// Starts from a zeroed record, so bytes the reply did not fill show as 00 against the expected
// pattern.
template <typename T> Outcome Get(int (CPort::*op)(T*), CPort& port)
{
    T record{};
    const int result = (port.*op)(&record);
    return {result, HexOf(record)};
}

// The operation takes a pointer, so the by-value parameter provides the storage for the length of
// the call.
Outcome Branch(CPort& port, unsigned long value)
{
    return {port.SetBranchInfo(&value), ""};
}

// Appends the bytes that FillPattern puts into a record of this size. Passing the head through hex
// and back gives it the same spacing as captured frames.
std::string Frame(const std::string& head, size_t recordBytes)
{
    return toHex(hex(head)) + " " + toHex(Pattern(recordBytes));
}

class Requests : public PortTest, public ::testing::WithParamInterface<RequestRow>
{
};

TEST_P(Requests, WriteTheirFrameAndTakeTheModulesReply)
{
    // Records the module holds: 01 02 03 ... in every byte.
    for (auto [code, size] : std::vector<std::pair<uint8_t, size_t>>{
             {0x32, 116}, {0x33, 40}, {0x34, 12}, {0x35, 8}, {0x37, 32}, {0x3C, 8}, {0x3E, 32}}) {
        // Records are stored under the code of the reply, not of the request: GetEdgeInfo asks
        // with 36 and is answered with the 40 bytes held under 33.
        sim.setRecord(0, code, Pattern(size));
    }
    sim.setEepromWord(0, 5, 0xBEEF);
    start();
    const RequestRow& row = GetParam();
    const Outcome outcome = row.run(*port);
    EXPECT_EQ(outcome.result, row.result);
    EXPECT_EQ(outcome.output, row.output);
    // Exactly one frame means that the first attempt was answered; a retry would add a second
    // copy.
    EXPECT_EQ(linktest::FramesAsHex(sim), std::vector<std::string>{toHex(hex(row.frame))});
}

// The length byte counts class and code as well as the record: 40 bytes of edge data give 2A (42),
// 116 bytes give 76 (118). A get carries just class and code, so its length is 02.
INSTANTIATE_TEST_SUITE_P(
    Records, Requests,
    ::testing::Values(
        RequestRow{"SetCalInfo", [](CPort& p) { return Set(&CPort::SetCalInfo, p); },
                   Frame("0A 12 00 31", 16), 1, ""},
        RequestRow{"SetLinzInfo", [](CPort& p) { return Set(&CPort::SetLinzInfo, p); },
                   Frame("0A 76 00 33", 116), 1, ""},
        RequestRow{"GetLinzInfo", [](CPort& p) { return Get(&CPort::GetLinzInfo, p); },
                   "0A 02 00 34", 1, toHex(Pattern(116))},
        RequestRow{"SetEdgeInfo", [](CPort& p) { return Set(&CPort::SetEdgeInfo, p); },
                   Frame("0A 2A 00 35", 40), 1, ""},
        RequestRow{"GetEdgeInfo", [](CPort& p) { return Get(&CPort::GetEdgeInfo, p); },
                   "0A 02 00 36", 1, toHex(Pattern(40))},
        RequestRow{"SetClickInfo", [](CPort& p) { return Set(&CPort::SetClickInfo, p); },
                   Frame("0A 0E 00 37", 12), 1, ""},
        RequestRow{"GetClickInfo", [](CPort& p) { return Get(&CPort::GetClickInfo, p); },
                   "0A 02 00 38", 1, toHex(Pattern(12))},
        RequestRow{"SetHoldInfo", [](CPort& p) { return Set(&CPort::SetHoldInfo, p); },
                   Frame("0A 0A 00 39", 8), 1, ""},
        RequestRow{"GetHoldInfo", [](CPort& p) { return Get(&CPort::GetHoldInfo, p); },
                   "0A 02 00 3B", 1, toHex(Pattern(8))},
        RequestRow{"GetRectInfo", [](CPort& p) { return Get(&CPort::GetRectInfo, p); },
                   "0A 02 00 3F", 1, toHex(Pattern(32))},
        RequestRow{"SetRectInfo", [](CPort& p) { return Set(&CPort::SetRectInfo, p); },
                   Frame("0A 22 00 40", 32), 1, ""},
        RequestRow{"SetMouseMode", [](CPort& p) { return Set(&CPort::SetMouseMode, p); },
                   Frame("0A 0A 00 44", 8), 1, ""},
        RequestRow{"GetMouseMode", [](CPort& p) { return Get(&CPort::GetMouseMode, p); },
                   "0A 02 00 45", 1, toHex(Pattern(8))},
        RequestRow{"SetBeepInfo", [](CPort& p) { return Set(&CPort::SetBeepInfo, p); },
                   Frame("0A 22 00 47", 32), 1, ""},
        RequestRow{"GetBeepInfo", [](CPort& p) { return Get(&CPort::GetBeepInfo, p); },
                   "0A 02 00 48", 1, toHex(Pattern(32))}),
    [](const auto& info) { return info.param.name; });

// The branch value travels as eight bytes, lowest first, so 02 00 00 C0 00 00 00 00 is 0xC0000002.
// For the EEPROM requests the byte after the class is the address: 05 for word 5, 3F for word 63.
// GetScreenNo returns the number itself, 2 from OneDevice, instead of a success flag.
INSTANTIATE_TEST_SUITE_P(
    Commands, Requests,
    ::testing::Values(
        RequestRow{"SetBranchInfoDisable", [](CPort& p) { return Branch(p, BRANCH_DISABLE); },
                   "0A 0A 00 3D 00 00 00 00 00 00 00 00", 1, ""},
        RequestRow{"SetBranchInfoCal4p", [](CPort& p) { return Branch(p, REPORT_FORMAT_CAL4P); },
                   "0A 0A 00 3D 02 00 00 C0 00 00 00 00", 1, ""},
        RequestRow{"SetBranchInfoLinz", [](CPort& p) { return Branch(p, REPORT_FORMAT_LINZ); },
                   "0A 0A 00 3D 01 00 00 80 00 00 00 00", 1, ""},
        RequestRow{"SetBranchInfoDraw", [](CPort& p) { return Branch(p, REPORT_FORMAT_DRAW); },
                   "0A 0A 00 3D 03 00 00 80 00 00 00 00", 1, ""},
        RequestRow{"SetBranchInfoEnablePoint",
                   [](CPort& p) { return Branch(p, BRANCH_ENABLE_POINT); },
                   "0A 0A 00 3D 00 00 00 C0 00 00 00 00", 1, ""},
        RequestRow{"SyncModuleData",
                   [](CPort& p) {
                       return Outcome{p.SyncModuleData(), ""};
                   },
                   "0A 02 00 43", 1, ""},
        RequestRow{"GetScreenNo",
                   [](CPort& p) {
                       return Outcome{p.GetScreenNo(), ""};
                   },
                   "0A 02 00 46", 2, ""},
        RequestRow{"GetXineramaInfo",
                   [](CPort& p) {
                       return Outcome{p.GetXineramaInfo(), ""};
                   },
                   "0A 02 00 49", 1, ""},
        RequestRow{"GetEEPROM",
                   [](CPort& p) {
                       unsigned short value = 0;
                       const int result = p.GetEEPROM(5, &value);
                       return Outcome{result, Word(value)};
                   },
                   "0A 02 43 05", 1, "BEEF"},
        // The 26 zero bytes after the frame are dropped by the module's parser.
        RequestRow{"SetEEPROM",
                   [](CPort& p) {
                       return Outcome{p.SetEEPROM(63, 0x1234), ""};
                   },
                   "0A 04 42 3F 34 12", 1, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(PortTest, SetEepromStoresTheWordInTheModule)
{
    start();
    ASSERT_EQ(port->SetEEPROM(63, 0x1234), 1);
    // Looks into the simulator's memory directly, so a byte order mistaken in the same way by
    // SetEEPROM and GetEEPROM could not cancel out.
    EXPECT_EQ(sim.eeprom(0).at(63), 0x1234);
}

// ---------------------------------------------------------------------------
// Replies injected by hand into a module that answers nothing itself.

struct ReplyRow
{
    std::string name;
    std::function<Outcome(CPort&)> run;
    std::string reply;
    int result;
    std::string output;
    size_t frames; // 1 = completed during the first attempt, 3 = never completed
};

void PrintTo(const ReplyRow& row, std::ostream* os)
{
    *os << row.name;
}

class Replies : public PortTest, public ::testing::WithParamInterface<ReplyRow>
{
};

// The request blocks until it is answered or gives up, so it runs on a second thread while this
// one plays the module. Waiting for the first frame ensures that the reply arrives while a request
// is pending. An unanswered request writes its frame three times before returning 0, at 90 ms per
// attempt under kScale.
TEST_P(Replies, CompleteTheRequestOnlyWhenTheyFitIt)
{
    const ReplyRow& row = GetParam();
    sim.addFault(0, zpsim::Fault{});
    start();
    // If the wait below fails and the test returns early, the future's destructor still waits for
    // the request, so the thread cannot outlive the locals it refers to.
    auto outcome = std::async(std::launch::async, [&] { return row.run(*port); });
    ASSERT_TRUE(sim.waitForFrames(0, 1, 5s));
    sim.sendRaw(0, hex(row.reply));
    const Outcome got = outcome.get();
    EXPECT_EQ(got.result, row.result);
    EXPECT_EQ(got.output, row.output);
    EXPECT_EQ(sim.frames(0).size(), row.frames);
    sim.clearFaults(0); // lets the port's stop be answered
}

// The EE filling makes untouched memory visible: a reply that copies nothing must leave all 40
// bytes as they were, which a zeroed record would show less clearly.
Outcome EdgeOverFill(CPort& port)
{
    tagEdgeInfo edge;
    std::memset(&edge, 0xEE, sizeof edge);
    const int result = port.GetEdgeInfo(&edge);
    return {result, HexOf(edge)};
}

Outcome EepromWord5(CPort& port)
{
    // A value that no reply in the table carries, so BEEF in the output means that the caller's
    // variable was not written.
    unsigned short value = 0xBEEF;
    const int result = port.GetEEPROM(5, &value);
    return {result, Word(value)};
}

const std::string kUntouchedEdge = toHex(Bytes(40, 0xEE));

// Three outcomes are told apart by result, output and frame count. A short record (29 is 41, so 39
// data bytes) completes the request with 1 and copies nothing. A reply with another code or
// address leaves the request pending through all three attempts. A missing screen number gives 0
// just as a timeout would, but after a single frame. An EEPROM read needs both data bytes, and a
// shorter reply that follows a complete one must not take the result back.
INSTANTIATE_TEST_SUITE_P(
    Frames, Replies,
    ::testing::Values(
        ReplyRow{"FullRecordIsCopied", EdgeOverFill, "0A 2A 00 33 " + toHex(Pattern(40)), 1,
                 toHex(Pattern(40)), 1},
        ReplyRow{"ShortRecordCompletesButCopiesNothing", EdgeOverFill,
                 "0A 29 00 33 " + toHex(Pattern(39)), 1, kUntouchedEdge, 1},
        ReplyRow{"ReplyOfAnotherCodeIsIgnored", EdgeOverFill, "0A 2A 00 34 " + toHex(Pattern(40)),
                 0, kUntouchedEdge, 3},
        ReplyRow{"ScreenNumberIsTheDataByte",
                 [](CPort& p) {
                     return Outcome{p.GetScreenNo(), ""};
                 },
                 "0A 03 00 3D 02", 2, "", 1},
        ReplyRow{"ScreenNumberWithoutDataIsZero",
                 [](CPort& p) {
                     return Outcome{p.GetScreenNo(), ""};
                 },
                 "0A 02 00 3D", 0, "", 1},
        ReplyRow{"EepromWordIsLowThenHighByte", EepromWord5, "0A 04 43 05 34 12", 1, "1234", 1},
        ReplyRow{"EepromReplyWithoutTheHighByteIsNoAnswer", EepromWord5, "0A 03 43 05 34", 0,
                 "BEEF", 3},
        ReplyRow{"EepromReplyWithoutTheWordIsNoAnswer", EepromWord5, "0A 02 43 05", 0, "BEEF", 3},
        ReplyRow{"ShortEepromReplyDoesNotUndoACompletedRead", EepromWord5,
                 "0A 04 43 05 34 12 0A 03 43 05 56", 1, "1234", 1},
        ReplyRow{"EepromReplyForAnotherAddressIsIgnored", EepromWord5, "0A 04 43 06 34 12", 0,
                 "BEEF", 3},
        ReplyRow{"EepromWriteIsAcknowledgedByItsAddress",
                 [](CPort& p) {
                     return Outcome{p.SetEEPROM(63, 0x1234), ""};
                 },
                 "0A 02 58 3F", 1, "", 1},
        ReplyRow{"EepromWriteAcknowledgedForAnotherAddressIsIgnored",
                 [](CPort& p) {
                     return Outcome{p.SetEEPROM(63, 0x1234), ""};
                 },
                 "0A 02 58 3E", 0, "", 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(PortTest, LateReplyToTheFirstWriteCompletesTheSecondAttempt)
{
    // One attempt lasts 150 ticks of 3 ms here: the first write's reply leaves
    // the module 600 ms later, during the second attempt.
    zentapad::SetTimeScale(0.1);
    sim.setRecord(0, 0x3E, Pattern(32));
    sim.addFault(0, zpsim::Fault{zpsim::Fault::Delay, 0x00, 0x48, 600ms, 2, 1});
    // Keeps the second write unanswered, so the delayed first reply is what completes the request.
    // It leaves at 600 ms, inside the second attempt's window from 450 to 900 ms.
    sim.addFault(0, zpsim::Fault{zpsim::Fault::Silent, 0x00, 0x48});
    start();
    // Two identical frames and a result of 1 show that a reply is matched by its code, not by the
    // write that caused it.
    tagBeepInfo beep{};
    EXPECT_EQ(port->GetBeepInfo(&beep), 1);
    EXPECT_EQ(HexOf(beep), toHex(Pattern(32)));
    EXPECT_EQ(linktest::FramesAsHex(sim), (std::vector<std::string>{"0A 02 00 48", "0A 02 00 48"}));
}

TEST_F(PortTest, SetEepromWritesTheWholeZeroFilledBlockOnEveryAttempt)
{
    // A ring of our own that nobody reads, so every byte written stays in it.
    constexpr key_t kKey = 0x7E570001;
    constexpr int kRoom = 256;
    // IPC_EXCL makes the test fail on a segment that already exists, whose old content would spoil
    // the count of written bytes. A new segment is zero-filled, so head and tail both start at 0.
    const int id = shmget(kKey, FIFO_HEADER_SIZE + kRoom, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_NE(id, -1);
    auto* ring = static_cast<uint8_t*>(shmat(id, nullptr, 0));
    ASSERT_NE(ring, reinterpret_cast<uint8_t*>(-1));
    const int32_t size = kRoom;
    // The ring header holds head at offset 0, tail at 4 and size at 8. The size has to be set by
    // hand, because the port moves nothing through a ring whose size is 0.
    std::memcpy(ring + 8, &size, 4);

    tagShareInfo tx = linktest::Entry(kKey, FIFO_HEADER_SIZE + kRoom);
    tagShareInfo rx = linktest::Entry(0, 0);
    {
        // The inner scope destroys the port before the ring is examined, so bytes written by its
        // destructor would be seen too.
        CPort own(&tx, &rx);
        own.Open();
        ASSERT_EQ(own.StartReadThread(), 1);
        EXPECT_EQ(own.SetEEPROM(63, 0x1234), 0);
        // Stopping succeeds even though nobody answers the disable request; its three attempts are
        // the last three frames in the ring.
        ASSERT_EQ(own.StopReadThread(), 1);
    }
    const std::string block = "0A 04 42 3F 34 12 " + toHex(Bytes(26, 0));
    const std::string disable = "0A 0A 00 3D 00 00 00 00 00 00 00 00";
    int32_t tail = 0;
    std::memcpy(&tail, ring + 4, 4);
    // Three 32-byte blocks and three 12-byte disable frames make 132 bytes. That is less than the
    // 256 of storage, so the ring has not wrapped and tail equals the number of bytes written.
    const Bytes written(ring + FIFO_HEADER_SIZE, ring + FIFO_HEADER_SIZE + tail);
    EXPECT_EQ(toHex(written),
              block + " " + block + " " + block + " " + disable + " " + disable + " " + disable);
    shmdt(ring);
    shmctl(id, IPC_RMID, nullptr);
}

// ---------------------------------------------------------------------------
// The receive thread.

TEST_F(PortTest, WithoutReceiveThreadRequestsFailAndNothingIsWritten)
{
    // Without the thread nothing could take in a reply, so each request returns 0 at once and
    // leaves the caller's variable alone. The hook registration likewise yields null.
    tagEdgeInfo edge{};
    EXPECT_EQ(port->SetEdgeInfo(&edge), 0);
    EXPECT_EQ(port->GetScreenNo(), 0);
    unsigned short word = 0x55;
    EXPECT_EQ(port->GetEEPROM(1, &word), 0);
    EXPECT_EQ(word, 0x55);
    EXPECT_EQ(port->RegNotification(nullptr, [](void*, unsigned long, void*) { return 0; }),
              nullptr);
    EXPECT_EQ(port->StopReadThread(), 0);
    port.reset(); // the destructor's stop sends nothing either
    EXPECT_FALSE(sim.waitForFrames(0, 1, 50ms));
}

TEST_F(PortTest, StopSendsBranchDisableAndEndsTheThread)
{
    start();
    // A second start while the thread runs is refused with 0, and so is a second stop below. That
    // stop also sends nothing, since just one disable frame is captured.
    EXPECT_EQ(port->StartReadThread(), 0);
    EXPECT_EQ(port->StopReadThread(), 1);
    EXPECT_EQ(port->threadRunning.load(), 0);
    EXPECT_EQ(port->threadStopped.load(), 1);
    // The request flag has to be back at 0, or a thread started later would find a stop already
    // pending.
    EXPECT_EQ(port->stopRequest.load(), 0);
    EXPECT_EQ(port->StopReadThread(), 0);
    EXPECT_EQ(linktest::FramesAsHex(sim),
              std::vector<std::string>{"0A 0A 00 3D 00 00 00 00 00 00 00 00"});

    // A stopped port can be started again.
    start();
    EXPECT_EQ(port->SyncModuleData(), 1);
    EXPECT_EQ(sim.syncCount(0), 1);
}

// Shared by the receive thread, the test and the releasing thread, hence the atomics. entered
// tells that the callback has been reached, release lets it go on, and done is set as its last
// step.
struct Blocked
{
    CPort* port;
    std::atomic<int> entered{0};
    std::atomic<int> release{0};
    std::atomic<int> done{0};
};

// Stands for a callback that keeps the receive thread busy past the stop
// wait. It lets go of the port's mutex meanwhile (and takes it back before it
// returns), so that the stop can run out instead of waiting on the lock.
int BlockingPointCallback(void* context, unsigned long, unsigned long)
{
    auto* blocked = static_cast<Blocked*>(context);
    // Only the first report blocks; exchange records the entry and detects a repeat in one step.
    if (blocked->entered.exchange(1) != 0) {
        return 0;
    }
    blocked->port->ReleaseLock();
    // The limit ends the callback even if release is never set, so a failing test cannot hang in
    // the join.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!blocked->release.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Keeps the thread alive a little after the release. A destructor that did not join would then
    // return before done is set, and the test would notice.
    std::this_thread::sleep_for(50ms);
    blocked->port->AcquireLock();
    blocked->done.store(1);
    return 0;
}

TEST_F(PortTest, DestructorWaitsForTheThreadWhenTheStopTimedOut)
{
    start();
    Blocked blocked;
    // The callback needs the port itself to give up and retake its lock. blocked stays on the
    // stack until after port.reset(), so the context remains valid for as long as the thread can
    // use it.
    blocked.port = port.get();
    port->RegisterHookCmd(&blocked, BlockingPointCallback); // freed with the port
    sim.sendPoint(0, 0x81, 100, 100);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!blocked.entered.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(blocked.entered.load(), 1);

    // The thread is stuck in the callback, so the stop runs out and returns 0 while threadRunning
    // stays 1. That is the state in which the destructor has to take over.
    EXPECT_EQ(port->StopReadThread(), 0);
    EXPECT_EQ(port->threadRunning.load(), 1);

    // Held past the destructor's own stop (another request and stop wait,
    // 450 ms here), so that only the join keeps the port alive.
    std::thread releaser([&] {
        std::this_thread::sleep_for(1s);
        blocked.release.store(1);
    });
    port.reset();
    // done can be 1 here only if the destructor waited for the callback to finish.
    EXPECT_EQ(blocked.done.load(), 1);
    releaser.join();
}

// ---------------------------------------------------------------------------
// What the module sends unasked.

struct NotifyRow
{
    std::string name;
    bool attached;
    std::string event;
};

void PrintTo(const NotifyRow& row, std::ostream* os)
{
    *os << row.name;
}

class Notifications : public PortTest, public ::testing::WithParamInterface<NotifyRow>
{
};

// The payload includes class and code, so a notification has length 3: 00, 3F and the state byte,
// 01 for attached or 00 for removed.
int RecordNotification(void* context, unsigned long length, void* payload)
{
    const auto* p = static_cast<const uint8_t*>(payload);
    static_cast<Events*>(context)->add(std::to_string(length) + " " + toHex(Bytes(p, p + length)));
    return 0;
}

TEST_P(Notifications, ReachThePlugAndPlayCallback)
{
    start();
    Events events;
    CHook* hook = port->RegNotification(&events, RecordNotification);
    ASSERT_NE(hook, nullptr);
    sim.sendNotification(0, GetParam().attached);
    EXPECT_EQ(events.waitFor(1), std::vector<std::string>{GetParam().event});
    // events is a local used on the receive thread, so the hook must be gone before the test
    // returns. A null handle is accepted and ignored.
    port->UnRegNotification(hook);
    port->UnRegNotification(nullptr);
}

INSTANTIATE_TEST_SUITE_P(States, Notifications,
                         ::testing::Values(NotifyRow{"Attached", true, "3 00 3F 01"},
                                           NotifyRow{"Removed", false, "3 00 3F 00"}),
                         [](const auto& info) { return info.param.name; });

int RecordPoint(void* context, unsigned long status, unsigned long xy)
{
    char line[32];
    std::snprintf(line, sizeof line, "%02lX %08lX", status, xy);
    static_cast<Events*>(context)->add(line);
    return 0;
}

// The raw bytes put a complete notification frame and a stray 05 ahead of a report whose data
// contains 0A. Just the report reaches this callback, between the two points sent around it.
// Coordinates 2048 and 1024 are 0800 and 0400 in hex, joined as 08000400.
TEST_F(PortTest, PointReportsReachEveryPointCallbackInOrderAmongFrames)
{
    start();
    Events events;
    CHook* hook = port->RegisterHookCmd(&events, RecordPoint);
    sim.sendPoint(0, 0x81, 2048, 1024);
    sim.sendRaw(0, hex("0A 03 00 3F 01 05 81 10 0A 08 00"));
    sim.sendPoint(0, 0x80, 0x3FFF, 0);
    EXPECT_EQ(events.waitFor(3),
              (std::vector<std::string>{"81 08000400", "81 080A0400", "80 3FFF0000"}));
    port->UnRegisterHookCmd(hook);
}

// ---------------------------------------------------------------------------
// Attaching the rings.

constexpr key_t kSpareKey = 0x7E570002;
constexpr int32_t kMiB = 1 << 20;

// One table entry against one segment. Usable storage is the segment size less the 12-byte ring
// header, so 4096 bytes leave a room of 4084.
struct AttachRow
{
    std::string name;
    bool simKey;       // the simulator's 4096-byte ring, else kSpareKey
    int32_t premade;   // bytes of a segment made under kSpareKey before Open; 0 = none
    int32_t entrySize; // the size the table entry announces
    bool attached;
    int room;
    int queued;        // of 100 bytes written
    bool spareSegment; // a segment exists under kSpareKey after Open
};

void PrintTo(const AttachRow& row, std::ostream* os)
{
    *os << row.name;
}

class Attach : public ::testing::TestWithParam<AttachRow>
{
};

// The size in the entry decides whether a segment is accepted, but the room comes from the
// segment: an entry of 64 on a 4096-byte segment still gives 4084.
TEST_P(Attach, TakesTheStorageFromTheSegmentItself)
{
    zpsim::Simulator sim(linktest::OneDevice());
    ASSERT_TRUE(sim.ok()) << sim.error();
    const AttachRow& row = GetParam();
    if (row.premade > 0) {
        ASSERT_NE(shmget(kSpareKey, static_cast<size_t>(row.premade), IPC_CREAT | 0600), -1);
    }
    tagShareInfo tx = linktest::Entry(
        row.simKey ? sim.ringKey(0, zpsim::Ring::ToModule) : kSpareKey, row.entrySize);
    // Key and size 0 stand for no ring, so the receive side stays unattached and the row tests the
    // transmit side alone.
    tagShareInfo rx = linktest::Entry(0, 0);
    CPort port(&tx, &rx);
    port.Open();
    EXPECT_EQ(port.txFifo != nullptr, row.attached);
    EXPECT_EQ(port.txRoom, row.room);
    EXPECT_EQ(port.rxFifo, nullptr);
    char data[100] = {};
    // A segment the port created has a zeroed header. It is attached and has room, yet its ring
    // size is 0, so nothing can be queued until that field is set.
    EXPECT_EQ(port.Write(data, sizeof data), row.queued);
    port.Close();
    EXPECT_EQ(port.txFifo, nullptr);
    // Size 0 and no flags look the key up without creating anything. Removing a segment that is
    // found matters for the next row, which expects the key to be free unless it makes one itself.
    const int id = shmget(kSpareKey, 0, 0);
    EXPECT_EQ(id != -1, row.spareSegment);
    if (id != -1) {
        shmctl(id, IPC_RMID, nullptr);
    }
}

// shmget refuses a size larger than the existing segment, which is why the 8192 entry fails on
// 4096 bytes. One MiB is the largest segment created, and one byte more is not; the limit does not
// apply to a segment that already exists, as the 2 MiB row shows. An 8-byte segment is created but
// cannot hold the header, so it is not attached.
INSTANTIATE_TEST_SUITE_P(
    Entries, Attach,
    ::testing::Values(
        AttachRow{"EntryMatchesSegment", true, 0, 4096, true, 4084, 100, false},
        AttachRow{"EntryBelowSegment", true, 0, 64, true, 4084, 100, false},
        AttachRow{"EntryAboveSegment", true, 0, 8192, false, 0, 0, false},
        AttachRow{"EntrySizeZero", true, 0, 0, false, 0, 0, false},
        AttachRow{"EntrySizeNegative", true, 0, -4096, false, 0, 0, false},
        AttachRow{"MissingSegmentIsCreatedUnusable", false, 0, 256, true, 244, 0, true},
        AttachRow{"SegmentSmallerThanARingHeaderIsNotAttached", false, 0, 8, false, 0, 0, true},
        AttachRow{"MissingSegmentOfOneMiBIsCreated", false, 0, kMiB, true, kMiB - 12, 0, true},
        // A garbage size in the table must not leave a huge segment behind.
        AttachRow{"MissingSegmentOverOneMiBIsNotCreated", false, 0, kMiB + 1, false, 0, 0, false},
        AttachRow{"ExistingSegmentOverOneMiBIsAttached", false, 2 * kMiB, 2 * kMiB, true,
                  2 * kMiB - 12, 0, true}),
    [](const auto& info) { return info.param.name; });

struct StaleRow
{
    std::string name;
    size_t sent;
    int left;
};

void PrintTo(const StaleRow& row, std::ostream* os)
{
    *os << row.name;
}

class StaleBytes : public ::testing::TestWithParam<StaleRow>
{
};

// The bytes are sent before Open, and no receive thread runs, so the test's own Read finds
// whatever Open left behind. Of 600 stale bytes 512 are dropped and 88 remain.
TEST_P(StaleBytes, OpenDropsUpTo512OfThem)
{
    zpsim::Simulator sim(linktest::OneDevice());
    ASSERT_TRUE(sim.ok()) << sim.error();
    sim.sendRaw(0, Bytes(GetParam().sent, 0x01));
    auto port = linktest::PortOn(sim);
    port->Open();
    // Larger than the biggest amount sent, so the buffer never limits the count that Read returns.
    char buf[1024];
    EXPECT_EQ(port->Read(buf, sizeof buf), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Amounts, StaleBytes,
                         ::testing::Values(StaleRow{"Ten", 10, 0}, StaleRow{"SixHundred", 600, 88}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Ring headers the module got wrong.

struct HeaderRow
{
    std::string name;
    zpsim::Ring ring;
    int32_t head, tail, size;
    int moved; // bytes Read or Write moves
};

void PrintTo(const HeaderRow& row, std::ostream* os)
{
    *os << row.name;
}

class RingHeaders : public ::testing::TestWithParam<HeaderRow>
{
};

// Head, tail and size live in memory shared with the module, so the port must check them against
// its own segment before using them as offsets.
TEST_P(RingHeaders, OutsideTheSegmentMoveNothing)
{
    // 64-byte segments: 52 bytes of storage behind each header.
    zpsim::Simulator sim(linktest::OneDevice(64, 64));
    ASSERT_TRUE(sim.ok()) << sim.error();
    const HeaderRow& row = GetParam();
    auto port = linktest::PortOn(sim, 64, 64);
    port->Open();
    // Changed after Open, so checking the header just once while attaching would not be enough;
    // each Read and Write has to look again.
    sim.setRingHeader(0, row.ring, row.head, row.tail, row.size);
    char buf[40] = {};
    if (row.ring == zpsim::Ring::FromModule) {
        // The buffer takes 40 bytes, so the valid row returns the 30 that are queued and is not
        // cut by the request.
        EXPECT_EQ(port->Read(buf, sizeof buf), row.moved);
    } else {
        EXPECT_EQ(port->Write(buf, 10), row.moved);
    }
}

// Valid offsets run from 0 to 51 with a size of 52, so a tail of 52 is the first one refused. A
// size of 4084 would suit a 4096-byte segment but reaches far past this one. The valid row for
// each direction shows that the zeros come from the header values and not from an unattached ring.
INSTANTIATE_TEST_SUITE_P(
    Headers, RingHeaders,
    ::testing::Values(HeaderRow{"FromModuleValid", zpsim::Ring::FromModule, 0, 30, 52, 30},
                      HeaderRow{"FromModuleSizePastSegment", zpsim::Ring::FromModule, 0, 30, 4084,
                                0},
                      HeaderRow{"FromModuleSizeNegative", zpsim::Ring::FromModule, 0, 3, -1, 0},
                      HeaderRow{"FromModuleHeadPastSize", zpsim::Ring::FromModule, 60, 3, 52, 0},
                      HeaderRow{"FromModuleTailPastSize", zpsim::Ring::FromModule, 0, 52, 52, 0},
                      HeaderRow{"ToModuleValid", zpsim::Ring::ToModule, 0, 0, 52, 10},
                      HeaderRow{"ToModuleSizePastSegment", zpsim::Ring::ToModule, 0, 0, 100, 0},
                      HeaderRow{"ToModuleTailNegative", zpsim::Ring::ToModule, 0, -4, 52, 0}),
    [](const auto& info) { return info.param.name; });

} // namespace
