// The program's command language: scenario files and control commands, on a
// real simulator, checked at the ring the utility reads.

#include <algorithm>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console.h"
#include "control.h"
#include "raw_client.h"
#include "scenario.h"
#include "simulator.h"

namespace {

using namespace std::chrono_literals;
using zpsim::toHex;

// One row of the parser table. `name` becomes the test's suffix through the lambda that ends the
// instantiation, so it must be unique there and free of spaces and dashes, or gtest aborts at
// start-up.
struct ScenarioCase
{
    std::string name;
    std::string text;
    std::string error; // "" = accepted; else the start of the message
};

class ScenarioFiles : public ::testing::TestWithParam<ScenarioCase>
{
};

TEST_P(ScenarioFiles, AreReadOrRefusedWithTheLine)
{
    const ScenarioCase& row = GetParam();
    zpsim::app::Scenario scenario;
    std::string error;
    const bool ok = zpsim::app::parseScenario(row.text, scenario, error);
    EXPECT_EQ(ok, row.error.empty()) << error;
    // An accepted row compares two empty strings here and passes whatever `error` holds, so the
    // check above alone decides it.
    EXPECT_EQ(error.substr(0, row.error.size()), row.error);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ScenarioFiles,
    ::testing::Values(
        ScenarioCase{"Empty", "# nothing\n", ""},
        ScenarioCase{"Full",
                     "[module]\nmajor = -1\nminor = 0x10\ncount = 2\n[device]\npath = /dev/ttyS1\n"
                     "state = absent\nrx-segment = 512\ntx-size = 9000\nscreen = 1\nxinerama = 1\n"
                     "hold = 0100 0000 05000000\neeprom.7 = 0x1234\n"
                     "fault = short 2 code=3B uses=1\nfault = ring from 0 0 0\n",
                     ""},
        ScenarioCase{"KeyOutsideSection", "path = /dev/ttyS0\n", "line 1: 'path' outside"},
        ScenarioCase{"UnknownSection", "[modul]\n", "line 1: unknown section"},
        ScenarioCase{"UnknownKey", "[device]\npaht = x\n", "line 2: unknown device entry"},
        ScenarioCase{"RecordOfWrongSize", "[device]\nhold = 0100\n", "line 2: hold needs 8 bytes"},
        ScenarioCase{"RecordNotHex", "[device]\nmouse = zz00000000000000\n", "line 2: mouse"},
        ScenarioCase{"EepromAddressPastTheEnd", "[device]\neeprom.64 = 1\n", "line 2: usage"},
        ScenarioCase{"BadFault", "[device]\nfault = delay soon\n", "line 2: delay needs"},
        ScenarioCase{"ScreenTooLarge", "[device]\nscreen = 256\n", "line 2: screen needs"}),
    [](const auto& info) { return info.param.name; });

TEST(ScenarioFilesExtra, ElevenDevicesAreRefused)
{
    std::string text;
    for (int i = 0; i < 11; ++i) {
        text += "[device]\n";
    }
    zpsim::app::Scenario scenario;
    std::string error;
    EXPECT_FALSE(zpsim::app::parseScenario(text, scenario, error));
    EXPECT_EQ(error.substr(0, 7), "line 11");
}

// A scenario sets single words, yet word 63 must stay the checksum: 0x55 plus words 0 to 62, cut
// to 16 bits. Changing word 7 without renewing word 63 would fail the last check. The text says
// `1234` without a prefix and the word becomes 0x1234, so the value is read as hex.
TEST(ScenarioFilesExtra, EepromWordsKeepTheChecksumValid)
{
    zpsim::app::Scenario scenario;
    std::string error;
    ASSERT_TRUE(zpsim::app::parseScenario("[device]\neeprom.7 = 1234\n", scenario, error));
    zpsim::Simulator sim(scenario.profile);
    ASSERT_TRUE(sim.ok());
    // The profile goes in at construction; this second step needs the finished simulator, hence
    // the order parse, construct, check ok(), apply.
    zpsim::app::applyScenario(sim, scenario);
    const auto words = sim.eeprom(0);
    uint16_t sum = 0x55;
    for (int i = 0; i < 63; ++i) {
        sum = static_cast<uint16_t>(sum + words[i]);
    }
    EXPECT_EQ(words[7], 0x1234);
    EXPECT_EQ(words[63], sum);
}

// A scenario's absent device is a controller that is gone from the start.
TEST(ScenarioFilesExtra, DeviceAbsentFromTheStartTakesNoTouchAndNoEepromRead)
{
    zpsim::app::Scenario scenario;
    std::string error;
    ASSERT_TRUE(zpsim::app::parseScenario("[device]\nstate = absent\n", scenario, error)) << error;
    zpsim::Simulator sim(scenario.profile);
    ASSERT_TRUE(sim.ok()) << sim.error();
    zpsim::app::applyScenario(sim, scenario);
    zpsim::app::Console console{sim, scenario, nullptr};
    rawclient::Slot client{0};
    EXPECT_EQ(console.execute("touch 0 1 2 1"),
              "error: device 0 is unplugged: it sends no touch reports");
    // An EEPROM read of word 5. The wait proves that the simulator has taken the request, so the
    // 30 ms of quiet mean a withheld reply and not a request still lying in the ring.
    client.send(zpsim::hex("0A 02 43 05"));
    ASSERT_TRUE(sim.waitForFrames(0, 1, 2000ms));
    EXPECT_EQ(toHex(client.receive(1, 30ms)), "");
}

struct CommandCase
{
    std::string name;
    std::vector<std::string> commands;
    std::string answer; // of the last command, or its start
    std::string bytes;  // what reaches the utility's ring
};

// A simulator of two devices with the program's console, and a client on
// device 0's rings.
class ConsoleFixture : public ::testing::Test
{
protected:
    // The order of these members matters. The simulator is built from the scenario's profile, the
    // console takes both, and the client comes last because it looks up its ring keys in the
    // device table, which the simulator creates. Destruction runs the other way, so the client
    // detaches before the simulator removes its segments.
    zpsim::app::Scenario scenario{
        .profile = {.devices = {zpsim::DeviceProfile{}, zpsim::DeviceProfile{}}}, .extras = {}};
    zpsim::Simulator sim{scenario.profile};
    zpsim::app::Console console{sim, scenario, nullptr};
    rawclient::Slot client{0};
};

// Also the fixture of the TEST_F tests below. Those have no parameter, so they must not call
// GetParam(), which would abort.
class Commands : public ConsoleFixture, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(Commands, AnswerOneLineAndSendTheirBytes)
{
    ASSERT_TRUE(sim.ok()) << sim.error();
    const CommandCase& row = GetParam();
    std::string answer;
    for (const std::string& c : row.commands) {
        answer = console.execute(c);
    }
    EXPECT_EQ(answer.substr(0, row.answer.size()), row.answer);
    const size_t want = zpsim::hex(row.bytes).size();
    // Asking for one byte more than expected makes a surplus byte show in the comparison. The
    // price is that a correct run waits out the timeout: `Plug` asks for 6 bytes and returns its 5
    // after 200 ms.
    EXPECT_EQ(toHex(client.receive(want + 1, want == 0 ? 30ms : 200ms)), row.bytes);
}

// A report is a status byte, 81 for down or 80 for up, then X and Y as two 7-bit halves each, high
// half first. X 300 is 2 * 128 + 44, hence 02 2C; 16384 needs a 15th bit and is refused. A stroke
// of 2 steps sends 3 points, both ends included: (0,0), (128,64), (256,128).
// `TableWritePastTheEnd` would put 3 bytes at offset 1490 and end at 1493, past a table of 1492
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Commands, Commands,
    ::testing::Values(
        CommandCase{"Plug", {"plug 0"}, "ok plugged 0", "0A 03 00 3F 01"},
        CommandCase{"Unplug", {"unplug 0"}, "ok unplugged 0", "0A 03 00 3F 00"},
        CommandCase{"OtherDeviceOnly", {"plug 1"}, "ok", ""},
        CommandCase{"TouchOneReport", {"touch 0 2048 1024 1"}, "ok", "81 10 00 08 00"},
        CommandCase{"TouchRepeats", {"touch 0 1 2 2"}, "ok", "81 00 01 00 02 81 00 01 00 02"},
        CommandCase{"StrokeEndsAtItsEnd",
                    {"stroke 0 0 0 256 128 2"},
                    "ok",
                    "81 00 00 00 00 81 01 00 00 40 81 02 00 01 00"},
        CommandCase{"LiftWhereThePenWas",
                    {"touch 0 300 5 1", "lift 0"},
                    "ok lift 0",
                    "81 02 2C 00 05 80 02 2C 00 05"},
        CommandCase{"DeviceOutOfRange", {"plug 2"}, "error: no device '2'", ""},
        CommandCase{"DeviceNotANumber", {"touch x 1 1"}, "error: no device 'x'", ""},
        CommandCase{"CoordinateTooLarge", {"touch 0 16384 0"}, "error: X and Y", ""},
        CommandCase{"DoubleSignIsNoNumber", {"touch 0 --5 1 1"}, "error: X and Y", ""},
        CommandCase{"TooManyArguments", {"lift 0 0"}, "error: usage: lift N", ""},
        CommandCase{"UnknownCommand", {"jump 0"}, "error: unknown command", ""},
        CommandCase{"EmptyLine", {""}, "error: empty command", ""},
        CommandCase{"PointerWithoutDisplay", {"pointer on 0"}, "error: ", ""},
        CommandCase{"FaultThenClear", {"fault 0 silent", "clear 0"}, "ok clear 0", ""},
        CommandCase{"BadRecordName", {"set-record 0 tilt 00"}, "error: no record 'tilt'", ""},
        CommandCase{"TableWritePastTheEnd", {"write-table 1490 000000"}, "error: usage", ""},
        // An unplugged controller is not there to touch; plugging it back is.
        CommandCase{"TouchOnUnplugged",
                    {"unplug 0", "touch 0 1 2 1"},
                    "error: device 0 is unplugged",
                    "0A 03 00 3F 00"},
        CommandCase{"StrokeOnUnplugged",
                    {"unplug 0", "stroke 0 0 0 256 128 2"},
                    "error: device 0 is unplugged",
                    "0A 03 00 3F 00"},
        CommandCase{"LiftOnUnpluggedSendsNothing",
                    {"touch 0 1 2 1", "unplug 0", "lift 0"},
                    "ok lift 0",
                    "81 00 01 00 02 0A 03 00 3F 00"},
        CommandCase{"TouchOnReplugged",
                    {"unplug 0", "plug 0", "touch 0 1 2 1"},
                    "ok touch 0",
                    "0A 03 00 3F 00 0A 03 00 3F 01 81 00 01 00 02"},
        CommandCase{"UnplugOfTheOtherDeviceLeavesThisOne",
                    {"unplug 1", "touch 0 1 2 1"},
                    "ok touch 0",
                    "81 00 01 00 02"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Commands, SetRecordIsWhatTheNextGetReturns)
{
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(console.execute("set-record 0 35 0100 0000 09000000"), "ok set-record 0 hold");
    client.send(zpsim::hex("0A 02 00 3B"));
    EXPECT_EQ(toHex(client.receive(12)), "0A 0A 00 35 01 00 00 00 09 00 00 00");
}

TEST_F(Commands, RefusedSetRecordKeepsTheRecord)
{
    ASSERT_TRUE(sim.ok());
    // 4 + 4 + 7 digits make 15, half a byte short of the record. The command is refused as a
    // whole, so the default is still there and not a partly written record.
    EXPECT_EQ(console.execute("set-record 0 hold 0100 0000 0900000"),
              "error: hold needs 8 bytes in hex");
    EXPECT_EQ(toHex(sim.record(0, zpsim::kHold)), "01 00 00 00 03 00 00 00");
}

TEST_F(Commands, FaultFromTheChannelSilencesTheRequest)
{
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(console.execute("fault 0 silent class=00 code=3B uses=1"), "ok fault 0 silent");
    client.send(zpsim::hex("0A 02 00 3B"));
    // `uses=1` is spent on the first request. The wait makes sure of that before the same bytes
    // are sent again and get the full reply.
    ASSERT_TRUE(sim.waitForFrames(0, 1, 2000ms));
    EXPECT_EQ(toHex(client.receive(1, 30ms)), "");
    client.send(zpsim::hex("0A 02 00 3B"));
    EXPECT_EQ(toHex(client.receive(12)), "0A 0A 00 35 01 00 00 00 03 00 00 00");
}

// The X display is out of the picture here: the opener only says it opened.
TEST_F(Commands, PointerMovedToAnotherDeviceLiftsThePenItLeftDown)
{
    ASSERT_TRUE(sim.ok());
    zpsim::app::Console forwarding{sim, scenario, [](std::string&) { return true; }};
    ASSERT_EQ(forwarding.execute("pointer on 0"), "ok pointer on 0");
    forwarding.pointerSample({.changes = {}, .down = true, .at = {300, 5}});
    ASSERT_EQ(forwarding.execute("pointer on 1"), "ok pointer on 1");
    // The second report comes from `pointer on 1`: device 0 gets a lift at the last point it was
    // sent. Without it the utility would go on seeing a pen held down there.
    EXPECT_EQ(toHex(client.receive(11, 200ms)), "81 02 2C 00 05 80 02 2C 00 05");
}

// One pointer sample, or a command between two (empty: the sample).
struct PointerStep
{
    std::string command;
    zpsim::app::PointerSample sample;
};

struct PointerCase
{
    std::string name;
    std::vector<PointerStep> steps;
    std::string bytes; // what reaches the utility's ring
};

class PointerSamples : public ConsoleFixture, public ::testing::WithParamInterface<PointerCase>
{
};

// The X display is out of the picture: the samples are given as the
// pointer would read them, and the reports are counted as they are sent.
TEST_P(PointerSamples, TurnIntoReportsInTheOrderTheButtonChanged)
{
    ASSERT_TRUE(sim.ok()) << sim.error();
    zpsim::app::Console forwarding{sim, scenario, [](std::string&) { return true; }};
    ASSERT_EQ(forwarding.execute("pointer on 0"), "ok pointer on 0");
    for (const PointerStep& step : GetParam().steps) {
        if (step.command.empty()) {
            forwarding.pointerSample(step.sample);
        } else {
            ASSERT_EQ(forwarding.execute(step.command).substr(0, 3), "ok ") << step.command;
        }
    }
    const std::string& want = GetParam().bytes;
    const size_t size = zpsim::hex(want).size();
    // At least one byte is requested even when none is expected, since receive(0) returns at once
    // without looking at the ring. The other rows return as soon as their exact size is there, so
    // 2000 ms is just an upper limit.
    EXPECT_EQ(toHex(client.receive(std::max<size_t>(size, 1), size == 0 ? 30ms : 2000ms)), want);
    // The counts show any report more. A report's bytes after its status
    // are 7-bit and a notification has no 80 or 81, so each of those is a
    // report's status.
    uint64_t down = 0;
    uint64_t up = 0;
    std::istringstream bytes(want);
    for (std::string byte; bytes >> byte;) {
        down += byte == "81";
        up += byte == "80";
    }
    const zpsim::Simulator::ReportCounts counts = sim.reports(0);
    EXPECT_EQ(counts.down, down);
    EXPECT_EQ(counts.up, up);
}

using zpsim::app::ButtonChange;
constexpr ButtonChange kPress = ButtonChange::Pressed;
constexpr ButtonChange kRelease = ButtonChange::Released;
constexpr zpsim::ScreenTransform::Units kA{300, 5};
constexpr zpsim::ScreenTransform::Units kB{2048, 1024};

// The empty command marks the step as a sample. `changes` lists the button events in the order
// they happened and `down` is the state after them, so {kPress, kRelease} with false is a complete
// tap.
PointerStep sample(std::vector<ButtonChange> changes, bool down, zpsim::ScreenTransform::Units at)
{
    return {"", {.changes = std::move(changes), .down = down, .at = at}};
}

PointerStep command(std::string line)
{
    return {std::move(line), {}};
}

// The changes come first, in order, then the end state, which also lifts a pen whose release was
// not among the changes. In the row with a release and a press in one sample, the pen goes down at
// kA, is lifted at kA, where it was, and pressed at kB; the next held sample reports kB again. A
// press and the held state after it give one report, not two.
INSTANTIATE_TEST_SUITE_P(
    Pointer, PointerSamples,
    ::testing::Values(
        PointerCase{"NothingWhileUp", {sample({}, false, kA), sample({}, false, kB)}, ""},
        PointerCase{"HeldReportsAtEverySample",
                    {sample({kPress}, true, kA), sample({}, true, kA), sample({}, true, kB)},
                    "81 02 2C 00 05 81 02 2C 00 05 81 10 00 08 00"},
        PointerCase{"ReleaseWhereThePenWas",
                    {sample({kPress}, true, kA), sample({kRelease}, false, kB)},
                    "81 02 2C 00 05 80 02 2C 00 05"},
        PointerCase{
            "ReleaseAndPressWithinOneSampleAreALiftAndANewTouch",
            {sample({}, true, kA), sample({kRelease, kPress}, true, kB), sample({}, true, kB)},
            "81 02 2C 00 05 80 02 2C 00 05 81 10 00 08 00 81 10 00 08 00"},
        PointerCase{"PressAndReleaseWithinOneSampleAreATap",
                    {sample({kPress, kRelease}, false, kA)},
                    "81 02 2C 00 05 80 02 2C 00 05"},
        PointerCase{"TwoTapsWithinOneSample",
                    {sample({kPress, kRelease, kPress, kRelease}, false, kB)},
                    "81 10 00 08 00 80 10 00 08 00 81 10 00 08 00 80 10 00 08 00"},
        PointerCase{"ReleaseSeenOnlyInTheStateStillLifts",
                    {sample({}, true, kA), sample({}, false, kB)},
                    "81 02 2C 00 05 80 02 2C 00 05"},
        PointerCase{
            "ReleaseOfAPressBeforeForwardingSendsNothing", {sample({kRelease}, false, kA)}, ""},
        PointerCase{"UnpluggedDeviceGetsNoReports",
                    {command("unplug 0"), sample({kPress}, true, kA),
                     sample({kRelease, kPress, kRelease}, false, kA)},
                    "0A 03 00 3F 00"},
        PointerCase{"PlugWhileHeldGoesOnWithTheTouch",
                    {command("unplug 0"), sample({kPress}, true, kA), command("plug 0"),
                     sample({}, true, kB), sample({kRelease}, false, kB)},
                    "0A 03 00 3F 00 0A 03 00 3F 01 81 10 00 08 00 80 10 00 08 00"}),
    [](const auto& info) { return info.param.name; });

// Everything a client writing `input` in one go gets back from a channel.
std::string channelAnswers(zpsim::app::Console& console, const std::string& input)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        return "socketpair failed";
    }
    // The longest input is some 200 kB, which may not fit the socket's buffer. Writing it from a
    // second thread lets service() read meanwhile; on one thread the write could block with nobody
    // reading.
    std::thread writer([&] {
        size_t done = 0;
        while (done < input.size()) {
            // write() may take just part of the data, so the loop goes on from `done`. The
            // shutdown after it marks the end of input, without which the service loop would wait
            // for more.
            const ssize_t n = ::write(ends[1], input.data() + done, input.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        ::shutdown(ends[1], SHUT_WR);
    });
    zpsim::app::LineChannel channel(ends[0], ends[0]);
    const zpsim::app::LineHandler handler = [&console](const std::string& line) {
        return console.execute(line);
    };
    while (channel.service(handler, POLLIN)) {
    }
    // The writer holds `ends` and `input` by reference, so it must finish first. Shutting down the
    // channel's write side then lets the read loop meet end of file after the last answer instead
    // of blocking. Until then the answers lie in the socket's buffer, which suits a few short
    // lines.
    writer.join();
    ::shutdown(ends[0], SHUT_WR);
    std::string answers;
    char chunk[256];
    for (ssize_t n; (n = ::read(ends[1], chunk, sizeof chunk)) > 0;) {
        answers.append(chunk, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return answers;
}

std::string padded(const std::string& command, size_t length)
{
    // `length` leaves out the newline and must not be below the command's size, or the unsigned
    // difference wraps. padded("unplug 0", 65536) is 8 characters, 65528 spaces and the newline.
    return command + std::string(length - command.size(), ' ') + "\n";
}

struct LineCase
{
    std::string name;
    std::string input;
    std::string answers;
};

class LineLimit : public ConsoleFixture, public ::testing::WithParamInterface<LineCase>
{
};

// A line past 64 KiB is refused once, and none of it runs, however the
// channel's reads cut it up: not even the tail that arrives after the
// refusal, which alone reads as a command.
TEST_P(LineLimit, LongerThan64KiBIsRefusedWhole)
{
    ASSERT_TRUE(sim.ok());
    const LineCase& row = GetParam();
    EXPECT_EQ(channelAnswers(console, row.input), row.answers);
    const bool ran = row.answers.find("ok unplugged 0") != std::string::npos;
    // Checking the ring too catches a command that ran despite its error answer: a `plug 0` from
    // the dropped tail would put 0A 03 00 3F 01 ahead of the unplug frame.
    EXPECT_EQ(toHex(client.receive(6, ran ? 200ms : 30ms)), ran ? "0A 03 00 3F 00" : "");
}

// The limit leaves out the newline: 65536 characters run, 65537 do not. The next two rows are 72
// and 4064 characters over it. In the last row `plug 0` belongs to the long line and is dropped
// with it, while `unplug 0` starts a new line and runs.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineLimit,
    ::testing::Values(
        LineCase{"Exactly64KiBRuns", padded("unplug 0", 65536), "ok unplugged 0\n"},
        LineCase{"OneByteMoreIsRefused", padded("unplug 0", 65537), "error: line too long\n"},
        LineCase{"WithinTheLastReadIsRefused", padded("unplug 0", 65608), "error: line too long\n"},
        LineCase{"EndingInALaterReadIsRefused", padded("unplug 0", 69600),
                 "error: line too long\n"},
        LineCase{"TailAfterTheRefusalIsDropped", std::string(200000, ' ') + "plug 0\nunplug 0\n",
                 "error: line too long\nok unplugged 0\n"}),
    [](const auto& info) { return info.param.name; });

} // namespace
