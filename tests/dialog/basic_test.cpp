// The Misc page on its own: how it shows a device's beep and mouse-mode
// records and enables its controls, what UpdateData(TRUE) writes back, the
// mouse-mode cycle, event nodes, and its texts from the catalogue.

#include <cstring>
#include <memory>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include "basic.h"
#include "clock.h"
#include "device.h"
#include "lcdrange.h"
#include "records.h"
#include "table.h"

// Drives the Misc page against device objects that have no peer, so only their records in memory
// change. A test fills the records, builds a page on the device, works its widgets and compares
// widgets or records. UpdateData(FALSE) fills the widgets from the working device and
// UpdateData(TRUE) writes differences back and marks them dirty, while SetWorkingInfo merely
// changes which device is meant. For the text test the catalogue must be installed before the page
// is built.
int qInitResources_Zentapad();

namespace {

// A device object without a peer: its port attaches no ring, so it only
// carries the records the page edits.
std::unique_ptr<CZPObject> makeDevice(const char* node = "/dev/ttyS0")
{
    tagShareInfo tx{};
    tagShareInfo rx{};
    // The struct starts zeroed and the last byte is never written, so the name stays terminated
    // even if the node is too long and gets cut.
    std::strncpy(tx.name, node, sizeof tx.name - 1);
    return std::make_unique<CZPObject>(&tx, &rx);
}

// In source, bit 0 is the system beep and bit 1 the sound card; in when, bit 0 is touch and bit 1
// release. The default frequency and duration lie inside the widgets' ranges, so they come back
// unchanged from a test that is about something else.
void setBeep(CZPObject& device, int64_t source, int64_t when, int64_t frequency = 1000,
             int64_t duration = 200)
{
    device.beepInfo.source = source;
    device.beepInfo.when = when;
    device.beepInfo.frequency = frequency;
    device.beepInfo.duration = duration;
}

// "system-" unchecks "Beep from System Beep", "sound+" checks "Beep from Sound
// Card", "touch-"/"release+" the "when" boxes, "change" presses "Change",
// "freq=1500"/"dur=100" set the value widgets.
void act(CBasicTab& page, const QString& actions)
{
    // Steps run from left to right. Empty parts are skipped, so an empty string leaves the page
    // untouched.
    const auto steps = actions.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        if (step == QLatin1String("change")) {
            // click() does nothing on a disabled button, just as for a user.
            page.changeButton->click();
        } else if (step.startsWith(QLatin1String("freq="))) {
            page.frequencyRange->setValue(step.mid(5).toInt());
        } else if (step.startsWith(QLatin1String("dur="))) {
            page.durationRange->setValue(step.mid(4).toInt());
        } else {
            // The last character is the sign and the rest names the box: "touch-" gives "touch"
            // and off.
            const bool on = step.endsWith(QLatin1Char('+'));
            const QString box = step.chopped(1);
            // Any name other than the first three lands on the release box, so a new name needs a
            // branch of its own.
            QCheckBox* check = box == QLatin1String("system")  ? page.systemBeepCheck
                               : box == QLatin1String("sound") ? page.soundCardCheck
                               : box == QLatin1String("touch") ? page.touchCheck
                                                               : page.releaseCheck;
            // setChecked also works on a disabled box and emits toggled but not clicked, so the
            // page has to follow the state and not the mouse.
            check->setChecked(on);
        }
    }
}

// Enabling as a string, so a failing row shows every widget at once:
// group, touch, release; upper case = enabled.
QString enabling(const CBasicTab& page)
{
    // For example "gTR" means the system beep group is disabled while the touch and release boxes
    // are enabled.
    QString s;
    s += page.systemBeepGroup->isEnabled() ? QLatin1Char('G') : QLatin1Char('g');
    s += page.touchCheck->isEnabled() ? QLatin1Char('T') : QLatin1Char('t');
    s += page.releaseCheck->isEnabled() ? QLatin1Char('R') : QLatin1Char('r');
    return s;
}

