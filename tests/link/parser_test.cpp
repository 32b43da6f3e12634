// The frame parser and the callback registry, fed bytes directly (no rings):
// what each byte stream dispatches, to which registrations, in which order.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hook.h"
#include "link_support.h"
#include "nodelist.h"
#include "port.h"
#include "table.h"

namespace {

using linktest::hex;
using linktest::toHex;

// Every callback appends one line: "cmd <tag> <payload hex>" or "pt <status> <xy>".
struct Recorder
{
    std::vector<std::string> events;
};

// Context handed to the port with each callback. The tag tells registrations apart when several
// share one callback.
struct Registration
{
    Recorder* recorder;
    std::string tag;
};

int RecordCmd(void* context, unsigned long length, void* payload)
{
    auto* reg = static_cast<Registration*>(context);
    const auto* p = static_cast<const uint8_t*>(payload);
    reg->recorder->events.push_back("cmd " + reg->tag + " " +
                                    toHex(linktest::Bytes(p, p + length)));
    return 0;
}

int RecordPoint(void* context, unsigned long status, unsigned long xy)
{
    auto* reg = static_cast<Registration*>(context);
    char line[48];
    std::snprintf(line, sizeof line, "pt %02lX %08lX", status, xy);
    reg->recorder->events.push_back(line);
    return 0;
}

// Feeds a port that is never opened, so no ring or receive thread takes part. info_ is declared
// before port_ because the port is constructed from its address.
class Parser : public ::testing::Test
{
protected:
    Parser() : info_(linktest::Entry(0, 0)), port_(&info_, &info_) {}

    void SetUp() override
    {
        for (auto& [cls, code] : std::vector<std::pair<int, int>>{
                 {0x00, 0x3B}, {0x00, 0x31}, {0x43, 0x05}, {0x43, 0x85}}) {
            char tag[8];
            std::snprintf(tag, sizeof tag, "%02X%02X", cls, code);
            // Each registration has its own heap allocation, because the port is handed its
            // address and regs_ may move its elements as it grows.
            regs_.push_back(std::make_unique<Registration>(Registration{&recorder_, tag}));
            hooks_.push_back(port_.RegisterHookCmd(regs_.back().get(),
                                                   static_cast<unsigned char>(cls),
                                                   static_cast<unsigned char>(code), RecordCmd));
        }
        regs_.push_back(std::make_unique<Registration>(Registration{&recorder_, "pt"}));
        hooks_.push_back(port_.RegisterHookCmd(regs_.back().get(), RecordPoint));
    }

    void TearDown() override
    {
        // Unhooks while the registrations that serve as callback contexts still exist.
        for (CHook* hook : hooks_) {
            port_.UnRegisterHookCmd(hook);
        }
    }

