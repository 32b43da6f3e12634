// The General page inside the real main dialog, with the module simulator as
// the peer over System V shared memory.

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "clock.h"
#include "device.h"
#include "dialog_support.h"
#include "edge.h"
#include "general.h"
#include "hid.h"
#include "lcdrange.h"
#include "setting.h"
#include "simulator.h"
#include "table.h"
#include "zentapad.h"

// Runs the main dialog against a simulated module and checks how the device list, the tabs and the
// Apply button follow plug and unplug notifications and the choice of the active device. A typical
// case builds a profile, starts a simulator on it, makes the dialog, sends a notification, waits
// for the state byte to arrive, and then calls changeIcon directly to have the change shown. The
// simulator and the dialog share a device table and rings, so a case can edit the table, replace a
// record or drop the recorded frames between two steps. Frames recorded since the last clearFrames
// show what the dialog asked for or wrote.
int qInitResources_Zentapad();

using namespace dialogtest;

namespace {

// The entries to the module start at byte 12 of the table, and an entry's path starts 8 bytes into
// it. Slot 0's path is therefore at byte 20, which is where rowAfterPlugAndPlayChange writes.
constexpr int kTableNameOffset = 12 + 8; // first toModule entry's path

const QString kSerialOn = QStringLiteral(":/images/rs232_50p.png");
const QString kSerialOff = QStringLiteral(":/images/rs232X50p.png");
const QString kPs2On = QStringLiteral(":/images/ps2_50p.png");
const QString kPs2Off = QStringLiteral(":/images/ps2X50p.png");
const QString kUsbOn = QStringLiteral(":/images/usb_50p.png");
const QString kUsbOff = QStringLiteral(":/images/usbX50p.png");
const QString kUnknown = QStringLiteral(":/images/unknown_50p.png");

// The seven reads of a device that came back, in the order they go out.
const char* const kReReadFrames[] = {
    "0A 02 00 48", "0A 02 00 45", "0A 02 00 3B", "0A 02 00 38",
    "0A 02 00 34", "0A 02 00 3F", "0A 02 00 36",
};

CGeneralTab* generalOf(CZentapad& dialog)
{
    return qobject_cast<CGeneralTab*>(dialog.tabWidget->widget(0));
}

CEdgeTab* edgeOf(CZentapad& dialog)
{
    return pageOf<CEdgeTab>(dialog);
}

// QIcon has no equality operator, so both icons are rendered at 48 x 48 and compared pixel by
// pixel. Two paths that fail to load would both give a null image and compare equal, so a missing
// resource could pass unnoticed here.
bool sameIcon(const QIcon& icon, const QString& path)
{
    return icon.pixmap(48, 48).toImage() == QIcon(path).pixmap(48, 48).toImage();
}

// The final return keeps a dialog without setting pages from passing: with pageCount 0 the loop
// checks nothing, and the answer is false whichever state was asked for. Pages are looked up
// through indexOf, so their tab positions do not matter.
bool settingsTabsEnabled(CZentapad& dialog, bool enabled)
{
    for (int k = 0; k < dialog.pageCount; ++k)
        if (dialog.tabWidget->isTabEnabled(dialog.tabWidget->indexOf(dialog.pages[k])) != enabled)
            return false;
    return dialog.pageCount > 0;
}

// Gives the frames the simulator recorded from one device as hex text, oldest first, so that a
// failed comparison prints readable bytes.
QStringList framesOf(const zpsim::Simulator& sim, int dev)
{
    QStringList out;
    for (const auto& frame : sim.frames(dev))
        out << QString::fromStdString(zpsim::toHex(frame.bytes));
    return out;
}

// The expected text goes through hex and back through toHex, so it ends up in the same notation
// framesOf produces and the two lists can be compared as strings.
template <size_t N> QStringList hexList(const char* const (&frames)[N])
{
    QStringList out;
    for (const char* f : frames)
        out << QString::fromStdString(zpsim::toHex(zpsim::hex(f)));
    return out;
}

} // namespace

// QtTest runs the private slots in the order they are declared here. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once per row. Each case
// builds its own simulator and dialog as locals, and the simulator is declared first so that it
// outlives the dialog talking to it.
class GeneralTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void moduleVersionText_data();
    void moduleVersionText();
    void interfaceOfPath_data();
    void interfaceOfPath();
    void rowAtStart_data();
    void rowAtStart();
    void rowAfterPlugAndPlayChange_data();
    void rowAfterPlugAndPlayChange();
    void panelTypeFromProductCode_data();
    void panelTypeFromProductCode();
    void productCodeOfNodeThatIsNoDeviceNeverBlocks();
    void switchingRereadsTheNewActiveDevicesType();
    void choosingTheOnlyRowDoesNothing();
    void switchingActiveDeviceKeepsUnappliedEditsWithDirtyBits();
    void unplugOfInactiveDeviceChangesOnlyItsRowAndShowsGeneral();
    void activeDeviceKeepsUnappliedEditsOverUnplugAndReplug_data();
    void activeDeviceKeepsUnappliedEditsOverUnplugAndReplug();
    void settingPageFollowsTheDeviceShownAlone();
    void unreadDeviceWarnsOnceWhenItBecomesActive();
    void attachReReadsSettingsAndEnablesSettings();
    void attachAndDetachWithinOneTickShowAbsentWithoutReRead();
    void notificationStoresWholeStateByte_data();
    void notificationStoresWholeStateByte();
    void notificationWithoutStateByteLeavesStateAlone();
    void slotWithoutDeviceObjectKeepsRowNumbers();
};

