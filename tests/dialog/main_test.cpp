// The main dialog against the module simulator: enumeration of the device
// table, the no-controller dialog, and Apply with its messages.

#include <cstring>
#include <string>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "basic.h"
#include "clock.h"
#include "device.h"
#include "dialog_support.h"
#include "edge.h"
#include "lcdrange.h"
#include "main.h"
#include "zentapad.h"
#include "setting.h"
#include "simulator.h"
#include "split.h"
#include "tool.h"

// Drives the main dialog through its whole life against one simulated module: reading the device
// table, building the tabs, applying edits and closing. One simulator is shared by all cases, and
// before each case or data row init puts the table, the faults, the recorded frames and the
// records back to a known state. A case then edits the table or adds a fault, makes a dialog on a
// fresh instance segment, acts on it, and compares the messages caught and the frames received.
// Table edits have to come before the dialog is built, because that is when the slots are read.
int qInitResources_Zentapad();

using dialogtest::MessageCatcher;

namespace {

constexpr int kDevices = 3;
// The entries to the module start at byte 12 and are 72 bytes apart. An entry holds its ring key
// in the first 4 bytes and its path in a 64-byte field at offset 8, so slot 2's path begins at 12
// + 2 * 72 + 8 = 164.
constexpr size_t kToModule = 12;
constexpr size_t kEntry = 72;

std::string pathOf(int slot)
{
    return "/dev/ttyS" + std::to_string(slot);
}

zpsim::Profile threeSerialDevices()
{
    zpsim::Profile profile;
    for (int i = 0; i < kDevices; ++i) {
        zpsim::DeviceProfile device;
        device.path = pathOf(i);
        // restoreTable writes the same numbers, 0x7A10 plus the slot, back into the table. The two
        // places have to change together, or later cases would look for rings that do not exist.
        device.txKey = 0x7A10 + i;
        device.rxKey = 0x7A20 + i;
        profile.devices.push_back(device);
    }
    return profile;
}

zpsim::Bytes nameField(const std::string& path)
{
    // The field starts as 64 zeros and takes at most 63 characters, so it ends in a zero whatever
    // the path's length. Writing the whole field also wipes what a longer earlier path left
    // behind, and an empty path clears it completely.
    zpsim::Bytes field(64, 0);
    std::memcpy(field.data(), path.data(), std::min<size_t>(path.size(), 63));
    return field;
}

// Copies the value in the machine's own byte order, which suits a table in shared memory that is
// read on the same machine.
zpsim::Bytes int32Bytes(int32_t value)
{
    zpsim::Bytes out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

// The dialog takes over the single-instance segment and removes it when it is
// destroyed, so every dialog gets a fresh private one.
struct InstanceSegment
{
    InstanceSegment()
    {
        // IPC_PRIVATE creates a new segment on every call, so two cases cannot meet on one. There
        // is no destructor because the dialog takes the segment over.
        id = shmget(IPC_PRIVATE, INSTANCE_SIZE, IPC_CREAT | 0600);
        addr = id == -1 ? nullptr : shmat(id, nullptr, 0);
    }
    int id;
    void* addr;
};

// Every source text and every translation of the English catalogue: what a
// widget shows when its text missed the catalogue (no tr(), wrong context).
QSet<QString> englishTexts()
{
    QSet<QString> texts;
    QFile file(QStringLiteral(ZENTAPAD_TRANSLATIONS_DIR "/lang_en_US.ts"));
    // A catalogue that cannot be opened gives an empty set, against which no text would ever count
    // as English. The caller therefore first checks that a known text is in the set.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Sources and translations go into one set, because a missed lookup shows the source text
        // while a wrongly chosen English catalogue shows the translation. Either of them on a page
        // is a failure.
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            (xml.name() == QLatin1String("source") || xml.name() == QLatin1String("translation")))
            texts.insert(xml.readElementText());
    }
    return texts;
}

// The fixed texts of every tab, button, box, label and list row under `root`.
QStringList shownTexts(const QWidget* root)
{
    QStringList out;
    // The search goes through all descendants, so pages behind other tabs are included although
    // they are not visible. Tab and list texts belong to the container and not to child labels,
    // which is why those two are walked by index.
    for (const QWidget* w : root->findChildren<const QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            out << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            out << button->text();
        } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            out << box->title();
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i);
        } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        }
    }
    // Labels without text are common, and an empty translation would put an empty string into the
    // set from englishTexts. Dropping empty texts here keeps the two from matching.
    out.removeAll(QString());
    return out;
}

} // namespace

