// The Tool page inside the real main dialog, against the module simulator:
// the product-code rule, "Clear Parameter" request by request with its
// progress bar, the choice of a linearization, and the curve drawn into an
// image. No screen can open here (no display): the runs that start one end
// at once as abandoned.

#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QChildEvent>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "clock.h"
#include "device.h"
#include "dialog_support.h"
#include "general.h"
#include "hid.h"
#include "tool.h"

int qInitResources_Zentapad();

using namespace dialogtest;

namespace {

// A failed request costs 270 ms instead of 13.5 s.
constexpr double kTimeScale = 0.02;

constexpr uint8_t kEepromWrite = 0x42;
constexpr uint8_t kEepromRead = 0x43;
constexpr uint8_t kModule = 0x00;
constexpr uint8_t kSetCal = 0x31;
constexpr uint8_t kSetLinz = 0x33;

// Faults the module never answers: EEPROM reads and writes by word address,
// its own requests by code; -1 for none.
void addSilence(zpsim::Simulator& sim, int failingRead, int failingWrite, int failingRecord)
{
    for (const auto& [code, cls] :
         {std::pair{failingRead, kEepromRead}, std::pair{failingWrite, kEepromWrite},
          std::pair{failingRecord, kModule}}) {
        if (code < 0)
            continue;
        zpsim::Fault fault;
        fault.requestClass = cls;
        fault.requestCode = code;
        sim.addFault(0, fault);
    }
}

QByteArray bytesOf(const tagLinzInfo& linz)
{
    return QByteArray(reinterpret_cast<const char*>(&linz), sizeof linz);
}

QByteArray bytesOf(const zpsim::Bytes& record)
{
    return QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
}

CToolTab* toolOf(CZentapad& dialog)
{
    for (int k = 0; k < dialog.pageCount; ++k)
        if (auto* page = qobject_cast<CToolTab*>(dialog.pages[k]))
            return page;
    return nullptr;
}

// A regular file whose HID queries fileBackedHidIoctl answers from its text.
class NodeFile
{
public:
    explicit NodeFile(const QByteArray& text)
    {
        char name[] = "/tmp/zptool-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            ok_ = write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
            close(fd);
        }
        path_ = name;
    }
    ~NodeFile() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }
    bool ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

QList<bool> buttonStates(const CToolTab& page)
{
    // Enabled as far as the page decides: the tab of a device that is not
    // attached is disabled as a whole.
    return {page.calButton->isEnabledTo(&page), page.clearButton->isEnabledTo(&page),
            page.linzButton->isEnabledTo(&page), page.drawButton->isEnabledTo(&page)};
}

// Every value the bar of "Clear Parameter" takes, from its first show on.
class BarWatcher : public QObject
{
public:
    explicit BarWatcher(QWidget* page) { page->installEventFilter(this); }
    std::vector<int> values;
    bool shown = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ChildPolished)
            return false;
        if (auto* bar = qobject_cast<QProgressBar*>(static_cast<QChildEvent*>(event)->child())) {
            shown = true;
            QObject::connect(bar, &QProgressBar::valueChanged, this,
                             [this](int value) { values.push_back(value); });
        }
        return false;
    }
};

std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int v = first; v <= last; ++v)
        out.push_back(v);
    return out;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::array<int16_t, 8> kOldCorners = {110, 95, 1950, 100, 1940, 1960, 98, 1955};

uint32_t pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kYellow = 0xFFFF00;

// One fresh simulator, the main dialog over its devices, and the Tool page.
struct Rig
{
    explicit Rig(zpsim::Profile profile)
        : sim(freshTable(std::move(profile))), dialog(sim.ok() ? makeDialog() : nullptr),
          page(dialog ? toolOf(*dialog) : nullptr)
    {
    }
    bool ok() const { return page != nullptr; }

    // The module tells of the unplug and the General page shows it, as its
    // timer would: the Tool tab goes grey.
    bool unplug()
    {
        sim.sendNotification(0, false);
        if (!waitForPnpState(*dialog->devices[0], PNP_CHANGED))
            return false;
        qobject_cast<CGeneralTab*>(dialog->tabWidget->widget(0))->changeIcon();
        return !dialog->tabWidget->isTabEnabled(dialog->tabWidget->indexOf(page));
    }

    zpsim::Simulator sim;
    std::unique_ptr<CZentapad> dialog;
    CToolTab* page;
};

} // namespace

class ToolTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void productCodeDecidesTheFirstThreeButtons_data();
    void productCodeDecidesTheFirstThreeButtons();
    void buttonsKeepTheirStateWhenTheActiveDeviceChanges();
    void clearParameter_data();
    void clearParameter();
    void clearWithAFailureWarnsAndRunsNoCalibration_data();
    void clearWithAFailureWarnsAndRunsNoCalibration();
    void clearThatSucceedsRunsTheCalibration();
    void cancelledChoiceRunsAndRereadsNothing();
    void nothingStartsOnADeviceShownAbsent_data();
    void nothingStartsOnADeviceShownAbsent();
    void linearizationChosenAfterAnUnplugDoesNotStart();
    void idealGridLiesOnItsPixelsWithTheMeasuredGridOverIt();
    void measuredPointsTruncateTowardZero();
};

void ToolTest::initTestCase()
{
    qInitResources_Zentapad();
    // Whatever the environment: no screen opens in this test.
    unsetenv("DISPLAY");
}

void ToolTest::cleanup()
{
    SetHidIoctl(nullptr);
    zentapad::SetTimeScale(1.0);
}

void ToolTest::productCodeDecidesTheFirstThreeButtons_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<bool>("calibrationOffered");
    QTest::newRow("0x7701, a PCAP family left enabled") << QByteArray("dev 7701") << true;
    QTest::newRow("0x7801, a PCAP family left enabled") << QByteArray("dev 7801") << true;
    QTest::newRow("0x7601") << QByteArray("dev 7601") << false;
    QTest::newRow("0xB000, high nibble 0xB") << QByteArray("dev B000") << false;
    QTest::newRow("0x2201") << QByteArray("dev 2201") << false;
    QTest::newRow("0x0001") << QByteArray("dev 0001") << true;
    QTest::newRow("failed request") << QByteArray("not a hid node") << true;
    // The page asks the hiddev query alone.
    QTest::newRow("hidraw answers only") << QByteArray("raw 7601") << true;
    QTest::newRow("node that does not open") << QByteArray() << true;
}

void ToolTest::productCodeDecidesTheFirstThreeButtons()
{
    QFETCH(QByteArray, node);
    QFETCH(bool, calibrationOffered);
    NodeFile file(node);
    QVERIFY(file.ok() || node.isEmpty());
    const std::string path = node.isNull() ? file.path() + "-missing" : file.path();
    SetHidIoctl(&fileBackedHidIoctl);
    Rig rig(profileOf({path}));
    QVERIFY(rig.ok());
    CToolTab* page = rig.page;
#ifdef ZENTAPAD_EARLIER_RELEASE
    // This build reads "/dev/hiddev0", never the device's own node.
    calibrationOffered = true;
#endif
    const bool d = calibrationOffered;
    QCOMPARE(buttonStates(*page), (QList<bool>{d, d, d, true}));
}

void ToolTest::buttonsKeepTheirStateWhenTheActiveDeviceChanges()
{
    NodeFile pcap("dev 7601");
    NodeFile single("dev 0001");
    SetHidIoctl(&fileBackedHidIoctl);
    Rig rig(profileOf({pcap.path(), single.path()}));
    QVERIFY(rig.ok());
    CToolTab* page = rig.page;
    const QList<bool> before = buttonStates(*page);
#ifndef ZENTAPAD_EARLIER_RELEASE
    QCOMPARE(before, (QList<bool>{false, false, false, true}));
#endif

    auto* general = qobject_cast<CGeneralTab*>(rig.dialog->tabWidget->widget(0));
    general->deviceList->setCurrentRow(1);
    QCOMPARE(rig.dialog->activeDevice, rig.dialog->devices[1]);
    QCOMPARE(buttonStates(*page), before);
    // Only the curve follows.
    QCOMPARE(page->workingInfo, static_cast<void*>(rig.dialog->devices[1]));
    QCOMPARE(page->curve->workingInfo, static_cast<void*>(rig.dialog->devices[1]));
}