// The check marks in the order system, sound card, touch, release, with a dash for an unchecked
// box: source 2 with when 1 reads "-ST-".
QString checks(const CBasicTab& page)
{
    QString s;
    s += page.systemBeepCheck->isChecked() ? QLatin1Char('Y') : QLatin1Char('-');
    s += page.soundCardCheck->isChecked() ? QLatin1Char('S') : QLatin1Char('-');
    s += page.touchCheck->isChecked() ? QLatin1Char('T') : QLatin1Char('-');
    s += page.releaseCheck->isChecked() ? QLatin1Char('R') : QLatin1Char('-');
    return s;
}

// The built-in catalogue in the variant of `locale`, installed for the
// lifetime of the object, as the program installs it before building pages.
class Catalogue
{
public:
    explicit Catalogue(const QString& locale)
    {
        // Registered here because this program's initTestCase does not do it, and the load below
        // reads from the resources.
        qInitResources_Zentapad();
        // Has to come before the load: the path is the same for every locale, and the default
        // locale selects the variant.
        QLocale::setDefault(QLocale(locale));
        loaded = translator.load(QStringLiteral(":/lang/lang_en_US"));
        QCoreApplication::installTranslator(&translator);
    }
    // A test declares this object before its page, so the page is destroyed first and the
    // catalogue covers its whole life.
    ~Catalogue()
    {
        QCoreApplication::removeTranslator(&translator);
        QLocale::setDefault(QLocale::c());
    }
    QString translate(const char* source) const
    {
        // Asks the catalogue directly in the page's context. A missing entry gives an empty string
        // here, whereas tr() would fall back to the source text and hide the gap.
        return translator.translate("CBasicTab", source);
    }

    QTranslator translator;
    // For the test to check before it compares texts, since a catalogue that failed to load
    // translates nothing.
    bool loaded = false;
};

// Takes the first label found below the range, which must have one. The number display is not a
// QLabel, so it cannot be picked by mistake.
QString captionOf(const LCDRange* range)
{
    return range->findChildren<QLabel*>().value(0)->text();
}

// Where a widget stands in its parent's layout: "grid row,column" or "box index"
// (spacings count as items of a box).
QString placeOf(QWidget* widget)
{
    // Needs a widget whose parent has a layout. indexOf looks only at direct items, so a widget in
    // a nested layout would read "box -1".
    QLayout* layout = widget->parentWidget()->layout();
    const int index = layout->indexOf(widget);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // getItemPosition insists on the spans too; they are not compared.
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return QStringLiteral("grid %1,%2").arg(row).arg(column);
    }
    return QStringLiteral("box %1").arg(index);
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Devices and page are built inside each run, so rows do not influence one another.
class CBasicTabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageShowsRecordWithEnablingOfItsSources_data();
    void pageShowsRecordWithEnablingOfItsSources();
    void userTogglingKeepsEnablingInvariant_data();
    void userTogglingKeepsEnablingInvariant();
    void updateWritesOnlyWhatDiffers_data();
    void updateWritesOnlyWhatDiffers();
    void changeCyclesTheFourMouseModes_data();
    void changeCyclesTheFourMouseModes();
    void changeIsDisabledForEventNodes_data();
    void changeIsDisabledForEventNodes();
    void workingDeviceSwapRefillsOnlyOnUpdate();
    void widgetsStandInTheirPlaces_data();
    void widgetsStandInTheirPlaces();
    void textsComeFromTheCatalogueOfThePage_data();
    void textsComeFromTheCatalogueOfThePage();
};

// Runs once before the other slots, so no device is destroyed at the full time scale.
void CBasicTabTest::initTestCase()
{
    // A device object without a peer still stops its port on destruction,
    // and that request times out; keep it short.
    zentapad::SetTimeScale(0.001);
}