// QtTest calls initTestCase once, then init before every case and every data row, and
// cleanupTestCase at the end. The only state carried from one case to the next is sim and what its
// shared table holds.
class MainDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void withoutActiveDeviceOnlyAboutIsOffered_data();
    void withoutActiveDeviceOnlyAboutIsOffered();
    void pathOf35CharactersIsShownWholeInTitle();
    void onlyPresentDevicesWithPathAreReadAtStart_data();
    void onlyPresentDevicesWithPathAreReadAtStart();
    void tabsFollowInOrderWithSettingPageFirst();
    void buttonsSitRightUnderTheTabsAndTheWindowFitsItsContent();
    void okIsTheOnlyButtonReturnPresses();
    void returnPressesTheFocusedDialogButtonElseOk_data();
    void returnPressesTheFocusedDialogButtonElseOk();
    void unreadActiveDeviceIsReportedOnceTheDialogIsUp_data();
    void unreadActiveDeviceIsReportedOnceTheDialogIsUp();
    void unusableSlotAfterActiveDeviceIsSkippedByApply();
    void applyWithoutChangesShowsNothing();
    void detachedDeviceKeepsChangesUntilAttached();
    void failedEdgeWriteKeepsOnlyItsBitAndSkipsSync_data();
    void failedEdgeWriteKeepsOnlyItsBitAndSkipsSync();
    void settingPageFollowsMouseModeOnlyOnceWritten_data();
    void settingPageFollowsMouseModeOnlyOnceWritten();
    void changedRecordsGoInFixedOrderThenOneSync();
    void rejectedCustomisedAreaSendsNothingAndOkStays();
    void messageBoxButtonSpeaksTheCataloguesLanguage_data();
    void messageBoxButtonSpeaksTheCataloguesLanguage();
    void noPageShowsEnglishUnderChineseCatalogue_data();
    void noPageShowsEnglishUnderChineseCatalogue();

private:
    QStringList framesHex(int dev) const;
    void restoreTable();

    zpsim::Simulator* sim = nullptr;
};

// The device table is attached once per process and never again, so one
// simulator serves every case and each case edits its table.
void MainDialogTest::initTestCase()
{
    // The shortened clock applies to the whole program and makes unanswered requests affordable:
    // three attempts that take 13.5 s at full scale end after about 0.7 s at 0.05.
    zentapad::SetTimeScale(0.05);
    sim = new zpsim::Simulator(threeSerialDevices());
    QVERIFY(sim->ok());
}

void MainDialogTest::cleanupTestCase()
{
    delete sim;
}

void MainDialogTest::init()
{
    // Cases leave their table edits and faults behind, and a failed check can end one anywhere, so
    // the cleaning is done before a case and not after it. The seven records go back to defaults
    // as well, since Apply changes them in the module.
    restoreTable();
    for (int dev = 0; dev < kDevices; ++dev) {
        sim->clearFaults(dev);
        sim->clearFrames(dev);
        for (uint8_t code : {zpsim::kLinz, zpsim::kEdge, zpsim::kClick, zpsim::kHold, zpsim::kRect,
                             zpsim::kMouse, zpsim::kBeep})
            sim->setRecord(dev, code, zpsim::defaultRecord(code));
    }
}

void MainDialogTest::restoreTable()
{
    // Puts back what the cases edit: the number of slots, the states, the keys and the paths. A
    // case that changes another part of the table has to extend this function, or its edit stays
    // for the cases after it.
    sim->setCount(kDevices);
    for (int slot = 0; slot < kDevices; ++slot) {
        sim->setState(slot, 0);
        sim->writeTable(kToModule + kEntry * slot, int32Bytes(0x7A10 + slot));
        sim->writeTable(kToModule + kEntry * slot + 8, nameField(pathOf(slot)));
    }
}

QStringList MainDialogTest::framesHex(int dev) const
{
    QStringList out;
    for (const zpsim::ReceivedFrame& frame : sim->frames(dev))
        out << QString::fromStdString(zpsim::toHex(frame.bytes));
    return out;
}

void MainDialogTest::withoutActiveDeviceOnlyAboutIsOffered_data()
{
    // devicesMade counts the device objects that exist although the dialog has no active one. When
    // only slot 0 is unusable, slots 1 and 2 still get theirs, but neither of them takes over as
    // the active device.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("slot0Key");
    QTest::addColumn<QString>("slot0Path");
    QTest::addColumn<int>("devicesMade");

    QTest::newRow("empty table") << 0 << 0x7A10 << QStringLiteral("/dev/ttyS0") << 0;
    QTest::newRow("slot 0 without ring key") << 3 << 0 << QStringLiteral("/dev/ttyS0") << 2;
    // The path has 5 + 31 = 36 characters, one more than the longest a slot may have.
    // pathOf35CharactersIsShownWholeInTitle covers the other side of that limit.
    QTest::newRow("slot 0 path of 36 characters")
        << 3 << 0x7A10 << QStringLiteral("/dev/") + QString(31, QLatin1Char('x')) << 2;
}