    // Makes one parser call per string. Parser state carries over between calls, which the
    // split-read rows depend on.
    void feed(const std::string& text)
    {
        linktest::Bytes bytes = hex(text);
        port_.ParseInputAndDispatch(reinterpret_cast<char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
    }

    tagShareInfo info_;
    CPort port_;
    Recorder recorder_;
    std::vector<std::unique_ptr<Registration>> regs_;
    std::vector<CHook*> hooks_;
};

struct Stream
{
    std::string name;
    std::vector<std::string> reads; // one ParseInputAndDispatch call each
    std::vector<std::string> events;
};

// Lets GoogleTest print a row by its name instead of dumping the object's bytes.
void PrintTo(const Stream& row, std::ostream* os)
{
    *os << row.name;
}

class ParserStreams : public Parser, public ::testing::WithParamInterface<Stream>
{
};

TEST_P(ParserStreams, DispatchWhatTheStreamCarries)
{
    for (const std::string& read : GetParam().reads) {
        feed(read);
    }
    EXPECT_EQ(recorder_.events, GetParam().events);
}

// With class and code in front, these 123 bytes make a payload of exactly 125. The filler 11 is
// neither the header byte 0A nor a status byte, and rows cut off the trailing space to match
// toHex.
const std::string k123Bytes = [] {
    std::string s;
    for (int i = 0; i < 123; ++i) {
        s += "11 ";
    }
    return s;
}();

// A frame is 0A, a length, then that many bytes starting with class and code. At most 125 bytes
// are collected: for length 7E, the payload ends after 00 3B and the 123 fillers, so the following
// 81 is read from idle and opens a point report. In the stale-code row, the one-byte payload 43
// must not be joined with the 05 left from the previous frame, which would match a registration.
INSTANTIATE_TEST_SUITE_P(
    Frames, ParserStreams,
    ::testing::Values(
        Stream{"CommandFrame", {"0A 02 00 3B"}, {"cmd 003B 00 3B"}},
        Stream{"ZeroLengthByteIsSkipped", {"0A 00 02 00 3B"}, {"cmd 003B 00 3B"}},
        Stream{"HeaderAndStatusBytesAreCommandPayload",
               {"0A 04 00 3B 0A 85"},
               {"cmd 003B 00 3B 0A 85"}},
        Stream{"StrayBytesBetweenFramesAreDropped",
               {"01 7F 00 33 0A 02 00 3B 3B 00 0A 02 00 31"},
               {"cmd 003B 00 3B", "cmd 0031 00 31"}},
        Stream{"FrameSplitAcrossReads", {"0A 02", "00 3B"}, {"cmd 003B 00 3B"}},
        Stream{"FrameSplitAfterHeader", {"0A", "02 00", "3B"}, {"cmd 003B 00 3B"}},
        Stream{"LengthByte7DCollects125Bytes",
               {"0A 7D 00 3B " + k123Bytes + "0A 02 00 31"},
               {"cmd 003B 00 3B " + k123Bytes.substr(0, k123Bytes.size() - 1), "cmd 0031 00 31"}},
        Stream{"LengthByte7EIsCutTo125AndTheLastByteParsedFromIdle",
               {"0A 7E 00 3B " + k123Bytes + "81 00 01 00 02"},
               {"cmd 003B 00 3B " + k123Bytes.substr(0, k123Bytes.size() - 1), "pt 81 00010002"}},
        Stream{"LengthByteFFIsCutTo125",
               {"0A FF 00 3B " + k123Bytes + "33 0A 02 00 31"},
               {"cmd 003B 00 3B " + k123Bytes.substr(0, k123Bytes.size() - 1), "cmd 0031 00 31"}},
        Stream{"OneBytePayloadIsNotDispatchedOnAStaleCode",
               {"0A 02 43 05 0A 01 43 0A 02 00 3B"},
               {"cmd 4305 43 05", "cmd 003B 00 3B"}},
        Stream{"CodeIsMatchedAsAnUnsignedByte", {"0A 02 43 85 0A 02 43 06"}, {"cmd 4385 43 85"}},
        Stream{"UnregisteredClassIsDropped", {"0A 02 01 3B 0A 02 00 3C"}, {}}),
    [](const auto& info) { return info.param.name; });

// A report is a status byte with its high bit set, then two values of two 7-bit bytes each, high
// part first. For 81 10 00 08 00 the first is 10 << 7 = 0800 and the second 08 << 7 = 0400, giving
// 08000400. A new status byte drops the partial report: after 90, the bytes 08 00 07 01 give 0400
// and 0381.
INSTANTIATE_TEST_SUITE_P(
    Points, ParserStreams,
    ::testing::Values(
        Stream{"PointReport", {"81 10 00 08 00"}, {"pt 81 08000400"}},
        Stream{"HeaderByteInsideAReportIsData", {"81 10 0A 08 00"}, {"pt 81 080A0400"}},
        Stream{"StatusByteRestartsTheReport", {"81 10 90 08 00 07", "01"}, {"pt 90 04000381"}},
        Stream{"ReportSplitAcrossReads", {"80 7F", "7F 7F 7F"}, {"pt 80 3FFF3FFF"}},
        Stream{"ReportThenFrame",
               {"81 00 01 00 02 0A 02 00 3B"},
               {"pt 81 00010002", "cmd 003B 00 3B"}},
        Stream{"ReportInsideAFrameIsPayload",
               {"0A 07 00 31 81 10 00 08 00"},
               {"cmd 0031 00 31 81 10 00 08 00"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Parser, RunsEveryMatchingRegistrationInRegistrationOrder)
{
    Registration first{&recorder_, "first"};
    Registration second{&recorder_, "second"};
    // SetUp already registered 00 3B, so the fixture's own callback runs ahead of these two. Both
    // contexts are locals and must be unhooked before the test returns.
    CHook* a = port_.RegisterHookCmd(&first, 0x00, 0x3B, RecordCmd);
    CHook* b = port_.RegisterHookCmd(&second, 0x00, 0x3B, RecordCmd);
    feed("0A 02 00 3B");
    EXPECT_EQ(recorder_.events,
              (std::vector<std::string>{"cmd 003B 00 3B", "cmd first 00 3B", "cmd second 00 3B"}));
    port_.UnRegisterHookCmd(a);
    recorder_.events.clear();
    feed("0A 02 00 3B");
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"cmd 003B 00 3B", "cmd second 00 3B"}));
    port_.UnRegisterHookCmd(b);
}

TEST_F(Parser, UnregisteringAnUnknownHandleChangesNothing)
{
    // Carries the same class, code and callback as a live registration but was never handed out by
    // the port, so a removal that compared those values would wrongly drop the fixture's hook.
    CHook stranger(nullptr, 0x00, 0x3B, RecordCmd);
    port_.UnRegisterHookCmd(&stranger);
    port_.UnRegisterHookCmd(nullptr);
    feed("0A 02 00 3B 81 00 00 00 00");
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"cmd 003B 00 3B", "pt 81 00000000"}));
}