void CBasicTabTest::pageShowsRecordWithEnablingOfItsSources_data()
{
    QTest::addColumn<int>("previousSource"); // -1 = a freshly built page
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("expectedChecks");
    QTest::addColumn<QString>("expectedEnabling");

    // The rule behind the last column: the group follows the system beep bit alone, while touch
    // and release are enabled as soon as either source is on. The check marks still show the
    // record when their boxes are disabled.
    QTest::newRow("no source, both whens") << -1 << 0 << 3 << "--TR"
                                           << "gtr";
    QTest::newRow("sound card only") << -1 << 2 << 1 << "-ST-"
                                     << "gTR";
    QTest::newRow("system only") << -1 << 1 << 2 << "Y--R"
                                 << "GTR";
    QTest::newRow("both sources") << -1 << 3 << 0 << "YS--"
                                  << "GTR";
    QTest::newRow("nothing") << -1 << 0 << 0 << "----"
                             << "gtr";
    // From here on the page has shown another device first. A page that only ever enables or only
    // ever disables its widgets would pass the rows above but not these.
    QTest::newRow("both to none") << 3 << 0 << 3 << "--TR"
                                  << "gtr";
    QTest::newRow("system to sound card") << 1 << 2 << 0 << "-S--"
                                          << "gTR";
    QTest::newRow("none to system") << 0 << 1 << 0 << "Y---"
                                    << "GTR";
    QTest::newRow("none to sound card") << 0 << 2 << 0 << "-S--"
                                        << "gTR";
}

void CBasicTabTest::pageShowsRecordWithEnablingOfItsSources()
{
    QFETCH(int, previousSource);
    QFETCH(int, source);
    QFETCH(int, when);
    QFETCH(QString, expectedChecks);
    QFETCH(QString, expectedEnabling);

    auto previous = makeDevice();
    auto device = makeDevice();
    setBeep(*device, source, when, 1555, 150);
    // With no previous source the page is built straight on the device, which tests the filling
    // done by the constructor; otherwise the refill is tested.
    CBasicTab page(previousSource < 0 ? device.get() : previous.get());
    if (previousSource >= 0) {
        // The page already exists at this point, so the update after it is needed to bring the
        // changed record into the widgets. Both when bits are set, so rows with a when of 0 also
        // prove that old check marks are cleared.
        setBeep(*previous, previousSource, 3);
        page.UpdateData(FALSE);
        page.SetWorkingInfo(device.get());
        page.UpdateData(FALSE);
    }

    QCOMPARE(checks(page), expectedChecks);
    QCOMPARE(enabling(page), expectedEnabling);
    // A disabled group still shows the device's values, truncated to tens.
    QCOMPARE(page.frequencyRange->value(), 1555);
    // Only the display is cut: 1555 shows as 1550 while the value stays 1555. Were the value
    // itself rounded, an untouched page would write back a change.
    QCOMPARE(page.frequencyRange->findChild<QLCDNumber*>()->intValue(), 1550);
    QCOMPARE(page.durationRange->value(), 150);
}

void CBasicTabTest::userTogglingKeepsEnablingInvariant_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("expectedEnabling");

    // Source 3 without the system beep leaves the sound card, so the group goes grey but touch and
    // release stay usable.
    QTest::newRow("system off, sound card on") << 3 << "system-"
                                               << "gTR";
    QTest::newRow("both off") << 3 << "system-,sound-"
                              << "gtr";
    QTest::newRow("sound card off, system on") << 3 << "sound-"
                                               << "GTR";
    QTest::newRow("system on from none") << 0 << "system+"
                                         << "GTR";
    QTest::newRow("sound card on from none") << 0 << "sound+"
                                             << "gTR";
    // Passes through a state with no source at all, so everything is disabled and has to be
    // enabled again.
    QTest::newRow("system back on") << 1 << "system-,system+"
                                    << "GTR";
}

void CBasicTabTest::userTogglingKeepsEnablingInvariant()
{
    QFETCH(int, source);
    QFETCH(QString, actions);
    QFETCH(QString, expectedEnabling);

    auto device = makeDevice();
    setBeep(*device, source, 0);
    CBasicTab page(device.get());
    act(page, actions);
    // No UpdateData comes before this, so the enabling must follow the boxes at once.
    QCOMPARE(enabling(page), expectedEnabling);
}