void GeneralTest::initTestCase()
{
    // Registers the compiled-in images before any case looks at an icon. The check that follows
    // opens three of them as files, since sameIcon by itself cannot tell a missing image from a
    // matching one.
    qInitResources_Zentapad();
    QVERIFY(QFile::exists(kUsbOn) && QFile::exists(kUsbOff) && QFile::exists(kUnknown));
}

void GeneralTest::cleanup()
{
    // Runs after every case and data row, including one that a failed check left early. Resetting
    // the ioctl hook here, and not at the end of the cases that install it, keeps a file-backed
    // answer from leaking into the next row.
    SetHidIoctl(nullptr);
}

void GeneralTest::moduleVersionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("text");
    // Version 0.0 gives one space and not an empty string or 0.00, while 0.7 still shows as 0.07:
    // both numbers have to be zero for the blank.
    QTest::newRow("0.0 shows a blank") << 0 << 0 << QStringLiteral(" ");
    QTest::newRow("one-digit minor gets a zero") << 1 << 5 << QStringLiteral("1.05");
    QTest::newRow("two-digit minor") << 1 << 12 << QStringLiteral("1.12");
    QTest::newRow("three-digit minor") << 2 << 100 << QStringLiteral("2.100");
    QTest::newRow("minor only") << 0 << 7 << QStringLiteral("0.07");
    QTest::newRow("minor 0 with a major") << 3 << 0 << QStringLiteral("3.00");
    QTest::newRow("minor 9 still gets a zero") << 1 << 9 << QStringLiteral("1.09");
    QTest::newRow("minor 10 does not") << 1 << 10 << QStringLiteral("1.10");
    // Taken as unsigned, -1 is far above 9, so no zero is put in front of it, yet it is still
    // printed as signed. The result is 1.-1 and not 1.0-1.
    QTest::newRow("negative minor compares unsigned") << 1 << -1 << QStringLiteral("1.-1");
}

void GeneralTest::moduleVersionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, text);
    auto profile = profileOf({"/dev/ttyS0"});
    profile.major = major;
    profile.minor = minor;
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    // The version is set in the profile before the simulator and the dialog exist, because the
    // label is checked as it stands once the dialog has been built, with no later refresh.
    auto dialog = makeDialog();
    QVERIFY(dialog);
    QCOMPARE(generalOf(*dialog)->versionLabel->text(), text);
}

void GeneralTest::interfaceOfPath_data()
{
    // These rows pin a case-sensitive match at the very start of the path. The prefix alone is
    // enough, as /dev/ttyS shows, but a leading space, a missing last letter or capitals give
    // INTERFACE_UNKNOWN.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("ttyS") << QByteArray("/dev/ttyS3") << INTERFACE_SERIAL;
    QTest::newRow("prefix alone") << QByteArray("/dev/ttyS") << INTERFACE_SERIAL;
    QTest::newRow("shorter than the prefix") << QByteArray("/dev/tty") << INTERFACE_UNKNOWN;
    QTest::newRow("psaux") << QByteArray("/dev/psaux") << INTERFACE_PS2;
    QTest::newRow("serio_raw") << QByteArray("/dev/serio_raw1") << INTERFACE_PS2;
    QTest::newRow("zppanel") << QByteArray("/dev/zppanel0") << INTERFACE_USB;
    QTest::newRow("usb zppanel") << QByteArray("/dev/usb/zppanel0") << INTERFACE_USB;
    QTest::newRow("event") << QByteArray("/dev/input/event12") << INTERFACE_USB;
    QTest::newRow("hidraw") << QByteArray("/dev/hidraw2") << INTERFACE_USB;
    QTest::newRow("hiddev") << QByteArray("/dev/hiddev0") << INTERFACE_USB;
    QTest::newRow("usb hid hiddev") << QByteArray("/dev/usb/hid/hiddev1") << INTERFACE_USB;
    QTest::newRow("usb hiddev") << QByteArray("/dev/usb/hiddev1") << INTERFACE_USB;
    QTest::newRow("input hiddev only at start")
        << QByteArray("/dev/input/hiddev0") << INTERFACE_UNKNOWN;
    QTest::newRow("prefix not at the start") << QByteArray(" /dev/ttyS0") << INTERFACE_UNKNOWN;
    QTest::newRow("case-sensitive") << QByteArray("/dev/HIDRAW0") << INTERFACE_UNKNOWN;
    QTest::newRow("empty") << QByteArray("") << INTERFACE_UNKNOWN;
}

void GeneralTest::interfaceOfPath()
{
    QFETCH(QByteArray, path);
    QFETCH(int, kind);
    // getInterface takes a writable char pointer, which is why the path is fetched into a
    // non-const QByteArray and handed over with data().
    QCOMPARE(getInterface(path.data()), kind);
}

