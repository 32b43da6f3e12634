// The device object against the module simulator over real shared memory:
// defaults, reads with their fall-back, writes byte for byte, reconnection
// and the order of its teardown on the wire.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "clock.h"
#include "device.h"
#include "port.h"
#include "simulator.h"
#include "table.h"

namespace {

using zpsim::Bytes;
using zpsim::hex;

// Replies come from another thread; the link's waits are scaled down so that
// a silent module costs 3 x 150 x 0.3 ms per request instead of 13.5 s.
constexpr double kTimeScale = 0.01;
constexpr auto kFrameWait = std::chrono::milliseconds(2000);

// n zero bytes as hex text, to keep the literal records readable.
std::string z(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += " 00";
    return s;
}

template <typename Record> Bytes bytesOf(const Record& record)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(p, p + sizeof record);
}

template <typename Record> void fill(Record& record, const Bytes& bytes)
{
    ASSERT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), sizeof record);
}

// One cached record: where it lives in the object, how the module keys it,
// its defaults, a module value with non-zero padding, and its frames.
struct RecordCase
{
    const char* label;
    uint8_t replyCode;
    int getCode;
    std::string getFrame;
    std::string defaults;
    std::string moduleValue;
    std::string setPrefix; // empty: the object has no set operation for it
    int dirtyBit;          // 0: the record has none
    int (CZPObject::*get)();
    int (CZPObject::*set)();
    Bytes (*cached)(const CZPObject&);
    void (*store)(CZPObject&, const Bytes&);
};

template <auto Member> Bytes cachedOf(const CZPObject& o)
{
    return bytesOf(o.*Member);
}

template <auto Member> void storeInto(CZPObject& o, const Bytes& b)
{
    fill(o.*Member, b);
}

const std::vector<RecordCase>& records()
{
    static const std::vector<RecordCase> table = {
        {"beep", 0x3E, 0x48, "0A 02 00 48", z(16) + " C8" + z(7) + " E8 03" + z(6),
         "03" + z(7) + " 02" + z(7) + " 32" + z(7) + " D0 07" + z(6), "0A 22 00 47", DIRTY_BEEP,
         &CZPObject::getBeepInfo, &CZPObject::setBeepInfo, cachedOf<&CZPObject::beepInfo>,
         storeInto<&CZPObject::beepInfo>},
        {"mouse", 0x3C, 0x45, "0A 02 00 45", z(8), "03" + z(7), "0A 0A 00 44", DIRTY_MOUSE_MODE,
         &CZPObject::getMouseMode, &CZPObject::setMouseMode, cachedOf<&CZPObject::mouseMode>,
         storeInto<&CZPObject::mouseMode>},
        {"hold", 0x35, 0x3B, "0A 02 00 3B", "01 00 00 00 03 00 00 00", "01 00 AB CD 05 00 00 00",
         "0A 0A 00 39", DIRTY_HOLD, &CZPObject::getHoldInfo, &CZPObject::setHoldInfo,
         cachedOf<&CZPObject::holdInfo>, storeInto<&CZPObject::holdInfo>},
        {"click", 0x34, 0x38, "0A 02 00 38", "01 00 00 00 14 00 00 00 DC 05 00 00",
         "00 00 EE FF 1E 00 00 00 D0 07 00 00", "0A 0E 00 37", DIRTY_RIGHT_CLICK,
         &CZPObject::getClickInfo, &CZPObject::setClickInfo, cachedOf<&CZPObject::clickInfo>,
         storeInto<&CZPObject::clickInfo>},
        {"linz", 0x32, 0x34, "0A 02 00 34",
         "66 00 66 00 99 07 66 00 99 07 99 07 66 00 99 07" + z(100),
         "64 00 68 00 97 07 65 00 98 07 96 07 67 00 95 07 05 FB" + z(96) + " 81 7F", "", 0,
         &CZPObject::getLinzInfo, nullptr, cachedOf<&CZPObject::linzInfo>,
         storeInto<&CZPObject::linzInfo>},
        {"rect", 0x37, 0x3F, "0A 02 00 3F", z(32),
         "09" + z(7) + " 01 02 03 04 05 06 07 08 64 00 00 00 D0 07 00 00 0A 00 00 00 6C 07 00 00",
         "0A 22 00 40", DIRTY_RECT, &CZPObject::getRectInfo, &CZPObject::setRectInfo,
         cachedOf<&CZPObject::rectInfo>, storeInto<&CZPObject::rectInfo>},
        {"edge", 0x33, 0x36, "0A 02 00 36",
         "64" + z(7) + " 64" + z(7) + " 64" + z(7) + " 64" + z(7) + z(8),
         "01" + z(7) + " 02" + z(7) + " 03" + z(7) + " 04" + z(7) + " 01 00 11 22 33 44 55 66",
         "0A 2A 00 35", DIRTY_EDGE, &CZPObject::getEdgeInfo, &CZPObject::setEdgeInfo,
         cachedOf<&CZPObject::edgeInfo>, storeInto<&CZPObject::edgeInfo>},
    };
    return table;
}

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string recordName(const testing::TestParamInfo<RecordCase>& info)
{
    return info.param.label;
}