void ToolTest::clearParameter_data()
{
    QTest::addColumn<int>("gridCell");      // -1: an all-zero grid
    QTest::addColumn<int>("failingRead");   // -1: every read answered
    QTest::addColumn<int>("failingWrite");  // -1: every write answered
    QTest::addColumn<int>("failingRecord"); // -1: every record taken
    QTest::addColumn<QString>("requests");
    QTest::addColumn<QVector<int>>("progress");
    QTest::addColumn<bool>("result");

    const auto values = [](const std::vector<int>& v) { return QVector<int>(v.begin(), v.end()); };
    const std::vector<int> reads = range(0, 63);
    QTest::newRow("all-zero grid")
        << -1 << -1 << -1 << -1 << QStringLiteral("3D R0-63 33 W0-40 W63 43 3D")
        << values(reads + range(64, 104) + std::vector<int>{105}) << true;
    QTest::newRow("one cell with only dy")
        << 17 << -1 << -1 << -1 << QStringLiteral("3D R0-63 31 33 W0-40 W63 43 3D")
        << values(reads + range(64, 104) + std::vector<int>{105}) << true;
    // Three attempts at word 5; the bar keeps 68 until word 6 is written.
    QTest::newRow("write of word 5 fails")
        << -1 << -1 << 5 << -1 << QStringLiteral("3D R0-63 33 W0-5 W5 W5 W6-40 W63 43 3D")
        << values(reads + range(64, 68) + range(70, 104) + std::vector<int>{105}) << false;
    // The image is not whole: nothing is written, the rest still goes.
    QTest::newRow("read of word 20 fails")
        << 3 << 20 << -1 << -1 << QStringLiteral("3D R0-20 R20 R20 31 33 43 3D")
        << values(range(0, 20)) << false;
    // A record not taken: no word is written, and the cache is read back.
    QTest::newRow("calibration record not taken")
        << 3 << -1 << -1 << int(kSetCal) << QStringLiteral("3D R0-63 31 31 31 33 34 43 3D")
        << values(reads) << false;
    QTest::newRow("linearization record not taken")
        << 17 << -1 << -1 << int(kSetLinz) << QStringLiteral("3D R0-63 31 33 33 33 34 43 3D")
        << values(reads) << false;
}

void ToolTest::clearParameter()
{
    QFETCH(int, gridCell);
    QFETCH(int, failingRead);
    QFETCH(int, failingWrite);
    QFETCH(int, failingRecord);
    QFETCH(QString, requests);
    QFETCH(QVector<int>, progress);
    QFETCH(bool, result);

    auto profile = profileOf({"/dev/ttyS0"});
    std::array<int16_t, 50> grid{};
    if (gridCell >= 0)
        grid[static_cast<size_t>(gridCell * 2 + 1)] = -3; // dy of that cell alone
    profile.devices[0].records[zpsim::kLinz] = zpsim::linzRecord(kOldCorners, grid);
    Rig rig(profile);
    QVERIFY(rig.ok());
    CToolTab* page = rig.page;
    CZPObject* device = rig.dialog->devices[0];
    QCOMPARE(int(device->linzInfo.grid[gridCell < 0 ? 0 : gridCell].dy), gridCell < 0 ? 0 : -3);
    const zpsim::Bytes calBefore = rig.sim.record(0, zpsim::kCal);
    const zpsim::Bytes linzBefore = rig.sim.record(0, zpsim::kLinz);

    zentapad::SetTimeScale(kTimeScale);
    addSilence(rig.sim, failingRead, failingWrite, failingRecord);
    rig.sim.clearFrames(0);
    BarWatcher bar(page);

    QCOMPARE(page->clearParam(), BOOL(result ? TRUE : FALSE));

    QCOMPARE(requestsOf(rig.sim, 0), requests);
    QVERIFY(bar.shown);
    QCOMPARE(QVector<int>(bar.values.begin(), bar.values.end()), progress);
    QVERIFY(page->progressBar == nullptr);
    QVERIFY(page->findChildren<QProgressBar*>().isEmpty());
    QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);

    // The sequence works on the device's own cached record, the curve's
    // source: its grid's corners become the calibration, and after it the
    // cache holds what the module holds, the default record unless the
    // module did not take it. The EEPROM words are checked with the sequence
    // itself (tests/calibration/clear_test.cpp).
    const bool calTaken = failingRecord != kSetCal;
    QCOMPARE(rig.sim.record(0, zpsim::kLinz),
             failingRecord == kSetLinz ? linzBefore : zpsim::defaultRecord(zpsim::kLinz));
    QCOMPARE(bytesOf(device->linzInfo), bytesOf(rig.sim.record(0, zpsim::kLinz)));
    QCOMPARE(rig.sim.record(0, zpsim::kCal),
             gridCell >= 0 && calTaken ? zpsim::calRecord(kOldCorners) : calBefore);
}