void MainDialogTest::withoutActiveDeviceOnlyAboutIsOffered()
{
    QFETCH(int, count);
    QFETCH(int, slot0Key);
    QFETCH(QString, slot0Path);
    QFETCH(int, devicesMade);
    sim->setCount(count);
    sim->writeTable(kToModule, int32Bytes(slot0Key));
    sim->writeTable(kToModule + 8, nameField(slot0Path.toStdString()));

    // The box comes up inside the dialog's constructor, so the catcher must already exist to
    // record and answer it. Otherwise the constructor would wait for a click.
    MessageCatcher catcher;
    InstanceSegment segment;
    {
        CZentapad dialog(segment.id, segment.addr, nullptr);
        QCOMPARE(catcher.titles, QStringList{QStringLiteral("Message")});
        QCOMPARE(catcher.texts, QStringList{QStringLiteral("\nNo Touch Controller found.")});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("VorlenzTouch"));
        QCOMPARE(dialog.tabWidget->count(), 1);
        QCOMPARE(dialog.tabWidget->tabText(0), QStringLiteral("About"));
        QVERIFY(!dialog.applyButton->isEnabled());
        QCOMPARE(dialog.pageCount, 0);
        QVERIFY(dialog.activeDevice == nullptr);
        int made = 0;
        // Counts the entries that are not null and does not rely on a stored count, since unusable
        // slots leave gaps.
        for (CZPObject* device : dialog.devices)
            made += device != nullptr;
        QCOMPARE(made, devicesMade);
    }
    // The devices that were made are stopped when the dialog goes: the
    // report-format reset is the last thing each one sends.
    for (int dev = 3 - devicesMade; dev < 3; ++dev) {
        const QStringList frames = framesHex(dev);
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.last(), QStringLiteral("0A 0A 00 3D 00 00 00 00 00 00 00 00"));
    }
    QVERIFY(shmctl(segment.id, IPC_STAT, nullptr) == -1);
}

void MainDialogTest::pathOf35CharactersIsShownWholeInTitle()
{
    // 5 + 30 characters make 35, the longest path that is accepted. The title must show it to the
    // last character, and titleText must hold the same string as the window.
    const std::string path = "/dev/" + std::string(30, 'y');
    sim->writeTable(kToModule + 8, nameField(path));
    MessageCatcher catcher;
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    QVERIFY(catcher.titles.isEmpty());
    QCOMPARE(dialog.windowTitle(),
             QStringLiteral("VorlenzTouch - ") + QString::fromStdString(path));
    QCOMPARE(dialog.titleText, dialog.windowTitle());
}

void MainDialogTest::onlyPresentDevicesWithPathAreReadAtStart_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("read");
    QTest::newRow("present") << 0 << QStringLiteral("/dev/ttyS0") << true;
    QTest::newRow("absent") << 1 << QStringLiteral("/dev/ttyS0") << false;
    // State 0 alone does not make a device readable: without a path there is nothing to read from,
    // and the row expects the same silence as for an absent device.
    QTest::newRow("present without path") << 0 << QString() << false;
}

// Apply and the settings tabs follow the active device's attached state as
// the General page sees it once the pages exist.
void MainDialogTest::onlyPresentDevicesWithPathAreReadAtStart()
{
    QFETCH(int, state);
    QFETCH(QString, path);
    QFETCH(bool, read);
    sim->setState(0, state);
    sim->writeTable(kToModule + 8, nameField(path.toStdString()));
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    QCOMPARE(dialog.devices[0]->deviceState, state);
    const QStringList reads{QStringLiteral("0A 02 00 48"), QStringLiteral("0A 02 00 45"),
                            QStringLiteral("0A 02 00 3B"), QStringLiteral("0A 02 00 38"),
                            QStringLiteral("0A 02 00 34"), QStringLiteral("0A 02 00 3F"),
                            QStringLiteral("0A 02 00 36")};
    QCOMPARE(framesHex(0), read ? reads : QStringList());
    // Device 1 is left alone in every row and must be read in full each time, which shows that
    // skipping slot 0 does not stop the walk through the others.
    QCOMPARE(framesHex(1), reads);
    QCOMPARE(dialog.applyButton->isEnabled(), read);
    // Setting pages occupy tabs 1 to pageCount, with General before them at 0 and About behind
    // them. Those two are left out because they do not follow the attached state.
    for (int tab = 1; tab <= dialog.pageCount; ++tab)
        QCOMPARE(dialog.tabWidget->isTabEnabled(tab), read);
}

void MainDialogTest::tabsFollowInOrderWithSettingPageFirst()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    QStringList tabs;
    for (int i = 0; i < dialog.tabWidget->count(); ++i)
        tabs << dialog.tabWidget->tabText(i);
    QCOMPARE(tabs,
             (QStringList{QStringLiteral("General"), QStringLiteral("Setting"),
                          QStringLiteral("Tool"), QStringLiteral("Display"), QStringLiteral("Edge"),
                          QStringLiteral("Misc"), QStringLiteral("About")}));
    QCOMPARE(dialog.pageCount, 5);
    // Other cases pick pages by these indexes, for example pages[0] as the Setting page and
    // pages[4] as the Misc page, so a new order here has to be carried over to them.
    QVERIFY(qobject_cast<CSettingTab*>(dialog.pages[0]));
    QVERIFY(qobject_cast<CToolTab*>(dialog.pages[1]));
    QVERIFY(qobject_cast<CSplitTab*>(dialog.pages[2]));
    QVERIFY(qobject_cast<CEdgeTab*>(dialog.pages[3]));
    QVERIFY(qobject_cast<CBasicTab*>(dialog.pages[4]));
    for (int k = 0; k < dialog.pageCount; ++k)
        QCOMPARE(dialog.tabWidget->widget(k + 1), dialog.pages[k]);
    QCOMPARE(dialog.activeDevice, dialog.devices[0]);
}