void CBasicTabTest::updateWritesOnlyWhatDiffers_data()
{
    QTest::addColumn<QVector<qint64>>("record"); // source, when, frequency, duration, mode
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QVector<qint64>>("expected");
    QTest::addColumn<int>("expectedDirty"); // on top of the edge bit set before

    using R = QVector<qint64>;
    // Disabled boxes still count with their check marks: a when of 3 must not turn into 0 because
    // no source is on.
    QTest::newRow("nothing changed, disabled whens")
        << R{0, 3, 1000, 200, 0} << "" << R{0, 3, 1000, 200, 0} << 0;
    // Bit 2 of both fields has no widget on the page and has to survive the write.
    QTest::newRow("unread bits are kept")
        << R{0x5, 0x7, 1000, 200, 0} << "" << R{0x5, 0x7, 1000, 200, 0} << 0;
    // The display shows 1550 here, yet neither the record nor the dirty flags may change.
    QTest::newRow("frequency between tens")
        << R{1, 0, 1555, 200, 0} << "" << R{1, 0, 1555, 200, 0} << 0;
    QTest::newRow("frequency") << R{1, 0, 1000, 200, 0} << "freq=1500" << R{1, 0, 1500, 200, 0}
                               << DIRTY_BEEP;
    QTest::newRow("duration") << R{1, 0, 1000, 200, 0} << "dur=100" << R{1, 0, 1000, 100, 0}
                              << DIRTY_BEEP;
    // The widgets limit what they are given, so a frequency of 0 becomes 500 and a duration of
    // 1000 becomes 500. The limited values differ from the record and are therefore written.
    QTest::newRow("values outside the widgets")
        << R{1, 0, 0, 1000, 0} << "" << R{1, 0, 500, 500, 0} << DIRTY_BEEP;
    // The values must be limited before they are narrowed to int. Cut to 32 bits they would be
    // 1000 and 100, both inside the ranges, instead of the expected ends 2000 and 50.
    QTest::newRow("values beyond int") << R{1, 0, 0x100000000LL + 1000, -0x100000000LL + 100, 0}
                                       << "" << R{1, 0, 2000, 50, 0} << DIRTY_BEEP;
    // Only bit 0 is cleared: 0x5 becomes 0x4.
    QTest::newRow("system off keeps other source bits")
        << R{0x5, 0, 1000, 200, 0} << "system-" << R{0x4, 0, 1000, 200, 0} << DIRTY_BEEP;
    QTest::newRow("sound card on")
        << R{0x1, 0, 1000, 200, 0} << "sound+" << R{0x3, 0, 1000, 200, 0} << DIRTY_BEEP;
    // Only bit 0 is added: 0x6 becomes 0x7.
    QTest::newRow("touch on keeps other when bits")
        << R{1, 0x6, 1000, 200, 0} << "touch+" << R{1, 0x7, 1000, 200, 0} << DIRTY_BEEP;
    QTest::newRow("release off") << R{1, 0x3, 1000, 200, 0} << "release-" << R{1, 0x1, 1000, 200, 0}
                                 << DIRTY_BEEP;
    // Dirty depends on the final state compared with the record, not on whether a box was touched.
    QTest::newRow("toggled back") << R{1, 1, 1000, 200, 0} << "touch-,touch+"
                                  << R{1, 1, 1000, 200, 0} << 0;
    QTest::newRow("one mode on") << R{0, 0, 1000, 200, 2} << "change" << R{0, 0, 1000, 200, 3}
                                 << DIRTY_MOUSE_MODE;
    // The cycle 2, 3, 0, 1, 2 ends where it began, so nothing is marked.
    QTest::newRow("four modes on")
        << R{0, 0, 1000, 200, 2} << "change,change,change,change" << R{0, 0, 1000, 200, 2} << 0;
    // A mode outside 0 to 3 is neither advanced nor replaced by the mode the label happens to
    // show.
    QTest::newRow("unknown mode") << R{0, 0, 1000, 200, 7} << "change" << R{0, 0, 1000, 200, 7}
                                  << 0;
    // Mode 3 wraps to 0, and the two records are marked by separate bits in the same update.
    QTest::newRow("beep and mode") << R{1, 0, 1000, 200, 3} << "freq=600,change"
                                   << R{1, 0, 600, 200, 0} << (DIRTY_BEEP | DIRTY_MOUSE_MODE);
}

