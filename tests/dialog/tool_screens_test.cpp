// The Tool page's runs of a real screen on a private X server, against the
// module simulator: a thread of the test touches the targets (or presses
// Escape) while the run holds the GUI thread, and the page's message and
// re-read follow what the run achieved.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include "beep.h"
#include "clock.h"
#include "device.h"
#include "dialog_support.h"
#include "frame.h"
#include "screen_probe.h"
#include "tool.h"

// From Xlib, whose header this file keeps out: its macros clash with Qt's.
extern "C" int XInitThreads(void);

int qInitResources_Zentapad();

using namespace dialogtest;
using namespace std::chrono_literals;

namespace {

// A second is 100 ms: a word the module never answers costs 1.35 s, and the
// idle time-out (3 s) is still far beyond the touches.
constexpr double kTimeScale = 0.1;

const QString kNotSaved =
    QStringLiteral("\nThe calibration was applied but could not be saved to the controller.");
const QString kNoModule =
    QStringLiteral("\nFailed to communicate with X module.\nPlease contact your supplier.");
const QString kCollapsed = QStringLiteral(
    "\nThe touched points were too close together.\nThe calibration was not applied.");

int formatsSent(const zpsim::Simulator& sim, uint64_t format)
{
    int count = 0;
    for (const auto& frame : sim.frames(0)) {
        if (frame.cls() != 0x00 || frame.code() != 0x3D || frame.bytes.size() < 12)
            continue;
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | frame.bytes[4 + static_cast<size_t>(i)];
        count += value == format ? 1 : 0;
    }
    return count;
}

// Acts on a thread of its own once the screen takes touches (its report
// format went out the second time, and its lines show), while the GUI thread
// is inside the run.
class ScreenDriver
{
public:
    ScreenDriver(zpsim::Simulator& sim, uint64_t format, std::function<void()> act)
        : thread_([&sim, format, act = std::move(act), this] {
              const auto deadline = std::chrono::steady_clock::now() + 20s;
              while (formatsSent(sim, format) < 2) {
                  if (std::chrono::steady_clock::now() > deadline)
                      return;
                  std::this_thread::sleep_for(5ms);
              }
              if (!WaitForScreenDrawn(20'000))
                  return;
              act();
              acted = true;
          })
    {
    }
    ~ScreenDriver() { thread_.join(); }
    std::atomic<bool> acted{false};

private:
    std::thread thread_;
};

// One touch of a target: 100 pen-down reports (25 dropped, 50 averaged),
// then the lift.
void touch(zpsim::Simulator& sim, int x, int y)
{
    sim.touch(0, x, y, 100);
    sim.lift(0);
}

void touchFourTargets(zpsim::Simulator& sim)
{
    const int xs[] = {120, 1930, 1925, 118};
    const int ys[] = {130, 125, 1920, 1915};
    for (int n = 0; n < 4; ++n)
        touch(sim, xs[n], ys[n]);
}

// The 3 x 3 targets row by row from the bottom, each a little off its ideal
// place, so that the grid has corrections.
void touchNineTargets(zpsim::Simulator& sim)
{
    const int ideal[] = {102, 1024, 1945};
    for (int k = 0; k < 9; ++k)
        touch(sim, ideal[k % 3] + 8 + k, ideal[k / 3] - 6 + k);
}

// Every target touched at one spot: the corners coincide and give no mapping.
void touchOneSpot(zpsim::Simulator& sim, int targets)
{
    for (int n = 0; n < targets; ++n)
        touch(sim, 1000, 1000);
}

void pressEscape()
{
    std::system("xdotool key Escape");
}

QByteArray bytesOf(const tagLinzInfo& linz)
{
    return QByteArray(reinterpret_cast<const char*>(&linz), sizeof linz);
}

QByteArray bytesOf(const zpsim::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

class ToolScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void runEndsWithItsMessage_data();
    void runEndsWithItsMessage();

private:
    std::string console_;
};

void ToolScreensTest::initTestCase()
{
    qInitResources_Zentapad();
    // The screens' beep goes to a plain file: no tone, never the speaker.
    char name[] = "/tmp/zptool-console-XXXXXX";
    const int fd = mkstemp(name);
    QVERIFY(fd >= 0);
    close(fd);
    console_ = name;
    zentapad::SetConsoleDevice(console_.c_str());
}

void ToolScreensTest::cleanupTestCase()
{
    zentapad::SetConsoleDevice("/dev/console");
    std::filesystem::remove(console_);
}

void ToolScreensTest::cleanup()
{
    zentapad::SetTimeScale(1.0);
}

void ToolScreensTest::runEndsWithItsMessage_data()
{
    QTest::addColumn<bool>("linearize");   // the 9-point linearization, else the 4-point
    QTest::addColumn<QString>("action");   // "touch", "one spot" or "escape"
    QTest::addColumn<int>("silentWord");   // an EEPROM word the module never answers; -1 none
    QTest::addColumn<int>("silentRecord"); // a record request it never answers; -1 none
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("text");

    QTest::newRow("4-point, stored")
        << false << "touch" << -1 << -1 << QMessageBox::Information << "\n4Pts Calibration is ok.";
    QTest::newRow("4-point, abandoned") << false << "escape" << -1 << -1 << QMessageBox::Information
                                        << "\n4Pts Calibration is termated.";
    QTest::newRow("4-point, the EEPROM does not answer")
        << false << "touch" << 50 << -1 << QMessageBox::Warning << kNotSaved;
    QTest::newRow("4-point, the module does not take the record")
        << false << "touch" << -1 << 0x31 << QMessageBox::Warning << kNoModule;
    QTest::newRow("4-point, every target at one spot")
        << false << "one spot" << -1 << -1 << QMessageBox::Warning << kCollapsed;
    QTest::newRow("9-point, stored")
        << true << "touch" << -1 << -1 << QMessageBox::Information << "\nLinearization is ok.";
    QTest::newRow("9-point, abandoned") << true << "escape" << -1 << -1 << QMessageBox::Information
                                        << "\nLinearization is termated.";
    QTest::newRow("9-point, the EEPROM does not answer")
        << true << "touch" << 12 << -1 << QMessageBox::Warning << kNotSaved;
    QTest::newRow("9-point, the module does not take the record")
        << true << "touch" << -1 << 0x33 << QMessageBox::Warning << kNoModule;
    QTest::newRow("9-point, every target at one spot")
        << true << "one spot" << -1 << -1 << QMessageBox::Warning << kCollapsed;
}

void ToolScreensTest::runEndsWithItsMessage()
{
    QFETCH(bool, linearize);
    QFETCH(QString, action);
    QFETCH(int, silentWord);
    QFETCH(int, silentRecord);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, text);

    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    auto* page = qobject_cast<CToolTab*>(dialog->pages[1]);
    QVERIFY(page);
    CZPObject* device = dialog->devices[0];
    // A cache that differs from the module's record: a re-read shows.
    device->linzInfo.grid[7].dx = 99;
    zentapad::SetTimeScale(kTimeScale);
    if (silentWord >= 0)
        sim.failEepromWord(0, silentWord);
    if (silentRecord >= 0)
        sim.addFault(0, {zpsim::Fault::Silent, 0x00, silentRecord});
    sim.clearFrames(0);
    const std::vector<uint16_t> eepromBefore = sim.eeprom(0);
    const zpsim::Bytes calBefore = sim.record(0, zpsim::kCal);
    const zpsim::Bytes linzBefore = sim.record(0, zpsim::kLinz);

    const uint64_t format = linearize ? REPORT_FORMAT_LINZ : REPORT_FORMAT_CAL4P;
    std::function<void()> act = pressEscape;
    if (action == QLatin1String("touch"))
        act = [&sim, linearize] { linearize ? touchNineTargets(sim) : touchFourTargets(sim); };
    if (action == QLatin1String("one spot"))
        act = [&sim, linearize] { touchOneSpot(sim, linearize ? 9 : 4); };
    const QString title =
        linearize ? QStringLiteral("Linearization") : QStringLiteral("4Pts Calibration");
    {
        MessageCatcher boxes(QStringLiteral("9 Points"));
        ScreenDriver driver(sim, format, act);
        if (linearize)
            page->doLinz();
        else
            page->do4pcal();
        QTRY_VERIFY(driver.acted);
        const QStringList titles = linearize ? QStringList{title, title} : QStringList{title};
        QCOMPARE(boxes.titles, titles);
        QCOMPARE(boxes.texts.last(), text);
        QCOMPARE(boxes.icons.last(), icon);
    }
    QVERIFY(page->calScreen == nullptr);
    QCOMPARE(sim.branch(0), uint64_t{BRANCH_DISABLE});

    const QString requests = requestsOf(sim, 0);
    const bool touched = action == QLatin1String("touch");
    // The controller keeps only what the module took.
    const bool stored = touched && silentWord < 0 && silentRecord < 0;
    // The screens send the sync request after every write-back, stored or not.
    QCOMPARE(sim.syncCount(0), touched ? 1 : 0);
    if (action == QLatin1String("one spot")) {
        // Not applied: the module keeps its records.
        QCOMPARE(bytesOf(sim.record(0, zpsim::kCal)), bytesOf(calBefore));
        QCOMPARE(bytesOf(sim.record(0, zpsim::kLinz)), bytesOf(linzBefore));
    }
    if (linearize) {
        // Whatever the run gave, the record is read back for the curve.
        QVERIFY2(requests.endsWith(QStringLiteral("3D 34")), qPrintable(requests));
        QCOMPARE(bytesOf(device->linzInfo), bytesOf(sim.record(0, zpsim::kLinz)));
        bool grid = false;
        for (const tagLinzCell& cell : device->linzInfo.grid)
            grid = grid || cell.dx != 0 || cell.dy != 0;
        // A linearization record the module did not take is not there to read.
        QCOMPARE(grid, touched && silentRecord != 0x33);
    } else {
        QVERIFY2(requests.endsWith(QStringLiteral("3D")), qPrintable(requests));
        QCOMPARE(device->linzInfo.grid[7].dx, int16_t{99});
    }
    // Stored: the result is in the EEPROM under a valid checksum; otherwise
    // nothing was written.
    const std::vector<uint16_t> after = sim.eeprom(0);
    QCOMPARE(after != eepromBefore, stored);
    QCOMPARE(after[63], zpsim::eepromChecksum(std::span<const uint16_t, 64>(after.data(), 64)));
}

int main(int argc, char** argv)
{
    // The screens share their own display connection between threads; Xlib
    // must know before Qt opens its own.
    XInitThreads();
    QApplication app(argc, argv);
    ToolScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tool_screens_test.moc"