void GeneralTest::rowAtStart_data()
{
    // The attached column is the outcome, not a copy of state: an empty path and an unknown path
    // both have state 0, yet they count as detached. The empty path also gets the USB text with
    // the crossed-out icon.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("attached");
    const QString serial = QStringLiteral("Serial Controller");
    const QString ps2 = QStringLiteral("PS2 Controller");
    const QString usb = QStringLiteral("USB Controller");
    const QString unknown = QStringLiteral("VorlenzTouch Controller");
    QTest::newRow("serial present") << "/dev/ttyS0" << 0 << kSerialOn << serial << true;
    QTest::newRow("serial absent") << "/dev/ttyS1" << 1 << kSerialOff << serial << false;
    QTest::newRow("psaux") << "/dev/psaux" << 0 << kPs2On << ps2 << true;
    QTest::newRow("serio_raw absent") << "/dev/serio_raw0" << 1 << kPs2Off << ps2 << false;
    QTest::newRow("event node") << "/dev/input/event3" << 0 << kUsbOn << usb << true;
    QTest::newRow("usb hiddev") << "/dev/usb/hiddev0" << 0 << kUsbOn << usb << true;
    // At start this path gets the USB row, although getInterface calls it unknown. After a plug
    // notification the same path turns into the unknown row, which rowAfterPlugAndPlayChange
    // checks.
    QTest::newRow("input hiddev") << "/dev/input/hiddev0" << 0 << kUsbOn << usb << true;
    QTest::newRow("empty path") << "" << 0 << kUsbOff << usb << false;
    QTest::newRow("unknown path present") << "/dev/tty0" << 0 << kUnknown << unknown << false;
    QTest::newRow("prefix is case-sensitive") << "/dev/TTYS0" << 0 << kUnknown << unknown << false;
}

void GeneralTest::rowAtStart()
{
    QFETCH(QString, path);
    QFETCH(int, state);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(bool, attached);
    auto profile = profileOf({path.toStdString()});
    profile.devices[0].state = state;
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CZPObject* device = dialog->devices[0];
    QListWidgetItem* row = generalOf(*dialog)->deviceList->item(0);

    // The device keeps a pointer to its own row, and later icon changes are checked through that
    // pointer, so it has to be the very item in the list and not an equal one.
    QCOMPARE(device->listItem, row);
    QVERIFY(device->pnpHook != nullptr);
    // No PNP_CHANGED bit may be set at start. The row already shows the first state, so the byte
    // is PNP_ONLINE for an attached device and 0 for a detached one.
    QCOMPARE(device->pnpState.load(), attached ? PNP_ONLINE : uint8_t{0});
    QVERIFY(sameIcon(row->icon(), icon));
    QCOMPARE(row->text(), text);
    QCOMPARE(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(dialog->applyButton->isEnabled(), attached);
    QVERIFY(settingsTabsEnabled(*dialog, attached));
    // The first tab, General, and the last one stay usable with a detached controller. The user
    // can still pick another device while the setting pages in between are disabled.
    QVERIFY(dialog->tabWidget->isTabEnabled(0));
    QVERIFY(dialog->tabWidget->isTabEnabled(dialog->tabWidget->count() - 1));

    if (!attached) {
        // A controller that counts as detached gets none of its edits.
        CEdgeTab* edge = edgeOf(*dialog);
        QVERIFY(edge);
        // The margin is changed in the page's widget only, and apply moves it into the device. For
        // a detached device the move still happens, which sets DIRTY_EDGE, but no frame may go out
        // and the bit has to stay for a later Apply.
        edge->topRange->setValue(60);
        sim.clearFrames(0);
        dialog->apply();
        QVERIFY(sim.frames(0).empty());
        QVERIFY(device->dirtyFlags & DIRTY_EDGE);
    }
}

void GeneralTest::rowAfterPlugAndPlayChange_data()
{
    // The name column is what the device, the label and the window title must show after the
    // change. It differs from path where the table slot was rewritten, as in the event node row.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("tablePath"); // the slot's path at the tick; null = unchanged
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pending");
    const QString serial = QStringLiteral("Serial Controller");
    // A default-made QByteArray is null, and that is how a row says the slot is left alone. A
    // one-byte array holding a zero is not null, so the unreadable row does overwrite the slot,
    // with an empty path.
    const QByteArray same;
    const QString tty = QStringLiteral("/dev/ttyS0");
    QTest::newRow("serial unplugged")
        << tty << same << false << kSerialOff << serial << tty << false;
    QTest::newRow("serial replugged") << tty << same << true << kSerialOn << serial << tty << false;
    QTest::newRow("input hiddev turns unknown")
        << "/dev/input/hiddev0" << same << true << kUnknown
        << QStringLiteral("VorlenzTouch Controller") << "/dev/input/hiddev0" << false;
    QTest::newRow("path moved to an event node")
        << tty << QByteArray("/dev/input/event5") << true << kUsbOn
        << QStringLiteral("USB Controller") << "/dev/input/event5" << false;
    QTest::newRow("unreadable slot keeps the change pending")
        << tty << QByteArray(1, '\0') << false << kSerialOn << serial << tty << true;
    // The path written is 9 + 41 = 50 characters long and the one expected is 9 + 26 = 35, so a
    // longer path is cut and the change is still shown, not refused.
    QTest::newRow("long path cut to 35")
        << tty << ("/dev/ttyS" + QByteArray(41, 'x')) << true << kSerialOn << serial
        << QString::fromLatin1("/dev/ttyS" + QByteArray(26, 'x')) << false;
}

void GeneralTest::rowAfterPlugAndPlayChange()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, tablePath);
    QFETCH(bool, plugged);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(bool, pending);
    zpsim::Simulator sim(freshTable(profileOf({path.toStdString()})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    CZPObject* device = dialog->devices[0];

    const std::string originalPath = path.toStdString();
    const zpsim::Bytes original(originalPath.begin(), originalPath.end());
    // The new path has to be in the table before changeIcon runs, since that is when the slot is
    // read again. A path shorter than the 64-byte field gets a terminating zero, so leftovers of a
    // longer earlier path behind it are not read as part of it.
    if (!tablePath.isNull()) {
        zpsim::Bytes bytes(tablePath.begin(), tablePath.end());
        if (bytes.size() < 64)
            bytes.push_back(0);
        sim.writeTable(kTableNameOffset, bytes);
    }
    sim.sendNotification(0, plugged);
    // The stored byte carries the new state and the mark that it has not been shown yet: 0x11
    // after a plug, 0x10 after an unplug. changeIcon takes the mark off, leaving 0x01 or 0x00,
    // unless the slot could not be read.
    const uint8_t stored = plugged ? (PNP_CHANGED | PNP_ONLINE) : PNP_CHANGED;
    QVERIFY(waitForPnpState(*device, stored));
    page->changeIcon();

    QCOMPARE(device->pnpState.load(),
             pending ? stored : static_cast<uint8_t>(stored & ~PNP_CHANGED));
    QVERIFY(sameIcon(device->listItem->icon(), icon));
    QCOMPARE(device->listItem->text(), text);
    QCOMPARE(QString::fromLatin1(device->name), name);
    QCOMPARE(page->deviceLabel->text(), name);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("VorlenzTouch - ") + name);
    // A pending change shows nothing yet; a shown one follows the notification,
    // whatever kind the path is.
    QCOMPARE(dialog->applyButton->isEnabled(), pending || plugged);
    QVERIFY(settingsTabsEnabled(*dialog, pending || plugged));

    if (pending) {
        // Once the path is readable again, a second changeIcon finishes the change without another
        // notification. That works only because the first call left PNP_CHANGED set; had it been
        // cleared, the row would keep showing the device as present.
        zpsim::Bytes bytes = original;
        bytes.push_back(0);
        sim.writeTable(kTableNameOffset, bytes);
        page->changeIcon();
        QCOMPARE(device->pnpState.load(), uint8_t{0});
        QVERIFY(sameIcon(device->listItem->icon(), kSerialOff));
    }
}