void CBasicTabTest::updateWritesOnlyWhatDiffers()
{
    QFETCH(QVector<qint64>, record);
    QFETCH(QString, actions);
    QFETCH(QVector<qint64>, expected);
    QFETCH(int, expectedDirty);

    auto device = makeDevice();
    setBeep(*device, record[0], record[1], record[2], record[3]);
    device->mouseMode.mode = record[4];
    // An unrelated bit set beforehand, to show that the update adds its bits and keeps those
    // already there.
    device->dirtyFlags = DIRTY_EDGE;
    CBasicTab page(device.get());
    act(page, actions);

    page.UpdateData(TRUE);

    const tagBeepInfo& beep = device->beepInfo;
    // Same order as the record column. The extra parentheses keep the commas inside the braces
    // from being read as separators of the macro's arguments.
    QCOMPARE((QVector<qint64>{beep.source, beep.when, beep.frequency, beep.duration,
                              device->mouseMode.mode}),
             expected);
    QCOMPARE(device->dirtyFlags, DIRTY_EDGE | expectedDirty);
}

void CBasicTabTest::changeCyclesTheFourMouseModes_data()
{
    QTest::addColumn<int>("previousMode"); // -1 = a freshly built page
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expectedLabel");

    QTest::newRow("normal") << -1 << 0 << 1 << "Normal"
                            << "Click on Touch";
    QTest::newRow("click on touch") << -1 << 1 << 1 << "Click on Touch"
                                    << "Click on Release";
    // One press goes from mode 2 to 3, the last of the four.
    QTest::newRow("click on release") << -1 << 2 << 1 << "Click on Release"
                                      << "Desktop";
    // Two presses go from 2 over 3 back to 0.
    QTest::newRow("desktop wraps") << -1 << 2 << 2 << "Click on Release"
                                   << "Normal";
    // A fresh page has no earlier mode to show, so an unknown one leaves it at "Normal", and the
    // press changes nothing.
    QTest::newRow("unknown mode on fresh page") << -1 << 7 << 1 << "Normal"
                                                << "Normal";
    // Here the page showed mode 1 before, and the unknown mode leaves that text standing.
    QTest::newRow("unknown mode keeps label") << 1 << 7 << 1 << "Click on Touch"
                                              << "Click on Touch";
}

void CBasicTabTest::changeCyclesTheFourMouseModes()
{
    QFETCH(int, previousMode);
    QFETCH(int, mode);
    QFETCH(int, presses);
    QFETCH(QString, shown);
    QFETCH(QString, expectedLabel);

    auto previous = makeDevice();
    // For a fresh page this is -1, but then the page is never given this device.
    previous->mouseMode.mode = previousMode;
    auto device = makeDevice();
    device->mouseMode.mode = mode;
    CBasicTab page(previousMode < 0 ? device.get() : previous.get());
    // On a fresh page this names the same device again, so both kinds of row can share the steps
    // that follow.
    page.SetWorkingInfo(device.get());
    page.UpdateData(FALSE);
    QCOMPARE(page.modeLabel->text(), shown);

    for (int i = 0; i < presses; ++i) {
        page.changeButton->click();
    }
    // The label moves with each press, before anything is written.
    QCOMPARE(page.modeLabel->text(), expectedLabel);
    // Only Apply writes the mode.
    QCOMPARE(device->mouseMode.mode, static_cast<int64_t>(mode));
}