void ToolTest::clearWithAFailureWarnsAndRunsNoCalibration_data()
{
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<int>("failingRecord");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("dx"); // of cell 0 in the curve after
    // The module took the default record: the curve shows a flat grid.
    QTest::newRow("write of word 30 fails") << 30 << -1 << QStringLiteral("W63 43 3D") << 0;
    // It kept its own, and the curve shows that one.
    QTest::newRow("linearization record not taken")
        << -1 << int(kSetLinz) << QStringLiteral("33 33 33 34 43 3D") << 12;
}

void ToolTest::clearWithAFailureWarnsAndRunsNoCalibration()
{
    QFETCH(int, failingWrite);
    QFETCH(int, failingRecord);
    QFETCH(QString, ending);
    QFETCH(int, dx);
    auto profile = profileOf({"/dev/ttyS0"});
    std::array<int16_t, 50> grid{};
    grid[0] = 12;
    profile.devices[0].records[zpsim::kLinz] = zpsim::linzRecord(kOldCorners, grid);
    Rig rig(profile);
    QVERIFY(rig.ok());
    CToolTab* page = rig.page;
    zentapad::SetTimeScale(kTimeScale);
    addSilence(rig.sim, -1, failingWrite, failingRecord);
    rig.sim.clearFrames(0);

    MessageCatcher boxes;
    page->doClear();

    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Warning!")});
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral(
                 "\nFailed to communicate with X module.\nPlease contact your supplier.")});
    QCOMPARE(boxes.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    QVERIFY2(requestsOf(rig.sim, 0).endsWith(ending), qPrintable(requestsOf(rig.sim, 0)));
    QCOMPARE(rig.sim.branch(0), uint64_t{0});
    // The curve shows the module's grid, which the cache now holds.
    const tagLinzInfo& cached = rig.dialog->devices[0]->linzInfo;
    QCOMPARE(bytesOf(cached), bytesOf(rig.sim.record(0, zpsim::kLinz)));
    QCOMPARE(int(cached.grid[0].dx), dx);
    for (int k = 1; k < LINZ_GRID_CELLS; ++k)
        QVERIFY(cached.grid[k].dx == 0 && cached.grid[k].dy == 0);
}

// Here the calibration cannot open its screen, so it ends abandoned; that
// it started shows in the report format it asked for.
void ToolTest::clearThatSucceedsRunsTheCalibration()
{
    Rig rig(profileOf({"/dev/ttyS0"}));
    QVERIFY(rig.ok());
    rig.sim.clearFrames(0);

    MessageCatcher boxes;
    rig.page->doClear();

    QVERIFY2(requestsOf(rig.sim, 0).startsWith(QStringLiteral("3D R0-63 33 W0-40 W63 43 3D 3D")),
             qPrintable(requestsOf(rig.sim, 0)));
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("4Pts Calibration")});
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("\n4Pts Calibration is termated.")});
    QVERIFY(rig.page->calScreen == nullptr);
}

void ToolTest::cancelledChoiceRunsAndRereadsNothing()
{
    Rig rig(profileOf({"/dev/ttyS0"}));
    QVERIFY(rig.ok());
    rig.sim.clearFrames(0);

    MessageCatcher boxes(QStringLiteral("Cancel"));
    rig.page->doLinz();

    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Linearization")});
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral("\nPlease select the calibration which you want.")});
    QCOMPARE(boxes.icons, QList<QMessageBox::Icon>{QMessageBox::Information});
    QCOMPARE(requestsOf(rig.sim, 0), QString());
}

void ToolTest::nothingStartsOnADeviceShownAbsent_data()
{
    QTest::addColumn<QString>("slot");
    for (const char* slot : {"do4pcal", "doClear", "clearParam", "doLinz", "doDraw"})
        QTest::newRow(slot) << QString::fromLatin1(slot);
}