const std::string kBranchDisable = "0A 0A 00 3D" + z(8);

zpsim::Profile oneDevice(const std::string& path = "/dev/ttyS0")
{
    zpsim::Profile profile;
    zpsim::DeviceProfile device;
    device.path = path;
    profile.devices.push_back(device);
    return profile;
}

zpsim::Fault silentFor(int code)
{
    zpsim::Fault fault;
    fault.kind = zpsim::Fault::Silent;
    fault.requestClass = 0x00;
    fault.requestCode = code;
    return fault;
}

class DeviceFixture : public testing::Test
{
protected:
    void SetUp() override { zentapad::SetTimeScale(kTimeScale); }

    void TearDown() override
    {
        if (sim)
            sim->clearFaults(0); // so that the teardown's own request is answered
        device.reset();
        sim.reset();
        zentapad::SetTimeScale(1.0);
    }

    // Publishes the profile and builds the device object for slot 0 from the
    // entries the table holds. The entries are made from the simulator's ring
    // keys: a process attaches the device table only once, so a later test
    // would still see the first test's table.
    void open(zpsim::Profile profile = oneDevice())
    {
        const std::string path = profile.devices.at(0).path;
        sim = std::make_unique<zpsim::Simulator>(std::move(profile));
        ASSERT_TRUE(sim->ok()) << sim->error();
        tx = entry(sim->ringKey(0, zpsim::Ring::ToModule), path);
        rx = entry(sim->ringKey(0, zpsim::Ring::FromModule), path);
        device = std::make_unique<CZPObject>(&tx, &rx);
    }

    static tagShareInfo entry(int32_t key, const std::string& path)
    {
        tagShareInfo info{};
        info.key = key;
        info.size = 4096;
        std::memcpy(info.name, path.data(), std::min(path.size(), sizeof info.name));
        return info;
    }

    // Every frame the module has received, as hex; waits for at least `n`.
    std::vector<std::string> framesSeen(size_t n = 0)
    {
        if (n > 0)
            sim->waitForFrames(0, n, kFrameWait);
        std::vector<std::string> out;
        for (const auto& frame : sim->frames(0))
            out.push_back(zpsim::toHex(frame.bytes));
        return out;
    }

    // Frame hex with consecutive repeats (the request's retries) folded.
    std::vector<std::string> requestsSeen()
    {
        auto frames = framesSeen();
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        return frames;
    }

    tagShareInfo tx{};
    tagShareInfo rx{};
    std::unique_ptr<zpsim::Simulator> sim;
    std::unique_ptr<CZPObject> device;
};

std::string norm(const std::string& text)
{
    return zpsim::toHex(hex(text));
}

// The earlier release's object has no panel-type text; the current one has.
template <typename T>
concept HasTypeText = requires(T object)
{
    object.typeText;
};
#ifdef ZENTAPAD_EARLIER_RELEASE
static_assert(!HasTypeText<CZPObject>);
#else
static_assert(HasTypeText<CZPObject>);
#endif

// ---------------------------------------------------------------------------

TEST_F(DeviceFixture, ConstructionStartsFromDefaultsAndSendsNothing)
{
    open();
    EXPECT_STREQ(device->name, "/dev/ttyS0");
    for (const auto& r : records())
        EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.defaults)) << r.label;
    EXPECT_EQ(device->dirtyFlags, 0);
    EXPECT_EQ(device->listItem, nullptr);
    EXPECT_EQ(device->pnpHook, nullptr);
    EXPECT_EQ(device->pnpState.load(), 0);
    EXPECT_EQ(device->deviceState, 0);
#ifndef ZENTAPAD_EARLIER_RELEASE
    EXPECT_STREQ(device->typeText, "");