void CBasicTabTest::changeIsDisabledForEventNodes_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("event node") << "/dev/input/event5" << false;
    // The prefix alone is enough; no number has to follow it.
    QTest::newRow("bare prefix") << "/dev/input/event" << false;
    // A shorter name must not match, which a comparison over only the node's own length would let
    // through. The empty node below covers the extreme case.
    QTest::newRow("one character short") << "/dev/input/even" << true;
    QTest::newRow("mouse node") << "/dev/input/mouse0" << true;
    QTest::newRow("serial node") << "/dev/ttyS0" << true;
    QTest::newRow("empty") << "" << true;
}

void CBasicTabTest::changeIsDisabledForEventNodes()
{
    QFETCH(QString, node);
    QFETCH(bool, enabled);

    // Start from the opposite state, so the page must set it either way.
    auto other = makeDevice(enabled ? "/dev/input/event0" : "/dev/ttyS1");
    // The temporary byte array lives until the end of this statement, so the pointer is valid for
    // the whole call.
    auto device = makeDevice(node.toLatin1().constData());
    CBasicTab page(other.get());
    // Confirms the opposite starting state; without it the last check could pass on a page that
    // never changes the button.
    QCOMPARE(page.changeButton->isEnabled(), !enabled);
    page.SetWorkingInfo(device.get());
    page.UpdateData(FALSE);
    QCOMPARE(page.changeButton->isEnabled(), enabled);
}

void CBasicTabTest::workingDeviceSwapRefillsOnlyOnUpdate()
{
    auto first = makeDevice();
    auto second = makeDevice();
    setBeep(*first, 1, 0, 1000);
    setBeep(*second, 1, 0, 1800);
    CBasicTab page(first.get());
    page.frequencyRange->setValue(700);

    // What the General page does when the user picks another device.
    page.UpdateData(TRUE);
    page.SetWorkingInfo(second.get());
    // Changing the working device alone leaves the widgets as they were. An UpdateData(TRUE) at
    // this point would write the first device's 700 into the second, so the refill has to follow.
    QCOMPARE(page.frequencyRange->value(), 700);
    page.UpdateData(FALSE);

    QCOMPARE(first->beepInfo.frequency, 700);
    QCOMPARE(first->dirtyFlags, DIRTY_BEEP);
    QCOMPARE(page.frequencyRange->value(), 1800);
    // The refill moves the widgets from 700 to 1800, but that must not count as an edit by the
    // user.
    QCOMPARE(second->dirtyFlags, 0);
}

void CBasicTabTest::widgetsStandInTheirPlaces_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("place");

    QTest::newRow("function group") << "function"
                                    << "box 0";
    QTest::newRow("system beep group") << "systemBeep"
                                       << "box 1";
    QTest::newRow("mouse mode group") << "mouseMode"
                                      << "box 2";
    // In the grid, column 0 holds the two sources and column 1 the two moments, touch above
    // release.
    QTest::newRow("system beep check") << "systemBeepCheck"
                                       << "grid 0,0";
    QTest::newRow("sound card check") << "soundCardCheck"
                                      << "grid 1,0";
    QTest::newRow("touch check") << "touchCheck"
                                 << "grid 0,1";
    QTest::newRow("release check") << "releaseCheck"
                                   << "grid 1,1";
    QTest::newRow("frequency above duration") << "frequency"
                                              << "box 0";
    QTest::newRow("duration") << "duration"
                              << "box 1";
    QTest::newRow("mode name after its caption") << "modeLabel"
                                                 << "box 2";
    QTest::newRow("change button last but the spacing") << "change"
                                                        << "box 3";
}