void MainDialogTest::buttonsSitRightUnderTheTabsAndTheWindowFitsItsContent()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    dialog.show();
    // Never smaller than the pages' fixed-size groups need, and at most
    // 400 x 480 where they fit in that.
    QCOMPARE(dialog.minimumSize(), dialog.layout()->totalMinimumSize());
    // The upper limit grows with the content where it must. If the pages needed 380 x 500, for
    // example, the maximum would be 400 x 500, since expandedTo takes the larger value for width
    // and height separately.
    QCOMPARE(dialog.maximumSize(), QSize(400, 480).expandedTo(dialog.minimumSize()));
    QVERIFY(dialog.minimumSize().height() > 400);
    auto* column = qobject_cast<QVBoxLayout*>(dialog.layout());
    QVERIFY(column && column->count() == 2);
    QCOMPARE(column->itemAt(0)->widget(), dialog.tabWidget);
    auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(1)->layout());
    QVERIFY(row && row->count() == 4);
    // The first item of the row is an empty stretch with factor 1. It takes up the spare width and
    // so pushes the three buttons to the right edge.
    QVERIFY(row->itemAt(0)->spacerItem());
    QCOMPARE(row->stretch(0), 1);
    QStringList buttons;
    for (int i = 1; i < row->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(row->itemAt(i)->widget());
        QVERIFY(button);
        buttons << button->text();
    }
    QCOMPARE(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel"),
                                   QStringLiteral("Apply")}));
    // The position is checked against the member as well as by text, because other cases use
    // applyButton and would otherwise be looking at a button the row does not show.
    QCOMPARE(row->itemAt(3)->widget(), dialog.applyButton);
}

// Any push button of a dialog defaults to taking Return for itself; only OK
// may, or Return on the Setting page would lower a value.
void MainDialogTest::okIsTheOnlyButtonReturnPresses()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    dialog.show();
    QStringList defaults;
    QStringList autoDefaults;
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    for (const QPushButton* button : buttons) {
        if (button->isDefault())
            defaults << button->text();
        if (button->autoDefault())
            autoDefaults << button->text();
    }
    // Guards the search itself: if only the dialog's own three buttons were found, the check that
    // none takes Return automatically would say nothing about the pages.
    QVERIFY(buttons.size() > 3); // the pages' own buttons among them
    QCOMPARE(defaults, QStringList{QStringLiteral("OK")});
    // No button at all may be an auto-default, not even Cancel or Apply. That these two still take
    // Return while they have the focus is checked separately in the next case.
    QCOMPARE(autoDefaults, QStringList());
}

void MainDialogTest::returnPressesTheFocusedDialogButtonElseOk_data()
{
    QTest::addColumn<QString>("focus");
    // The other values are the dialog's result codes, 1 for accepted and 0 for rejected. Apply and
    // a refused edit leave the dialog open and so have no result to compare.
    QTest::addColumn<int>("result"); // -1: the dialog stays open
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("written");
    const QStringList applied{QStringLiteral("\nNew setting(s) applied successfully.")};
    QTest::newRow("OK") << QStringLiteral("OK") << 1 << applied << true;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << 0 << QStringList() << false;
    QTest::newRow("Apply") << QStringLiteral("Apply") << -1 << applied << true;
    // No page's button takes it: it is OK's, and the value is not stepped.
    QTest::newRow("a value widget's button") << QStringLiteral("Larger") << 1 << applied << true;
    // The edit refuses its text and says so; OK, which would say it again,
    // is not pressed.
    QTest::newRow("a refused Display edit")
        << QStringLiteral("3000") << -1 << QStringList{QStringLiteral("\nInput Range: [0 ~ 2047]")}
        << false;
    QTest::newRow("a Display edit it takes") << QStringLiteral("2000") << 1 << applied << true;
}