void GeneralTest::panelTypeFromProductCode_data()
{
    // The node is a plain file whose text stands for the device's answer. With the seam on, a file
    // starting with dev answers the first kind of query, one starting with raw only the second,
    // and anything else answers neither.
    QTest::addColumn<QByteArray>("node"); // file content; null = no file at all
    QTest::addColumn<bool>("seam");
    QTest::addColumn<QString>("type");
    const QString single = QStringLiteral("Single Touch Device");
    const QString pcap = QStringLiteral("PCAP Touch Device");
    const QString unknown = QStringLiteral("UNKNOWN");
    QTest::newRow("0x0001") << QByteArray("dev 0001") << true << single;
    QTest::newRow("0x7701") << QByteArray("dev 7701") << true << pcap;
    QTest::newRow("0x2205") << QByteArray("dev 2205") << true << pcap;
    QTest::newRow("0xA123") << QByteArray("dev A123") << true << pcap;
    QTest::newRow("0xC000") << QByteArray("dev C000") << true << pcap;
    QTest::newRow("0xD000") << QByteArray("dev D000") << true << unknown;
    QTest::newRow("0x7A00") << QByteArray("dev 7A00") << true << unknown;
    QTest::newRow("0x0000") << QByteArray("dev 0000") << true << unknown;
    QTest::newRow("0x0002") << QByteArray("dev 0002") << true << unknown;
    QTest::newRow("hidraw answers when hiddev fails") << QByteArray("raw 4801") << true << pcap;
    QTest::newRow("neither query answers") << QByteArray("none") << true << unknown;
    // Without the seam the real ioctl runs on a regular file and fails, so a node that exists but
    // is no HID device must end as UNKNOWN, just like a node that is missing.
    QTest::newRow("regular file, real ioctl") << QByteArray("dev 0001") << false << unknown;
    QTest::newRow("missing node") << QByteArray() << false << unknown;
}