void CBasicTabTest::widgetsStandInTheirPlaces()
{
    QFETCH(QString, widget);
    QFETCH(QString, place);

    auto device = makeDevice();
    CBasicTab page(device.get());
    const QMap<QString, QWidget*> widgets{
        {QStringLiteral("function"), page.functionGroup},
        {QStringLiteral("systemBeep"), page.systemBeepGroup},
        {QStringLiteral("mouseMode"), page.mouseModeGroup},
        {QStringLiteral("systemBeepCheck"), page.systemBeepCheck},
        {QStringLiteral("soundCardCheck"), page.soundCardCheck},
        {QStringLiteral("touchCheck"), page.touchCheck},
        {QStringLiteral("releaseCheck"), page.releaseCheck},
        {QStringLiteral("frequency"), page.frequencyRange},
        {QStringLiteral("duration"), page.durationRange},
        {QStringLiteral("modeLabel"), page.modeLabel},
        {QStringLiteral("change"), page.changeButton},
    };
    // The name in a row must be a key of the map: value() gives null for an unknown one, and
    // placeOf needs a real widget.
    QCOMPARE(placeOf(widgets.value(widget)), place);
}

void CBasicTabTest::textsComeFromTheCatalogueOfThePage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("frequencyCaption"); // empty = whatever the catalogue says

    // The source text is "Frequency: ( Hz )", so the missing inner spaces prove that even the
    // English caption comes from the catalogue and not from the code.
    QTest::newRow("english drops the inner spaces") << "en_US"
                                                    << "Frequency: (Hz)";
    QTest::newRow("simplified chinese") << "zh_CN"
                                        << "";
    QTest::newRow("traditional chinese") << "zh_TW"
                                         << "";
}

void CBasicTabTest::textsComeFromTheCatalogueOfThePage()
{
    QFETCH(QString, locale);
    QFETCH(QString, frequencyCaption);

    // Installed before the page is built, because the page takes its texts during construction.
    Catalogue catalogue(locale);
    QVERIFY(catalogue.loaded);
    auto device = makeDevice();
    CBasicTab page(device.get());
    // Moves the label on to "Click on Touch", so a text that is set after construction is checked
    // as well.
    page.changeButton->click();

    // The caption of the current mode is the label that is not modeLabel; testing for that avoids
    // relying on the order in which the children are found.
    const auto labels = page.mouseModeGroup->findChildren<QLabel*>();
    const QString currentMode =
        labels.value(0) == page.modeLabel ? labels.value(1)->text() : labels.value(0)->text();
    // Each shown text is paired with its source string, which is the key for looking up the
    // expected translation.
    const QList<std::pair<QString, const char*>> shown{
        {page.functionGroup->title(), "Function"},
        {page.systemBeepCheck->text(), "Beep from System Beep"},
        {page.soundCardCheck->text(), "Beep from Sound Card"},
        {page.touchCheck->text(), "Beep on Touch"},
        {page.releaseCheck->text(), "Beep on Release"},
        {page.systemBeepGroup->title(), "System Beep"},
        {captionOf(page.frequencyRange), "Frequency: ( Hz )"},
        {captionOf(page.durationRange), "Duration: ( ms )"},
        {page.mouseModeGroup->title(), "Mouse Mode"},
        {currentMode, "Current Mode:"},
        {page.changeButton->text(), "Change"},
        {page.modeLabel->text(), "Click on Touch"},
    };
    for (const auto& [text, source] : shown) {
        const QString expected = catalogue.translate(source);
        // An empty result means the catalogue has no entry for this source, and the message names
        // it.
        QVERIFY2(!expected.isEmpty(), source);
        QCOMPARE(text, expected);
    }
    if (!frequencyCaption.isEmpty()) {
        QCOMPARE(captionOf(page.frequencyRange), frequencyCaption);
    } else {
        // Without a fixed caption to compare with, it is enough that the text differs from the
        // source, so an entry left untranslated would fail.
        QVERIFY(captionOf(page.frequencyRange) != QLatin1String("Frequency: ( Hz )"));
    }
}

// The main made here creates a QApplication before any slot runs. The include after it brings in
// the moc code for the class defined in this source file.
QTEST_MAIN(CBasicTabTest)
#include "basic_test.moc"