// With an edit pending on the Setting page, Return on what holds the focus.
void MainDialogTest::returnPressesTheFocusedDialogButtonElseOk()
{
    QFETCH(QString, focus);
    QFETCH(int, result);
    QFETCH(QStringList, boxes);
    QFETCH(bool, written);
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    dialog.show();
    // Keyboard focus is given out only within the active window, so without this wait the setFocus
    // further down could have no effect yet.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* setting = qobject_cast<CSettingTab*>(dialog.pages[0]);
    auto* split = qobject_cast<CSplitTab*>(dialog.pages[2]);
    QVERIFY(setting && split);
    // Toggling the check box leaves one real change pending. That way a press of OK or Apply shows
    // up as frames and a message, and a press of Cancel as neither.
    setting->holdCheck->setChecked(!setting->holdCheck->isChecked());
    // Remembered so that the end of the case can tell whether Return stepped the value, which is
    // what the Larger button does when it is pressed.
    const int range = setting->rightClickRange->value();

    // The dialog's own buttons are its direct children; the pages' are not.
    QWidget* owner = &dialog;
    if (focus == QLatin1String("Larger"))
        owner = setting->rightClickRange;
    QWidget* target = nullptr;
    // Buttons with equal texts may exist deeper in the pages, so only direct children of the owner
    // are looked at: the dialog itself, or the value widget for the Larger row.
    for (QPushButton* button : owner->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->text() == focus)
            target = button;
    }
    // A focus text that starts with a digit names no button. It is typed into the Left edit of the
    // Display page, which first has to be the current tab and set to the customised area.
    if (focus.front().isDigit()) {
        dialog.tabWidget->setCurrentWidget(split);
        split->customizedRadio->click();
        split->leftEdit->setText(focus);
        target = split->leftEdit;
    }
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    sim->clearFrames(0);

    MessageCatcher catcher;
    QTest::keyClick(target, Qt::Key_Return);

    QCOMPARE(catcher.texts, boxes);
    QCOMPARE(dialog.isVisible(), result < 0);
    if (result >= 0)
        QCOMPARE(dialog.result(), result);
    // Only whether anything was sent matters here. The frames recorded while the dialog was built
    // were cleared above, so anything left comes from the key press.
    QCOMPARE(!framesHex(0).isEmpty(), written);
    QCOMPARE(setting->rightClickRange->value(), range);
}

void MainDialogTest::unreadActiveDeviceIsReportedOnceTheDialogIsUp_data()
{
    QTest::addColumn<int>("silentDevice"); // -1: every device answers
    QTest::addColumn<bool>("warned");
    QTest::newRow("active device's edge unanswered") << 0 << true;
    QTest::newRow("another device's edge unanswered") << 1 << false;
    QTest::newRow("every record read") << -1 << false;
}

// The pages would show defaults as if they were the controller's values.
void MainDialogTest::unreadActiveDeviceIsReportedOnceTheDialogIsUp()
{
    QFETCH(int, silentDevice);
    QFETCH(bool, warned);
    if (silentDevice >= 0) {
        zpsim::Fault silentEdge;
        // Class 00 with code 36 is the edge read, the last of the seven, so the other six records
        // arrive and a single missing one must be enough for the warning.
        silentEdge.requestClass = 0x00;
        silentEdge.requestCode = 0x36;
        sim->addFault(silentDevice, silentEdge);
    }
    MessageCatcher catcher;
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    QCOMPARE(catcher.titles, QStringList()); // not over the splash screen
    // Showing the dialog twice checks that the warning comes once and not on every show. The short
    // wait lets the event loop run, since the message is not there as soon as show returns.
    for (int shown = 0; shown < 2; ++shown) {
        dialog.show();
        QTest::qWait(50);
        dialog.hide();
    }
    const QStringList expected =
        warned ? QStringList{QStringLiteral(
                     "\nFailed to communicate with X module.\nPlease contact your supplier.")}
               : QStringList();
    QCOMPARE(catcher.texts, expected);
    if (warned)
        QCOMPARE(catcher.titles, QStringList{QStringLiteral("Warning!")});
}

// Slot 1 has no ring key: the walk goes on to slot 2, and neither Apply nor
// the teardown trips over the empty entry.
void MainDialogTest::unusableSlotAfterActiveDeviceIsSkippedByApply()
{
    // Slot 1's key is at 12 + 72 = 84. A key of 0 leaves the slot without a device object, while
    // the count in the table still says 3.
    sim->writeTable(kToModule + kEntry, int32Bytes(0));
    InstanceSegment segment;
    {
        CZentapad dialog(segment.id, segment.addr, nullptr);
        QCOMPARE(dialog.activeDevice, dialog.devices[0]);
        QVERIFY(dialog.devices[1] == nullptr);
        QVERIFY(dialog.devices[2] != nullptr);
        // Setting the bit by hand is enough to have the record written, even though its values did
        // not change. Apply goes by the flags and does not compare contents.
        dialog.devices[2]->dirtyFlags |= DIRTY_EDGE;
        sim->clearFrames(2);
        MessageCatcher catcher;
        dialog.apply();
        QCOMPARE(catcher.titles, QStringList{QStringLiteral("Message")});
        // The two frames are the edge write and the closing sync request. They show that the loop
        // got past the null entry to a device behind it.
        QCOMPARE(framesHex(2).size(), 2);
        QCOMPARE(framesHex(2).last(), QStringLiteral("0A 02 00 43"));
    }
    QVERIFY(shmctl(segment.id, IPC_STAT, nullptr) == -1);
}

void MainDialogTest::applyWithoutChangesShowsNothing()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    for (int dev = 0; dev < kDevices; ++dev)
        sim->clearFrames(dev);
    MessageCatcher catcher;
    dialog.apply();
    QVERIFY(catcher.titles.isEmpty());
    // Whatever cursor Apply may show while it works, the arrow must be there afterwards, also when
    // it found nothing to do.
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
    for (int dev = 0; dev < kDevices; ++dev)
        QCOMPARE(framesHex(dev), QStringList());
}