#endif
    EXPECT_EQ(device->port->threadRunning.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(framesSeen().empty());
}

// Padding and reserved bytes travel with every set, so they must be zero
// from the start, not whatever the object's memory held before.
TEST_F(DeviceFixture, DefaultsHaveZeroPaddingWhateverTheMemoryHeld)
{
    sim = std::make_unique<zpsim::Simulator>(oneDevice());
    ASSERT_TRUE(sim->ok()) << sim->error();
    tx = entry(sim->ringKey(0, zpsim::Ring::ToModule), "/dev/ttyS0");
    rx = entry(sim->ringKey(0, zpsim::Ring::FromModule), "/dev/ttyS0");
    alignas(CZPObject) unsigned char storage[sizeof(CZPObject)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* dirty = new (storage) CZPObject(&tx, &rx);
    for (const auto& r : records())
        EXPECT_EQ(zpsim::toHex(r.cached(*dirty)), norm(r.defaults)) << r.label;
    dirty->~CZPObject();
}

TEST_F(DeviceFixture, SetParametersToDefaultClearsWhatTheModuleSent)
{
    open();
    for (const auto& r : records())
        sim->setRecord(0, r.replyCode, hex(r.moduleValue));
    device->getDeviceParameters();
    device->setParametersToDefault();
    for (const auto& r : records())
        EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.defaults)) << r.label;
}

// ---------------------------------------------------------------------------

class RecordTest : public DeviceFixture, public testing::WithParamInterface<RecordCase>
{
};

TEST_P(RecordTest, GetTakesTheModuleBytesAndSetSendsThemBackUnchanged)
{
    const RecordCase& r = GetParam();
    open();
    sim->setRecord(0, r.replyCode, hex(r.moduleValue));
    ASSERT_EQ((device.get()->*r.get)(), 1);
    EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.moduleValue));
    if (r.set == nullptr)
        return;

    sim->setRecord(0, r.replyCode, zpsim::defaultRecord(r.replyCode));
    sim->clearFrames(0);
    device->dirtyFlags = DIRTY_BEEP | DIRTY_EDGE;
    ASSERT_EQ((device.get()->*r.set)(), 1);
    EXPECT_EQ(device->dirtyFlags, DIRTY_BEEP | DIRTY_EDGE);
    EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.moduleValue));
    const auto frames = requestsSeen();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], norm(r.setPrefix + " " + r.moduleValue));
    EXPECT_EQ(zpsim::toHex(sim->record(0, r.replyCode)), norm(r.moduleValue));
}

TEST_P(RecordTest, FailedGetPutsTheRecordBackToDefaults)
{
    const RecordCase& r = GetParam();
    open();
    sim->setRecord(0, r.replyCode, hex(r.moduleValue));
    ASSERT_EQ((device.get()->*r.get)(), 1);

    sim->addFault(0, silentFor(r.getCode));
    sim->clearFrames(0);
    EXPECT_EQ((device.get()->*r.get)(), 0);
    EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.defaults));
    const std::vector<std::string> expected(3, norm(r.getFrame));
    EXPECT_EQ(framesSeen(3), expected);
}

TEST_P(RecordTest, WithoutReceiveThreadGetAndSetFailAndWriteNothing)
{
    const RecordCase& r = GetParam();
    open();
    ASSERT_EQ(device->port->StopReadThread(), 1);
    sim->clearFrames(0);
    device->dirtyFlags = DIRTY_HOLD | DIRTY_RECT;

    if (r.set != nullptr) {
        r.store(*device, hex(r.moduleValue));
        EXPECT_EQ((device.get()->*r.set)(), 0);
        EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.moduleValue));
    }
    r.store(*device, hex(r.moduleValue));
    EXPECT_EQ((device.get()->*r.get)(), 0);
    EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.defaults));

    EXPECT_EQ(device->dirtyFlags, DIRTY_HOLD | DIRTY_RECT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(framesSeen().empty());
}

INSTANTIATE_TEST_SUITE_P(Records, RecordTest, testing::ValuesIn(records()), recordName);

// ---------------------------------------------------------------------------

struct ParametersCase
{
    const char* label;
    std::vector<std::string> answered; // records the module replies to
    int result;
};

void PrintTo(const ParametersCase& c, std::ostream* os)
{
    *os << c.label;
}

class ParametersTest : public DeviceFixture, public testing::WithParamInterface<ParametersCase>
{
};