// No screen, no request, no box, and the cached record as it was.
void ToolTest::nothingStartsOnADeviceShownAbsent()
{
    QFETCH(QString, slot);
    auto profile = profileOf({"/dev/ttyS0"});
    std::array<int16_t, 50> grid{};
    grid[14] = 21;
    profile.devices[0].records[zpsim::kLinz] = zpsim::linzRecord(kOldCorners, grid);
    Rig rig(profile);
    QVERIFY(rig.ok());
    CToolTab* page = rig.page;
    QVERIFY(rig.unplug());
    const tagLinzInfo cached = rig.dialog->devices[0]->linzInfo;
    zentapad::SetTimeScale(kTimeScale);
    rig.sim.clearFrames(0);

    MessageCatcher boxes(QStringLiteral("9 Points"));
    BarWatcher bar(page);
    if (slot == QLatin1String("do4pcal"))
        page->do4pcal();
    else if (slot == QLatin1String("doClear"))
        page->doClear();
    else if (slot == QLatin1String("clearParam"))
        QCOMPARE(page->clearParam(), BOOL(FALSE));
    else if (slot == QLatin1String("doLinz"))
        page->doLinz();
    else
        page->doDraw();

    QCOMPARE(boxes.titles, QStringList());
    QCOMPARE(requestsOf(rig.sim, 0), QString());
    QVERIFY(!bar.shown);
    QVERIFY(page->calScreen == nullptr);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&rig.dialog->devices[0]->linzInfo),
                        sizeof(tagLinzInfo)),
             QByteArray(reinterpret_cast<const char*>(&cached), sizeof(tagLinzInfo)));
}

// The General page's timer runs inside the choice box's loop: the unplug it
// shows there turns "9 Points" into nothing, not a run on an absent device.
void ToolTest::linearizationChosenAfterAnUnplugDoesNotStart()
{
    Rig rig(profileOf({"/dev/ttyS0"}));
    QVERIFY(rig.ok());
    CZPObject* device = rig.dialog->devices[0];
    // A cache that differs from the module's record: a re-read shows.
    device->linzInfo.grid[7].dx = 99;
    zentapad::SetTimeScale(kTimeScale);
    bool unplugged = false;

    MessageCatcher boxes(QStringLiteral("9 Points"));
    boxes.whileFirstOpen = [&] {
        unplugged = rig.unplug();
        rig.sim.clearFrames(0);
    };
    rig.page->doLinz();

    QVERIFY(unplugged);
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Linearization")});
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral("\nPlease select the calibration which you want.")});
    QCOMPARE(requestsOf(rig.sim, 0), QString());
    QVERIFY(rig.page->calScreen == nullptr);
    QCOMPARE(device->linzInfo.grid[7].dx, int16_t{99});
}

// The ideal lines at their pixel columns and rows, the all-zero measured grid
// drawn over them in yellow, and nothing between the lines.
void ToolTest::idealGridLiesOnItsPixelsWithTheMeasuredGridOverIt()
{
    Rig rig(profileOf({"/dev/ttyS0"}));
    QVERIFY(rig.ok());
    Linearization* curve = rig.page->curve;
    QCOMPARE(curve->size(), QSize(330, 140));

    QImage ideal(330, 140, QImage::Format_RGB32);
    ideal.fill(Qt::black);
    {
        QPainter painter(&ideal);
        curve->drawGrid(nullptr, &painter, TRUE);
    }
    QImage shown(330, 140, QImage::Format_RGB32);
    curve->render(&shown);

    const int columns[] = {16, 82, 165, 247, 313};
    const int rows[] = {134, 105, 70, 36, 8};
    for (int x = 0; x < 330; ++x) {
        for (int y = 0; y < 140; ++y) {
            const bool onColumn =
                std::find(std::begin(columns), std::end(columns), x) != std::end(columns);
            const bool onRow = std::find(std::begin(rows), std::end(rows), y) != std::end(rows);
            const bool inside = x >= 16 && x <= 313 && y >= 8 && y <= 134;
            const bool line = inside && (onColumn || onRow);
            QVERIFY2((pixelAt(ideal, x, y) == kWhite) == line,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            if (line)
                QCOMPARE(pixelAt(shown, x, y), kYellow);
        }
    }
}

// Column 0 with dx -127 lies at x = -4, not -5: drawn 10 pixels to the
// right, its line falls on column 6.
void ToolTest::measuredPointsTruncateTowardZero()
{
    Rig rig(profileOf({"/dev/ttyS0"}));
    QVERIFY(rig.ok());
    CZPObject* device = rig.dialog->devices[0];
    for (int row = 0; row < 5; ++row)
        device->linzInfo.grid[row].dx = -127;

    QImage image(350, 160, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.translate(10, 10);
        rig.page->curve->drawGrid(device, &painter, FALSE);
    }
    // Between the rows, where only the vertical line passes.
    for (const int y : {10 + 20, 10 + 50, 10 + 90, 10 + 120}) {
        QCOMPARE(pixelAt(image, 10 - 4, y), kYellow);
        QCOMPARE(pixelAt(image, 10 - 5, y), 0u);
    }
}

QTEST_MAIN(ToolTest)
#include "tool_test.moc"