void MainDialogTest::detachedDeviceKeepsChangesUntilAttached()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    CZPObject* device = dialog.devices[1];
    device->edgeInfo.left = 120;
    device->dirtyFlags |= DIRTY_EDGE;
    // A state of 0 is what a shown removal leaves behind. Setting it directly makes the device
    // count as detached for Apply without a notification or the General page being involved.
    device->pnpState = 0;
    sim->clearFrames(1);

    MessageCatcher catcher;
    dialog.apply();
    // A skipped device is neither a success nor a failure, so no box may appear. The kept bit is
    // what lets the second Apply send the edit without it being entered again.
    QVERIFY(catcher.titles.isEmpty());
    QCOMPARE(device->dirtyFlags, DIRTY_EDGE);
    QCOMPARE(framesHex(1), QStringList());

    device->pnpState = PNP_ONLINE;
    dialog.apply();
    QCOMPARE(catcher.titles, QStringList{QStringLiteral("Message")});
    QCOMPARE(catcher.texts, QStringList{QStringLiteral("\nNew setting(s) applied successfully.")});
    QCOMPARE(device->dirtyFlags, 0);
    // Length 2A is 42: class, code and five 8-byte numbers, low byte first. The first is the new
    // left margin, 78 hex or 120, then come three untouched margins of 64 hex or 100, and the last
    // is the enable flag, 0.
    QCOMPARE(framesHex(1), (QStringList{
                               QStringLiteral("0A 2A 00 35 78 00 00 00 00 00 00 00 64 00 00 00 "
                                              "00 00 00 00 64 00 00 00 00 00 00 00 64 00 00 00 "
                                              "00 00 00 00 00 00 00 00 00 00 00 00"),
                               QStringLiteral("0A 02 00 43"),
                           }));
}

void MainDialogTest::failedEdgeWriteKeepsOnlyItsBitAndSkipsSync_data()
{
    QTest::addColumn<bool>("viaOk");
    QTest::addColumn<int>("result");
    QTest::newRow("Apply") << false << int(QDialog::Rejected);
    // OK ends with Accepted even though a write failed. The warning is then the only sign of it,
    // and both rows expect the same warning and the same frames.
    QTest::newRow("OK closes all the same") << true << int(QDialog::Accepted);
}