TEST_P(ParametersTest, ReadsAllSevenInOrderAndKeepsDefaultsForTheSilentOnes)
{
    const ParametersCase& c = GetParam();
    auto answers = [&](const RecordCase& r) {
        return std::find(c.answered.begin(), c.answered.end(), r.label) != c.answered.end();
    };
    open();
    for (const auto& r : records()) {
        sim->setRecord(0, r.replyCode, hex(r.moduleValue));
        if (!answers(r))
            sim->addFault(0, silentFor(r.getCode));
        r.store(*device, Bytes(r.cached(*device).size(), 0x5A)); // stale cache
    }

    EXPECT_EQ(device->getDeviceParameters(), c.result);

    std::vector<std::string> order;
    for (const auto& r : records()) {
        order.push_back(norm(r.getFrame));
        EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(answers(r) ? r.moduleValue : r.defaults))
            << r.label;
    }
    EXPECT_EQ(requestsSeen(), order);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ParametersTest,
    testing::Values(
        ParametersCase{"Silent", {}, 0}, ParametersCase{"OnlyEdge", {"edge"}, 1},
        ParametersCase{"AllButEdge", {"beep", "mouse", "hold", "click", "linz", "rect"}, 0},
        ParametersCase{"All", {"beep", "mouse", "hold", "click", "linz", "rect", "edge"}, 1}),
    [](const testing::TestParamInfo<ParametersCase>& info) { return info.param.label; });

// ---------------------------------------------------------------------------