TEST(PortConstruction, KeepsThePortNameTerminatedWhateverTheEntryHeld)
{
    tagShareInfo info = linktest::Entry(0, 0);
    // Leaves no terminator anywhere in the name. The port has to cut it to 63 characters and end
    // it itself.
    std::memset(info.name, 'u', sizeof info.name);
    CPort port(&info, &info);
    EXPECT_EQ(std::string(port.portName), std::string(63, 'u'));
}

TEST(CallbackList, KeepsNodesInOrderAndRemovesTheFirstMatch)
{
    // The head is a sentinel without data, so even an emptied list keeps this node and
    // FindHeadList can walk back to it.
    tagListNode head{nullptr, nullptr, nullptr};
    int a = 0, b = 0;
    ASSERT_EQ(AddList(&head, &a), 1);
    ASSERT_EQ(AddList(&head, &b), 1);
    ASSERT_EQ(AddList(&head, &a), 1);
    tagListNode* tail = FindTailList(&head);
    EXPECT_EQ(tail->data, &a);
    EXPECT_EQ(FindHeadList(tail), &head);
    EXPECT_EQ(FindHeadList(nullptr), nullptr);
    EXPECT_EQ(FindTailList(nullptr), nullptr);

    // The list is a, b, a here. Removing a takes the earlier node and leaves b, a with the back
    // link of b repaired to the head. Once no match remains, RemoveList returns 0.
    EXPECT_EQ(RemoveList(&head, &a), 1);
    ASSERT_NE(head.next, nullptr);
    EXPECT_EQ(head.next->data, &b);
    EXPECT_EQ(head.next->prev, &head);
    EXPECT_EQ(head.next->next->data, &a);
    EXPECT_EQ(RemoveList(&head, &b), 1);
    EXPECT_EQ(RemoveList(&head, &a), 1);
    EXPECT_EQ(RemoveList(&head, &a), 0);
    EXPECT_EQ(head.next, nullptr);
}

} // namespace