// Slots 1 and 2 change (the active device 0 does not); slot 1's edge write
// gets no answer.
void MainDialogTest::failedEdgeWriteKeepsOnlyItsBitAndSkipsSync()
{
    QFETCH(bool, viaOk);
    QFETCH(int, result);
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    CZPObject* first = dialog.devices[1];
    CZPObject* second = dialog.devices[2];
    first->beepInfo.duration = 300;
    first->edgeInfo.enable = 1;
    // Two changed records on the same device show that the bits are handled one by one: the beep
    // is written and loses its bit, while the edge fails and keeps its own.
    first->dirtyFlags |= DIRTY_BEEP | DIRTY_EDGE;
    second->beepInfo.frequency = 2000;
    second->dirtyFlags |= DIRTY_BEEP;
    zpsim::Fault silentEdge;
    silentEdge.kind = zpsim::Fault::Silent;
    silentEdge.requestClass = 0x00;
    // Code 35 is the edge write, not the read with code 36, so the dialog has been built without
    // any trouble and only Apply runs into the silence.
    silentEdge.requestCode = 0x35;
    sim->addFault(1, silentEdge);
    for (int dev = 0; dev < kDevices; ++dev)
        sim->clearFrames(dev);
    const int syncsBefore = sim->syncCount(2);

    MessageCatcher catcher;
    if (viaOk)
        dialog.okay();
    else
        dialog.apply();

    // One warning stands for the whole run although device 2 was written without trouble. A
    // success message in addition to it would fail here.
    QCOMPARE(catcher.titles, QStringList{QStringLiteral("Warning!")});
    QCOMPARE(catcher.texts,
             QStringList{QStringLiteral(
                 "\nFailed to communicate with X module.\nPlease contact your supplier.")});
    QCOMPARE(dialog.result(), result);
    QCOMPARE(first->dirtyFlags, DIRTY_EDGE);
    QCOMPARE(second->dirtyFlags, 0);

    const QString beep300 = QStringLiteral("0A 22 00 47 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                           "00 00 2C 01 00 00 00 00 00 00 E8 03 00 00 00 00 00 00");
    const QString edgeOn = QStringLiteral("0A 2A 00 35 64 00 00 00 00 00 00 00 64 00 00 00 00 00 "
                                          "00 00 64 00 00 00 00 00 00 00 64 00 00 00 00 00 00 00 "
                                          "01 00 00 00 00 00 00 00");
    // The beep goes first, with its duration of 300 as 2C 01. The unanswered edge write is sent
    // three times in all, and no sync request follows, because the device has not taken all its
    // changes.
    QCOMPARE(framesHex(1), (QStringList{beep300, edgeOn, edgeOn, edgeOn}));
    QCOMPARE(framesHex(2),
             (QStringList{QStringLiteral("0A 22 00 47 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                         "00 00 C8 00 00 00 00 00 00 00 D0 07 00 00 00 00 00 00"),
                          QStringLiteral("0A 02 00 43")}));
    // Device 2 is handled on its own: device 1's failure before it in the loop neither stops its
    // write nor its sync. Counting from a value taken beforehand leaves out the syncs of earlier
    // cases.
    QCOMPARE(sim->syncCount(2), syncsBefore + 1);
    QCOMPARE(framesHex(0), QStringList());
}

void MainDialogTest::settingPageFollowsMouseModeOnlyOnceWritten_data()
{
    QTest::addColumn<bool>("moduleAnswers");
    QTest::addColumn<QString>("title");
    QTest::newRow("written") << true << QStringLiteral("Message");
    QTest::newRow("write unanswered") << false << QStringLiteral("Warning!");
}

// "Click on Touch" leaves no room for press and hold or right click; the
// Setting page shows that once the module has taken the mode.
void MainDialogTest::settingPageFollowsMouseModeOnlyOnceWritten()
{
    QFETCH(bool, moduleAnswers);
    QFETCH(QString, title);
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    auto* setting = qobject_cast<CSettingTab*>(dialog.pages[0]);
    auto* misc = qobject_cast<CBasicTab*>(dialog.pages[4]);
    QVERIFY(setting && misc);
    // The group must be usable to begin with, otherwise finding it disabled after the write would
    // prove nothing.
    QVERIFY(setting->functionGroup->isEnabled());
    if (!moduleAnswers) {
        zpsim::Fault silentMode;
        silentMode.requestClass = 0x00;
        // Code 44 is the write of the mouse mode. With it unanswered the mode chosen on the Misc
        // page never reaches the module, and the Setting page has to stay as it was.
        silentMode.requestCode = 0x44;
        sim->addFault(0, silentMode);
    }
    misc->changeButton->click(); // Normal -> Click on Touch
    sim->clearFrames(0);

    MessageCatcher catcher;
    dialog.apply();
    QCOMPARE(catcher.titles, QStringList{title});
    // The two rows expect opposite results after the same click, so the page must follow the
    // outcome of the write and not the choice in the widget.
    QCOMPARE(setting->functionGroup->isEnabled(), !moduleAnswers);
    const QString modeFrame = QStringLiteral("0A 0A 00 44 01 00 00 00 00 00 00 00");
    // A write that is answered goes out once and is followed by the sync request. One that is not
    // goes out three times and ends there.
    const QStringList expected = moduleAnswers
                                     ? QStringList{modeFrame, QStringLiteral("0A 02 00 43")}
                                     : QStringList{modeFrame, modeFrame, modeFrame};
    QCOMPARE(framesHex(0), expected);
}

// Slot 1 is not the active device, so no page writes its widgets over it.
void MainDialogTest::changedRecordsGoInFixedOrderThenOneSync()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    CZPObject* device = dialog.devices[1];
    // All six bits are set at once, so the order of the frames can only come from Apply itself and
    // not from the order in which edits were made.
    device->dirtyFlags =
        DIRTY_EDGE | DIRTY_RECT | DIRTY_RIGHT_CLICK | DIRTY_HOLD | DIRTY_MOUSE_MODE | DIRTY_BEEP;
    sim->clearFrames(1);

    MessageCatcher catcher;
    dialog.apply();
    QCOMPARE(catcher.titles, QStringList{QStringLiteral("Message")});
    QCOMPARE(device->dirtyFlags, 0);
    QStringList requests; // class and code of each frame
    for (const QString& frame : framesHex(1))
        requests << frame.mid(6, 5);
    QCOMPARE(requests,
             (QStringList{QStringLiteral("00 47"), QStringLiteral("00 44"), QStringLiteral("00 39"),
                          QStringLiteral("00 37"), QStringLiteral("00 40"), QStringLiteral("00 35"),
                          QStringLiteral("00 43")}));
}

// The Display page refuses a customised area whose Left lies right of its
// Right: neither Apply nor OK may then send anything, of any device, nor
// report success; OK leaves the dialog open for the correction.
void MainDialogTest::rejectedCustomisedAreaSendsNothingAndOkStays()
{
    InstanceSegment segment;
    CZentapad dialog(segment.id, segment.addr, nullptr);
    dialog.show();
    auto* split = qobject_cast<CSplitTab*>(dialog.pages[2]);
    QVERIFY(split);
    CZPObject* other = dialog.devices[1];
    // A second device with a valid pending change shows that the refusal comes before anything is
    // sent. If devices were written while the pages were still being checked, this edge record
    // could slip out.
    other->edgeInfo.enable = 1;
    other->dirtyFlags |= DIRTY_EDGE;
    split->customizedRadio->click();
    // Left 1000 against Right 500 is refused by the comparison of the two. Each number by itself
    // lies within the 0 to 2047 range of the edits.
    split->leftEdit->setText(QStringLiteral("1000"));
    split->rightEdit->setText(QStringLiteral("0500"));
    for (int dev = 0; dev < kDevices; ++dev)
        sim->clearFrames(dev);
    const QString order =
        QStringLiteral("\nThe value of Right-Bottom must be bigger than the value of Left-Top.");

    MessageCatcher catcher;
    dialog.apply();
    dialog.okay();
    QCOMPARE(catcher.texts, (QStringList{order, order}));
    QVERIFY(dialog.isVisible());
    for (int dev = 0; dev < kDevices; ++dev)
        QCOMPARE(framesHex(dev), QStringList());
    // The refused area must not reach the device object either: the mode is still the full one and
    // no bit is set, so a later Apply has nothing half-taken to send.
    QCOMPARE(dialog.devices[0]->rectInfo.mode, int64_t(SPLIT_FULL));
    QCOMPARE(dialog.devices[0]->dirtyFlags, 0);
    QCOMPARE(other->dirtyFlags, DIRTY_EDGE);

    split->leftEdit->setText(QStringLiteral("0200"));
    dialog.okay();
    // The first two texts are the refusals from above, so mid(2) leaves what the corrected attempt
    // added, a single success message.
    QCOMPARE(catcher.texts.mid(2),
             QStringList{QStringLiteral("\nNew setting(s) applied successfully.")});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(framesHex(0).size(), 2); // the area, then the sync request
    QCOMPARE(framesHex(1).size(), 2); // the edge, then the sync request
    QCOMPARE(sim->record(0, zpsim::kRect),
             zpsim::hex("09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                        "C8 00 00 00 F4 01 00 00 00 00 00 00 FF 07 00 00"));
}

void MainDialogTest::messageBoxButtonSpeaksTheCataloguesLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("translated");
    QTest::newRow("chinese china") << QStringLiteral("zh_CN") << true;
    QTest::newRow("chinese taiwan") << QStringLiteral("zh_TW") << true;
    // The English variant is chosen: the button stays English with it.
    QTest::newRow("german") << QStringLiteral("de_DE") << false;
}

// A box's Ok button is the toolkit's own text, from the toolkit's catalogue
// (Debian's qt6-translations-l10n).
void MainDialogTest::messageBoxButtonSpeaksTheCataloguesLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    qInitResources_Zentapad();
    // The default locale has to be set first, because InstallTranslations is given only the two
    // translators and has to find the language by itself.
    QLocale::setDefault(QLocale(locale));
    QString ok;
    {
        QTranslator own;
        QTranslator toolkit;
        InstallTranslations(&own, &toolkit);
        // The button's text is fetched when the box is made, so both translators must be installed
        // by then. The box is never shown.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Message"), QString(),
                        QMessageBox::Ok);
        ok = box.button(QMessageBox::Ok)->text();
        QCoreApplication::removeTranslator(&toolkit);
        QCoreApplication::removeTranslator(&own);
    }
    // The default locale belongs to the whole program. Without this later cases, which compare
    // English texts, would depend on the row that ran last.
    QLocale::setDefault(QLocale::c());
    // Some platforms mark a shortcut letter with an ampersand. Left in, it would make an English
    // &OK differ from OK and count as translated.
    ok.remove(QLatin1Char('&'));
    QVERIFY2((ok != QStringLiteral("OK")) == translated, qPrintable(ok));
}