void GeneralTest::panelTypeFromProductCode()
{
    QFETCH(QByteArray, node);
    QFETCH(bool, seam);
    QFETCH(QString, type);
    // mkstemp writes the final name over the six X characters, so this has to be a writable array.
    // The resulting path has 17 characters and fits the 35 a slot's path may have.
    char path[] = "/tmp/zpgen-XXXXXX";
    const int fd = mkstemp(path);
    QVERIFY(fd >= 0);
    QCOMPARE(write(fd, node.constData(), static_cast<size_t>(node.size())), node.size());
    close(fd);
    // Creating the file and deleting it again gives a name that was unique a moment ago and now
    // leads nowhere, which is what the missing node row needs.
    if (node.isNull())
        unlink(path);
    if (seam)
        SetHidIoctl(&fileBackedHidIoctl);

    zpsim::Simulator sim(freshTable(profileOf({path})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    // The file may go only after the dialog is built, because the node is queried during
    // construction. The two checks that follow read text that has already been stored.
    unlink(path);

    CGeneralTab* page = generalOf(*dialog);
    QCOMPARE(page->typeLabel->text(), type);
    QCOMPARE(QString::fromLatin1(dialog->devices[0]->typeText), type);
}

void GeneralTest::productCodeOfNodeThatIsNoDeviceNeverBlocks()
{
    // A FIFO without a writer blocks a plain read-only open for ever.
    char dir[] = "/tmp/zpfifo-XXXXXX";
    QVERIFY(mkdtemp(dir));
    const std::string fifo = std::string(dir) + "/node";
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    std::string path = fifo;
    // Returning at all is half of what is checked: an open that waited for a writer would hang
    // here. The query needs neither a dialog nor a simulator, so it is called directly on the
    // FIFO.
    QCOMPARE(GetProductID(path.data()), PRODUCT_UNKNOWN);
    unlink(fifo.c_str());
    rmdir(dir);
}

void GeneralTest::switchingRereadsTheNewActiveDevicesType()
{
    char first[] = "/tmp/zpgen-XXXXXX";
    char second[] = "/tmp/zpgen-XXXXXX";
    // The loop variable points at one of the two arrays, so comparing it with first compares
    // addresses and tells which code to write: 0001 for the first node and 7701 for the second.
    // Each text is 8 bytes long without its terminator.
    for (char* path : {first, second}) {
        const int fd = mkstemp(path);
        QVERIFY(fd >= 0);
        const char* code = path == first ? "dev 0001" : "dev 7701";
        QCOMPARE(write(fd, code, 8), ssize_t{8});
        close(fd);
    }
    SetHidIoctl(&fileBackedHidIoctl);
    zpsim::Simulator sim(freshTable(profileOf({first, second})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    QCOMPARE(page->typeLabel->text(), QStringLiteral("Single Touch Device"));

    // The second node must still exist at this point, because making its row current has the type
    // read again. Both files are removed only after that, and device 0 has to keep the type it was
    // given earlier.
    page->deviceList->setCurrentRow(1);
    unlink(first);
    unlink(second);

    QCOMPARE(page->typeLabel->text(), QStringLiteral("PCAP Touch Device"));
    QCOMPARE(QString::fromLatin1(dialog->devices[1]->typeText),
             QStringLiteral("PCAP Touch Device"));
    QCOMPARE(QString::fromLatin1(dialog->devices[0]->typeText),
             QStringLiteral("Single Touch Device"));
}

void GeneralTest::choosingTheOnlyRowDoesNothing()
{
    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    CEdgeTab* edge = edgeOf(*dialog);
    QVERIFY(edge);
    edge->topRange->setValue(60);
    // A title no code would produce works as a tripwire: showing the device again would set the
    // title anew and give the call away.
    dialog->setWindowTitle(QStringLiteral("untouched"));

    QListWidgetItem* row = page->deviceList->item(0);
    // Selecting the row that is already current emits no signal, so the slot is called by hand
    // with the same item as new and previous. The widget keeps 60 while the device still holds 100
    // with no dirty bit, which shows that nothing was saved or reloaded.
    page->changeActive(row, row);

    QCOMPARE(dialog->devices[0]->dirtyFlags, 0);
    QCOMPARE(dialog->devices[0]->edgeInfo.top, int64_t{100});
    QCOMPARE(edge->topRange->value(), 60);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("untouched"));
}

void GeneralTest::switchingActiveDeviceKeepsUnappliedEditsWithDirtyBits()
{
    auto profile = profileOf({"/dev/ttyS0", "/dev/psaux"});
    // Device 1 gets margins of 120 so that its values can be told from the default 100 and from
    // the 60 typed for device 0. With equal numbers a page that had not been reloaded would pass.
    profile.devices[1].records[zpsim::kEdge] = zpsim::edgeRecord(120, 120, 120, 120, 1);
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    CEdgeTab* edge = edgeOf(*dialog);
    QVERIFY(edge);
    CZPObject* first = dialog->devices[0];
    CZPObject* second = dialog->devices[1];
    QCOMPARE(first->dirtyFlags, 0); // making row 0 current at start switched nothing
    edge->topRange->setValue(60);

    page->deviceList->setCurrentRow(1);

    // The switch first saves the pages into the outgoing device, which gives it top 60 and
    // DIRTY_EDGE, and then loads them from the new one. In the opposite order device 0's edit
    // would be lost or end up in device 1, whose flags must still be 0.
    QCOMPARE(dialog->activeDevice, second);
    QCOMPARE(first->edgeInfo.top, int64_t{60});
    QVERIFY(first->dirtyFlags & DIRTY_EDGE);
    QCOMPARE(second->dirtyFlags, 0);
    QCOMPARE(edge->workingInfo, static_cast<void*>(second));
    QCOMPARE(edge->topRange->value(), 120);
    QCOMPARE(page->deviceLabel->text(), QStringLiteral("/dev/psaux"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("VorlenzTouch - /dev/psaux"));

    // Going back loads from the device object and not from the module, so the unapplied 60 returns
    // and the dirty bit still promises a write.
    page->deviceList->setCurrentRow(0);
    QCOMPARE(edge->topRange->value(), 60);
    QVERIFY(first->dirtyFlags & DIRTY_EDGE);
}

void GeneralTest::unplugOfInactiveDeviceChangesOnlyItsRowAndShowsGeneral()
{
    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0", "/dev/psaux"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    CEdgeTab* edge = edgeOf(*dialog);
    QVERIFY(edge);
    edge->topRange->setValue(60);
    dialog->tabWidget->setCurrentWidget(edge);
    // Building the dialog has already read both devices. Those frames are dropped so that the
    // empty lists checked at the end mean the unplug itself caused no traffic.
    sim.clearFrames(0);
    sim.clearFrames(1);

    sim.sendNotification(1, false);
    QVERIFY(waitForPnpState(*dialog->devices[1], PNP_CHANGED));
    page->changeIcon();

    QVERIFY(sameIcon(dialog->devices[1]->listItem->icon(), kPs2Off));
    QVERIFY(sameIcon(dialog->devices[0]->listItem->icon(), kSerialOn));
    // Even an inactive device's change brings the General page to the front, away from the Edge
    // page selected above. The edit on that page survives, and Apply stays enabled because the
    // active device is still attached.
    QCOMPARE(dialog->tabWidget->currentIndex(), 0);
    QCOMPARE(dialog->activeDevice, dialog->devices[0]);
    QCOMPARE(edge->topRange->value(), 60);
    QCOMPARE(page->deviceLabel->text(), QStringLiteral("/dev/ttyS0"));
    QVERIFY(dialog->applyButton->isEnabled());
    QVERIFY(settingsTabsEnabled(*dialog, true));
    QVERIFY(sim.frames(0).empty());
    QVERIFY(sim.frames(1).empty());
}

void GeneralTest::activeDeviceKeepsUnappliedEditsOverUnplugAndReplug_data()
{
    QTest::addColumn<bool>("tickWhileAway");
    QTest::addColumn<bool>("plugBack");
    QTest::newRow("unplugged") << true << false;
    // Both notifications arrive before changeIcon runs, so the page never sees the device away.
    // The final byte is 0x11, the same as for a plain attach, and the records must be read again
    // all the same.
    QTest::newRow("unplug and plug within one tick") << false << true;
    QTest::newRow("a tick shows it away first") << true << true;
}

// The pages' edits go into the device before it is shown again or read
// again, so they keep their dirty bits and the page shows them.
void GeneralTest::activeDeviceKeepsUnappliedEditsOverUnplugAndReplug()
{
    QFETCH(bool, tickWhileAway);
    QFETCH(bool, plugBack);
    auto profile = profileOf({"/dev/ttyS0"});
    profile.devices[0].records[zpsim::kEdge] = zpsim::edgeRecord(120, 120, 120, 120, 1);
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    CEdgeTab* edge = edgeOf(*dialog);
    QVERIFY(edge);
    CZPObject* device = dialog->devices[0];
    edge->topRange->setValue(60);
    dialog->tabWidget->setCurrentWidget(edge);
    // What the module says by the time the device is back.
    sim.setRecord(0, zpsim::kEdge, zpsim::edgeRecord(130, 130, 130, 130, 1));
    // Two records change in the module meanwhile. The edge record has an unapplied edit and must
    // not be replaced by 130, while the mouse mode has none and must be taken over, so the two
    // together tell a selective read from none and from a full one.
    sim.setRecord(0, zpsim::kMouse, zpsim::mouseRecord(MOUSE_MODE_CLICK_ON_TOUCH));
    sim.clearFrames(0);

    sim.sendNotification(0, false);
    if (tickWhileAway) {
        QVERIFY(waitForPnpState(*device, PNP_CHANGED));
        page->changeIcon();
    }
    if (plugBack) {
        sim.sendNotification(0, true);
        QVERIFY(waitForPnpState(*device, PNP_CHANGED | PNP_ONLINE));
        page->changeIcon();
    }

    QCOMPARE(edge->topRange->value(), 60);
    QCOMPARE(device->edgeInfo.top, int64_t{60});
    // The flags must equal DIRTY_EDGE exactly. A further bit would mean that saving the pages
    // marked untouched records, which would then be skipped in the read and written over the
    // module's values by the next Apply.
    QCOMPARE(device->dirtyFlags, DIRTY_EDGE);
    QCOMPARE(dialog->tabWidget->currentIndex(), 0);
    QCOMPARE(dialog->applyButton->isEnabled(), plugBack);
    QVERIFY(settingsTabsEnabled(*dialog, plugBack));
    QVERIFY(sameIcon(device->listItem->icon(), plugBack ? kSerialOn : kSerialOff));
    // Every record but the edited one is read again once it is back.
    QStringList reread = hexList(kReReadFrames);
    // The edge read, code 36, is the last of the seven, so removing the last entry leaves the six
    // that are expected.
    reread.removeLast();
    QCOMPARE(framesOf(sim, 0), plugBack ? reread : QStringList());
    QCOMPARE(device->mouseMode.mode,
             int64_t{plugBack ? MOUSE_MODE_CLICK_ON_TOUCH : MOUSE_MODE_NORMAL});
}

// Desktop (3) is shown as Normal: the page's enabling follows the device
// shown, not the one shown before it.
void GeneralTest::settingPageFollowsTheDeviceShownAlone()
{
    auto profile = profileOf({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"});
    // Two devices have mode Desktop on both sides of one with Click on Touch, so the group is
    // tested going from unusable to usable and between two devices with the same mode.
    const int64_t modes[] = {MOUSE_MODE_DESKTOP, MOUSE_MODE_CLICK_ON_TOUCH, MOUSE_MODE_DESKTOP};
    for (size_t j = 0; j < std::size(modes); ++j)
        profile.devices[j].records[zpsim::kMouse] = zpsim::mouseRecord(modes[j]);
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    auto* setting = pageOf<CSettingTab>(*dialog);
    QVERIFY(setting);

    // Row 1 is the Click on Touch device, so visiting rows 1, 0, 2, 1, 2 must give disabled,
    // enabled, enabled, disabled, enabled. The last step goes straight from row 1 to row 2 and
    // fails if the disabling sticks.
    const bool usableAfter[] = {false, true, true, false, true};
    const int rows[] = {1, 0, 2, 1, 2};
    QVERIFY(setting->functionGroup->isEnabled());
    for (size_t i = 0; i < std::size(rows); ++i) {
        page->deviceList->setCurrentRow(rows[i]);
        QCOMPARE(dialog->activeDevice, dialog->devices[rows[i]]);
        QVERIFY2(setting->functionGroup->isEnabled() == usableAfter[i],
                 qPrintable(QStringLiteral("row %1, step %2").arg(rows[i]).arg(i)));
    }
}

// A device whose records were not all read shows defaults: the user hears
// of it once, when it first becomes the active one, and not for a device
// that was read.
void GeneralTest::unreadDeviceWarnsOnceWhenItBecomesActive()
{
    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0", "/dev/psaux", "/dev/ttyS2"})));
    QVERIFY(sim.ok());
    zpsim::Fault silent;
    silent.requestCode = 0x36; // the edge record's read
    sim.addFault(1, silent);
    // Its three unanswered attempts in 270 ms rather than 13.5 s.
    zentapad::SetTimeScale(0.02);
    auto dialog = makeDialog();
    // Only building the dialog runs on the short clock, since that is where the unanswered reads
    // happen. Normal time is back before the rows are clicked.
    zentapad::SetTimeScale(1.0);
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    MessageCatcher boxes;

    // The warning is posted for once the click is handled: one pass of the
    // event loop shows it, and the catcher answers it.
    for (const int row : {2, 1, 0, 1, 2}) {
        page->deviceList->setCurrentRow(row);
        QCOMPARE(dialog->activeDevice, dialog->devices[row]);
        QCoreApplication::processEvents();
        // For row 1 exactly one box must have been shown by now. For the other rows the expected
        // count is 1 if one box is there and 0 otherwise, so a second box would compare 2 with 0
        // and fail.
        QCOMPARE(boxes.titles.size(), row == 1 || boxes.titles.size() == 1 ? 1 : 0);
    }
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Warning!")});
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral(
                 "\nFailed to communicate with X module.\nPlease contact your supplier.")});
}

void GeneralTest::attachReReadsSettingsAndEnablesSettings()
{
    auto profile = profileOf({"/dev/ttyS0"});
    // Starting absent means that nothing was read while the dialog was built, so the page holds
    // defaults. The 130 put into the module afterwards can only reach the widget through the read
    // that follows the attach.
    profile.devices[0].state = DEVICE_STATE_ABSENT;
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CGeneralTab* page = generalOf(*dialog);
    CEdgeTab* edge = edgeOf(*dialog);
    QVERIFY(edge);
    QVERIFY(!dialog->applyButton->isEnabled());
    sim.setRecord(0, zpsim::kEdge, zpsim::edgeRecord(130, 130, 130, 130, 1));
    sim.clearFrames(0);

    sim.sendNotification(0, true);
    QVERIFY(waitForPnpState(*dialog->devices[0], PNP_CHANGED | PNP_ONLINE));
    page->changeIcon();

    // With no unapplied edit on the pages none of the seven records is left out, and the order of
    // the reads is checked too.
    QCOMPARE(framesOf(sim, 0), hexList(kReReadFrames));
    QCOMPARE(dialog->devices[0]->pnpState.load(), PNP_ONLINE);
    QCOMPARE(edge->topRange->value(), 130);
    QVERIFY(dialog->applyButton->isEnabled());
    QVERIFY(settingsTabsEnabled(*dialog, true));
    QVERIFY(sameIcon(dialog->devices[0]->listItem->icon(), kSerialOn));
}

void GeneralTest::attachAndDetachWithinOneTickShowAbsentWithoutReRead()
{
    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    sim.clearFrames(0);

    sim.sendNotification(0, true);
    // The device was attached from the start, so its byte goes from 0x01 to 0x11 and then to 0x10.
    // Only the last value counts when changeIcon runs: the row turns absent, and no read goes to a
    // device that has already left.
    sim.sendNotification(0, false);
    QVERIFY(waitForPnpState(*dialog->devices[0], PNP_CHANGED));
    generalOf(*dialog)->changeIcon();

    QVERIFY(sim.frames(0).empty());
    QCOMPARE(dialog->devices[0]->pnpState.load(), uint8_t{0});
    QVERIFY(sameIcon(dialog->devices[0]->listItem->icon(), kSerialOff));
    QVERIFY(!dialog->applyButton->isEnabled());
}

void GeneralTest::notificationStoresWholeStateByte_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // A notification replaces the state byte and does not just add bits to it. A removal takes
    // 0x01 to 0x10, so the online bit must go, and a state of 80 gives 0x11 because anything but
    // zero means attached.
    QTest::newRow("attached") << "0A 03 00 3F 01" << 0x00 << 0x11;
    QTest::newRow("removed") << "0A 03 00 3F 00" << 0x01 << 0x10;
    QTest::newRow("any non-zero byte is attached") << "0A 03 00 3F 80" << 0x00 << 0x11;
    QTest::newRow("bytes after the state are not read") << "0A 04 00 3F 00 01" << 0x11 << 0x10;
}

void GeneralTest::notificationStoresWholeStateByte()
{
    QFETCH(QString, frame);
    QFETCH(int, before);
    QFETCH(int, after);
    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CZPObject* device = dialog->devices[0];
    // The starting value is stored straight into the device, so each row can begin from a byte the
    // dialog itself would not have at that moment. changeIcon is not called, hence the change mark
    // is still in the expected value.
    device->pnpState.store(static_cast<uint8_t>(before));

    sim.sendRaw(0, zpsim::hex(frame.toStdString()));

    QVERIFY(waitForPnpState(*device, static_cast<uint8_t>(after)));
}

void GeneralTest::notificationWithoutStateByteLeavesStateAlone()
{
    zpsim::Simulator sim(freshTable(profileOf({"/dev/ttyS0"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    CZPObject* device = dialog->devices[0];
    // A removal first leaves a 0 at byte 2 of the parser's buffer.
    sim.sendNotification(0, false);
    QVERIFY(waitForPnpState(*device, PNP_CHANGED));
    device->pnpState.store(PNP_ONLINE);

    // The length byte 02 covers only class and code, so there is no state byte. A parser that
    // looked for one anyway would find the stale 0 and store 0x10 in place of the PNP_ONLINE set
    // above.
    sim.sendRaw(0, zpsim::hex("0A 02 00 3F"));
    // The reply comes after the short frame on the same ring.
    QCOMPARE(device->getEdgeInfo(), 1);

    QCOMPARE(device->pnpState.load(), PNP_ONLINE);
}

void GeneralTest::slotWithoutDeviceObjectKeepsRowNumbers()
{
    // A 36-character path makes slot 1 unusable.
    zpsim::Simulator sim(
        freshTable(profileOf({"/dev/ttyS0", "/dev/ttyS" + std::string(27, 'y'), "/dev/psaux"})));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    // deviceCount counts table slots and not usable devices, so it stays 3 with a null entry in
    // the middle. The list keeps a hidden row without flags for that slot, which lets a row number
    // serve directly as an index into devices.
    QCOMPARE(dialog->deviceCount, 3);
    QVERIFY(dialog->devices[1] == nullptr);
    CGeneralTab* page = generalOf(*dialog);
    QCOMPARE(page->deviceList->count(), 3);
    QVERIFY(page->deviceList->item(1)->isHidden());
    QCOMPARE(page->deviceList->item(1)->flags(), Qt::NoItemFlags);
    QCOMPARE(dialog->devices[2]->listItem, page->deviceList->item(2));

    page->deviceList->setCurrentRow(2);
    QCOMPARE(dialog->activeDevice, dialog->devices[2]);

    // Device 2 is now the active one, so besides the icon of row 2 its removal must also disable
    // Apply. A row number that was off by one after the null entry would show up in either check.
    sim.sendNotification(2, false);
    QVERIFY(waitForPnpState(*dialog->devices[2], PNP_CHANGED));
    page->changeIcon();
    QVERIFY(sameIcon(page->deviceList->item(2)->icon(), kPs2Off));
    QVERIFY(!dialog->applyButton->isEnabled());
}

QTEST_MAIN(GeneralTest)
#include "general_test.moc"