struct NameCase
{
    const char* label;
    std::string slotPath; // the path the table gives at construction
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

class ConstructionNameTest : public DeviceFixture, public testing::WithParamInterface<NameCase>
{
};

// The dialog hands over paths of at most 35 characters; a longer one must
// still not run past the name.
TEST_P(ConstructionNameTest, NameKeepsAtMost35Characters)
{
    const NameCase& c = GetParam();
    open(oneDevice(c.slotPath));
    EXPECT_EQ(std::string(device->name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ConstructionNameTest,
    testing::Values(NameCase{"Short", "/dev/ttyUSB0", "/dev/ttyUSB0"},
                    NameCase{"Exactly35", "/dev/input/by-id/usb-touch-0-event0",
                             "/dev/input/by-id/usb-touch-0-event0"},
                    NameCase{"Fifty", "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-ev",
                             "/dev/input/by-path/pci-0000:00:14.0"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// A slot entry is copied from memory the module writes; its path may lack
// the NUL. No rings here: the object only has to keep its name in bounds.
TEST_F(DeviceFixture, UnterminatedSlotPathIsCutTo35Characters)
{
    tagShareInfo bad{};
    std::memset(bad.name, 'a', sizeof bad.name);
    tagShareInfo none{};
    CZPObject other(&bad, &none);
    EXPECT_EQ(std::string(other.name), std::string(35, 'a'));
}

// ---------------------------------------------------------------------------

struct ReconnectCase
{
    const char* label;
    bool emptyName;
    std::string portPath; // what the table says when the device comes back
    std::string expected;
};

void PrintTo(const ReconnectCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReconnectTest : public DeviceFixture, public testing::WithParamInterface<ReconnectCase>
{
};

TEST_P(ReconnectTest, FillsAnEmptyNameFromThePortAndRereadsEveryRecord)
{
    const ReconnectCase& c = GetParam();
    open();
    // What the General page's refresh leaves in the port when the device is back.
    std::memset(device->port->portName, 0, sizeof device->port->portName);
    std::memcpy(device->port->portName, c.portPath.data(), c.portPath.size());
    for (const auto& r : records())
        sim->setRecord(0, r.replyCode, hex(r.moduleValue));
    if (c.emptyName)
        device->name[0] = '\0';

    EXPECT_EQ(device->reconnectDevice(), 1);

    EXPECT_EQ(std::string(device->name), c.expected);
    for (const auto& r : records())
        EXPECT_EQ(zpsim::toHex(r.cached(*device)), norm(r.moduleValue)) << r.label;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReconnectTest,
    testing::Values(ReconnectCase{"EmptyNameLongPort", true,
                                  "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-ev",
                                  "/dev/input/by-path/pci-0000:00:14.0"},
                    ReconnectCase{"EmptyNameShortPort", true, "/dev/ttyS4", "/dev/ttyS4"},
                    ReconnectCase{"NameKept", false, "/dev/ttyS4", "/dev/ttyS0"}),
    [](const testing::TestParamInfo<ReconnectCase>& info) { return info.param.label; });

TEST_F(DeviceFixture, ReconnectWithoutPortFailsAndReadsNothing)
{
    open();
    CPort* port = device->port;
    device->port = nullptr;
    EXPECT_EQ(device->reconnectDevice(), 0);
    device->port = port;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(framesSeen().empty());
}

// A device that comes back while one of its records carries the user's
// unapplied edit: that record keeps the edit and is not asked for, so the
// next Apply still writes it; every other record is read again.
TEST_P(RecordTest, ReconnectKeepsADirtyRecordAndRereadsTheOthers)
{
    const RecordCase& r = GetParam();
    if (r.dirtyBit == 0)
        GTEST_SKIP() << "no dirty bit";
    open();
    for (const auto& other : records())
        sim->setRecord(0, other.replyCode, hex(other.moduleValue));
    const Bytes edit(r.cached(*device).size(), 0x5A);
    r.store(*device, edit);
    device->dirtyFlags = r.dirtyBit;

    int unread = -1;
    EXPECT_EQ(device->reconnectDevice(&unread), 1);
    EXPECT_EQ(unread, 0); // the record not asked for is not counted

    std::vector<std::string> asked;
    for (const auto& other : records()) {
        const bool kept = other.replyCode == r.replyCode;
        EXPECT_EQ(zpsim::toHex(other.cached(*device)),
                  kept ? zpsim::toHex(edit) : norm(other.moduleValue))
            << other.label;
        if (!kept)
            asked.push_back(norm(other.getFrame));
    }
    EXPECT_EQ(requestsSeen(), asked);
    EXPECT_EQ(device->dirtyFlags, r.dirtyBit);
}

// At a replug the object already holds what the module last said; a read
// that gets no answer then must not swap that for the defaults, which the
// next Apply of a neighbouring field would write over the module's values.
TEST_P(RecordTest, ReconnectWhoseReadFailsKeepsWhatTheObjectHeld)
{
    const RecordCase& r = GetParam();
    open();
    for (const auto& other : records())
        sim->setRecord(0, other.replyCode, hex(other.moduleValue));
    device->getDeviceParameters();
    // What the module holds by the time the device is back.
    auto later = [this](const RecordCase& other) {
        return Bytes(other.cached(*device).size(), 0x11);
    };
    for (const auto& other : records())
        sim->setRecord(0, other.replyCode, later(other));
    sim->addFault(0, silentFor(r.getCode));

    int unread = -1;
    EXPECT_EQ(device->reconnectDevice(&unread), 1);
    EXPECT_EQ(unread, 1);

    for (const auto& other : records()) {
        const bool failed = other.replyCode == r.replyCode;
        EXPECT_EQ(zpsim::toHex(other.cached(*device)),
                  failed ? norm(other.moduleValue) : zpsim::toHex(later(other)))
            << other.label;
    }
    EXPECT_EQ(device->dirtyFlags, 0);
}

// ---------------------------------------------------------------------------

int countNotification(void* context, unsigned long, void*)
{
    static_cast<std::atomic<int>*>(context)->fetch_add(1);
    return 0;
}

class DestructionTest : public DeviceFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(DestructionTest, SendsOnlyTheReportFormatReset)
{
    const bool withHook = GetParam();
    open();
    std::atomic<int> notified{0};
    if (withHook) {
        device->pnpHook = device->port->RegNotification(&notified, countNotification);
        ASSERT_NE(device->pnpHook, nullptr);
        sim->sendNotification(0, true);
        for (int i = 0; i < 200 && notified.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(notified.load(), 1);
    }
    sim->clearFrames(0);

    device.reset();

    const auto frames = framesSeen(1);
    ASSERT_FALSE(frames.empty());
    for (const auto& frame : frames)
        EXPECT_EQ(frame, norm(kBranchDisable));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(framesSeen().size(), frames.size());
}

INSTANTIATE_TEST_SUITE_P(Hooks, DestructionTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithPnpHook")
                                               : std::string("WithoutPnpHook");
                         });

TEST_F(DeviceFixture, DestructionAfterTheThreadStoppedSendsNothing)
{
    open();
    ASSERT_EQ(device->port->StopReadThread(), 1);
    EXPECT_EQ(requestsSeen(), std::vector<std::string>{norm(kBranchDisable)});
    sim->clearFrames(0);

    device.reset();

    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(framesSeen().empty());
}

} // namespace