void MainDialogTest::noPageShowsEnglishUnderChineseCatalogue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("chinese china") << QStringLiteral("zh_CN");
    QTest::newRow("chinese taiwan") << QStringLiteral("zh_TW");
}

// Catches a page text that is not translated, or translated in a context the
// catalogue does not hold it under.
void MainDialogTest::noPageShowsEnglishUnderChineseCatalogue()
{
    QFETCH(QString, locale);
    const QSet<QString> english = englishTexts();
    // Makes sure the catalogue was really read. With an empty set the list of leftovers would be
    // empty too, and the case would pass without checking anything.
    QVERIFY(english.contains(QStringLiteral("Touch Controller List")));
    qInitResources_Zentapad();
    QLocale::setDefault(QLocale(locale));
    QTranslator translator;
    // The path is the same for both rows. Which language's variant of the resource it opens
    // depends on the default locale, so the locale is set before the load.
    QVERIFY(translator.load(QStringLiteral(":/lang/lang_en_US")));
    QCoreApplication::installTranslator(&translator);
    QStringList shown;
    {
        InstanceSegment segment;
        CZentapad dialog(segment.id, segment.addr, nullptr);
        // The texts are copied into a list while the dialog exists, so the dialog can go before
        // the translator is removed and the comparison needs no widgets.
        shown = shownTexts(&dialog);
    }
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale::c());

    // This text has to turn up in its source form, which also shows that labels on the pages were
    // really collected and the list is not empty.
    QVERIFY(shown.contains(QStringLiteral("Type:"))); // has no entry: stays
    QStringList left;
    for (const QString& text : shown) {
        if (english.contains(text))
            left << text;
    }
    // The leftover texts are joined into the failure message, so one run names all untranslated
    // texts and not just the first.
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(" | "))));
}

QTEST_MAIN(MainDialogTest)
#include "main_test.moc"
