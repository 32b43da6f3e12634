// The Setting page on its own: enabling by mouse mode and node, reloading
// for another device, its value widgets, what Apply writes back, its texts.

#include <cstring>
#include <memory>

#include <QCheckBox>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QTest>
#include <QTranslator>

#include "clock.h"
#include "device.h"
#include "lcdrange.h"
#include "records.h"
#include "setting.h"
#include "table.h"

// Builds a settings page over device records held in memory and checks which widgets are enabled,
// what they show and what goes back to the record. A record is filled first and the page's
// constructor loads it; from then on UpdateData(FALSE) copies record to widgets and
// UpdateData(TRUE) copies widgets to record. Data functions supply rows that pair a starting
// record with the expected result, and the test of the same name runs once per row. The record's
// dirtyFlags tell which parts a write-back changed. Resources are registered once up front,
// because the caption test loads its catalogue from them.
int qInitResources_Zentapad();

namespace {

// A device object without a peer: zeroed ring descriptors attach nothing.
struct Device
{
    // The object is given the addresses of both descriptors, so they are declared before it:
    // members are destroyed in reverse order, and the descriptors outlive the object.
    tagShareInfo tx{};
    tagShareInfo rx{};
    std::unique_ptr<CZPObject> object;

    Device(const char* node, int64_t mode, int16_t holdEnable, int16_t clickEnable)
    {
        // The fields below must be set before a page is built on this object, since the page's
        // constructor already reads them.
        object = std::make_unique<CZPObject>(&tx, &rx);
        std::strncpy(object->name, node, DEVICE_NAME_MAX);
        object->mouseMode.mode = mode;
        object->holdInfo.enable = holdEnable;
        object->clickInfo.enable = clickEnable;
    }
};

// What a user can actually use, parents included.
struct Usable
{
    // Rows fill this by position, so reordering the fields silently changes the meaning of every
    // Usable{...} in the tables.
    bool function, holdCheck, rightClickCheck, hold, rightClick;
};

// isEnabled() is false as soon as any ancestor is disabled, whatever the widget's own setting. It
// does not need the page to be shown, so no test here opens a window.
Usable usable(const CSettingTab& tab)
{
    return {tab.functionGroup->isEnabled(), tab.holdCheck->isEnabled(),
            tab.rightClickCheck->isEnabled(), tab.holdGroup->isEnabled(),
            tab.rightClickGroup->isEnabled()};
}

// Compares field by field so that a failure names the widget concerned. A failing QCOMPARE returns
// from this helper only: the row is marked as failed, but the calling test carries on with its
// next statement.
void compareUsable(const CSettingTab& tab, const Usable& want)
{
    const Usable got = usable(tab);
    QCOMPARE(got.function, want.function);
    QCOMPARE(got.holdCheck, want.holdCheck);
    QCOMPARE(got.rightClickCheck, want.rightClickCheck);
    QCOMPARE(got.hold, want.hold);
    QCOMPARE(got.rightClick, want.rightClick);
}

} // namespace

// Lets a QTest column carry the struct. The macro specializes a Qt template, so it has to stand at
// global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Usable)

class SettingPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zentapad::SetTimeScale(0.001);
        // Makes the compiled-in files reachable under ":/" paths;
        // captionsComeFromThePagesCatalogue loads its translation from there.
        qInitResources_Zentapad();
    }

    // QtTest finds these by name through the meta-object: X_data fills the table, then X runs for
    // each row. Both must stay private slots, and renaming one without the other leaves the test
    // without its rows.
    void freshPageEnablesByModeAndNode_data();
    void freshPageEnablesByModeAndNode();
    void reloadFollowsTheNewDevice_data();
    void reloadFollowsTheNewDevice();
    void valueWidgetsTakeTheirCaptionModeRangeAndSteps_data();
    void valueWidgetsTakeTheirCaptionModeRangeAndSteps();
    void checkBoxTakesItsGroupAlong_data();
    void checkBoxTakesItsGroupAlong();
    void applyWritesOnlyWhatDiffers_data();
    void applyWritesOnlyWhatDiffers();
    void captionsComeFromThePagesCatalogue();
};

void SettingPageTest::freshPageEnablesByModeAndNode_data()
{
    QTest::addColumn<QByteArray>("node");
    // The type given here must match exactly what the rows stream in and what QFETCH names, hence
    // the qint64(...) casts around plain literals in the rows.
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<int>("holdEnable");
    QTest::addColumn<int>("clickEnable");
    QTest::addColumn<Usable>("want");

    const QByteArray tty = "/dev/ttyS0";
    const QByteArray event = "/dev/input/event2";
    // Usable: function group, hold box, right-click box, hold group, right-click group.
    QTest::newRow("normal, hold on, click off")
        << tty << qint64(0) << 1 << 0 << Usable{true, true, true, true, false};
    QTest::newRow("normal, hold off, click on")
        << tty << qint64(0) << 0 << 1 << Usable{true, true, true, false, true};
    QTest::newRow("normal, both off")
        << tty << qint64(0) << 0 << 0 << Usable{true, true, true, false, false};
    QTest::newRow("click on touch")
        << tty << qint64(1) << 1 << 1 << Usable{false, false, false, false, false};
    QTest::newRow("click on release")
        << tty << qint64(2) << 0 << 1 << Usable{false, false, false, false, false};
    // The record has hold enabled, yet both the hold box and its group are expected off: the node
    // name wins over the stored value. Right click keeps following its own enable.
    QTest::newRow("event node locks hold")
        << event << qint64(0) << 1 << 1 << Usable{true, false, true, false, true};
    QTest::newRow("event node, click off")
        << event << qint64(0) << 0 << 0 << Usable{true, false, true, false, false};
    // Shows that the lock is not applied to everything under /dev/input.
    QTest::newRow("other input node is free") << QByteArray("/dev/input/mouse0") << qint64(0) << 1
                                              << 0 << Usable{true, true, true, true, false};
    // Desktop and modes the page does not know are shown as Normal.
    QTest::newRow("desktop, both off")
        << tty << qint64(3) << 0 << 0 << Usable{true, true, true, false, false};
    QTest::newRow("desktop, both on")
        << tty << qint64(3) << 1 << 1 << Usable{true, true, true, true, true};
    QTest::newRow("desktop, event node")
        << event << qint64(3) << 0 << 1 << Usable{true, false, true, false, true};
    // This row and the next step just outside the modes 0 to 3 used above, one on each side.
    QTest::newRow("unknown mode") << tty << qint64(-1) << 0 << 0
                                  << Usable{true, true, true, false, false};
    QTest::newRow("mode 4") << tty << qint64(4) << 1 << 0 << Usable{true, true, true, true, false};
}

void SettingPageTest::freshPageEnablesByModeAndNode()
{
    QFETCH(QByteArray, node);
    QFETCH(qint64, mode);
    QFETCH(int, holdEnable);
    QFETCH(int, clickEnable);
    QFETCH(Usable, want);

    // Neither SetWorkingInfo nor UpdateData is called in this test, so whatever the page shows was
    // loaded by its constructor.
    Device dev(node.constData(), mode, int16_t(holdEnable), int16_t(clickEnable));
    CSettingTab tab(dev.object.get());

    compareUsable(tab, want);
    // The device's values are shown whatever can be used.
    QCOMPARE(tab.holdCheck->isChecked(), holdEnable != 0);
    QCOMPARE(tab.rightClickCheck->isChecked(), clickEnable != 0);
}

// Right click is enabled on both devices in the test body, so the last Usable field is true
// wherever the function group is. Only node, mode and the second device's hold enable vary.
void SettingPageTest::reloadFollowsTheNewDevice_data()
{
    QTest::addColumn<QByteArray>("firstNode");
    QTest::addColumn<qint64>("firstMode");
    QTest::addColumn<QByteArray>("secondNode");
    QTest::addColumn<qint64>("secondMode");
    QTest::addColumn<int>("secondHold");
    QTest::addColumn<Usable>("want");

    const QByteArray tty = "/dev/ttyS0";
    const QByteArray event = "/dev/input/event2";
    QTest::newRow("event node to tty, hold on")
        << event << qint64(0) << tty << qint64(0) << 1 << Usable{true, true, true, true, true};
    QTest::newRow("event node to tty, hold off")
        << event << qint64(0) << tty << qint64(0) << 0 << Usable{true, true, true, false, true};
    // Same node on both sides, so the mode alone must switch the whole page off; the next row goes
    // the other way.
    QTest::newRow("mode written 0 to 1")
        << tty << qint64(0) << tty << qint64(1) << 1 << Usable{false, false, false, false, false};
    QTest::newRow("mode written 1 to 0")
        << tty << qint64(1) << tty << qint64(0) << 1 << Usable{true, true, true, true, true};
    // What a Desktop-mode device shows does not depend on the device before.
    QTest::newRow("click on touch to desktop")
        << tty << qint64(1) << tty << qint64(3) << 1 << Usable{true, true, true, true, true};
    QTest::newRow("click on touch to desktop, hold off")
        << tty << qint64(1) << tty << qint64(3) << 0 << Usable{true, true, true, false, true};
}

void SettingPageTest::reloadFollowsTheNewDevice()
{
    QFETCH(QByteArray, firstNode);
    QFETCH(qint64, firstMode);
    QFETCH(QByteArray, secondNode);
    QFETCH(qint64, secondMode);
    QFETCH(int, secondHold);
    QFETCH(Usable, want);

    Device first(firstNode.constData(), firstMode, 1, 1);
    Device second(secondNode.constData(), secondMode, int16_t(secondHold), 1);
    // Set on the second record only, so that reading 11 from the widget after the reload points to
    // that record as the source.
    second.object->holdInfo.range = 11;
    CSettingTab tab(first.object.get());
    tab.SetWorkingInfo(first.object.get());
    // Taken before the swap, to compare against while the page already points at the second device
    // but has not been refilled.
    const Usable before = usable(tab);

    // Swapping the device alone refills nothing.
    tab.SetWorkingInfo(second.object.get());
    QCOMPARE(tab.holdRange->value(), first.object->holdInfo.range);
    QCOMPARE(usable(tab).function, before.function);

    // Does the actual reload: values and enabled states both have to follow the record set by
    // SetWorkingInfo, which therefore comes first.
    tab.UpdateData(FALSE);
    compareUsable(tab, want);
    QCOMPARE(tab.holdRange->value(), 11);
}

using RangeMember = LCDRange* CSettingTab::*;
// A pointer to member lets a row name a widget before any page exists; the test applies it to its
// own page with tab.*widget.
Q_DECLARE_METATYPE(RangeMember)

void SettingPageTest::valueWidgetsTakeTheirCaptionModeRangeAndSteps_data()
{
    // The stored numbers match those the test body writes into the record. All three differ, so a
    // widget bound to the wrong field shows up, and 29 lies above the hold range's maximum of 20,
    // so swapped limits would clamp it.
    QTest::addColumn<RangeMember>("widget");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("shown");         // fine mode shows the value, coarse mode its tens
    QTest::addColumn<QList<int>>("slider"); // minimum, maximum, single step, page step
    using L = QList<int>;

    QTest::newRow("press and hold range")
        << &CSettingTab::holdRange << 17 << QStringLiteral("Range:") << 17 << L{0, 20, 1, 5};
    QTest::newRow("auto right click range")
        << &CSettingTab::rightClickRange << 29 << QStringLiteral("Range:") << 29 << L{0, 30, 1, 5};
    // Coarse read-out: 1555 holds 155 whole tens, so the display reads 1550 while value() still
    // returns 1555.
    QTest::newRow("auto right click time")
        << &CSettingTab::rightClickTime << 1555 << QStringLiteral("Time: ( ms )") << 1550
        << L{500, 3000, 100, 100};
}

void SettingPageTest::valueWidgetsTakeTheirCaptionModeRangeAndSteps()
{
    QFETCH(RangeMember, widget);
    QFETCH(int, stored);
    QFETCH(QString, caption);
    QFETCH(int, shown);
    QFETCH(QList<int>, slider);

    Device dev("/dev/ttyS0", MOUSE_MODE_NORMAL, 1, 1);
    dev.object->holdInfo.range = 17;
    dev.object->clickInfo.range = 29;
    dev.object->clickInfo.time = 1555;
    CSettingTab tab(dev.object.get());
    const LCDRange* range = tab.*widget;

    QCOMPARE(range->value(), stored);
    // Checks the display apart from value() above, because the two differ in coarse mode.
    QCOMPARE(range->findChild<QLCDNumber*>()->intValue(), shown);
    QCOMPARE(range->findChildren<QLabel*>().value(0)->text(), caption);
    const QSlider* s = range->findChild<QSlider*>();
    // Compared as one list, in the order minimum, maximum, single step, page step that the rows
    // use.
    QCOMPARE(QList<int>({s->minimum(), s->maximum(), s->singleStep(), s->pageStep()}), slider);
}

// The enable value goes to both features, and one click then flips just one of them. With enable 0
// and hold false, the right-click group turns on while the hold group stays off.
void SettingPageTest::checkBoxTakesItsGroupAlong_data()
{
    QTest::addColumn<bool>("hold"); // else right click
    QTest::addColumn<int>("enable");
    QTest::addColumn<bool>("groupAfterClick");

    QTest::newRow("check auto right click") << false << 0 << true;
    QTest::newRow("uncheck auto right click") << false << 1 << false;
    QTest::newRow("check press and hold") << true << 0 << true;
    QTest::newRow("uncheck press and hold") << true << 1 << false;
}

void SettingPageTest::checkBoxTakesItsGroupAlong()
{
    QFETCH(bool, hold);
    QFETCH(int, enable);
    QFETCH(bool, groupAfterClick);

    // Normal mode and a tty node keep both boxes usable. That matters because click() does nothing
    // on a disabled button.
    Device dev("/dev/ttyS0", MOUSE_MODE_NORMAL, int16_t(enable), int16_t(enable));
    CSettingTab tab(dev.object.get());
    QCheckBox* box = hold ? tab.holdCheck : tab.rightClickCheck;
    QGroupBox* group = hold ? tab.holdGroup : tab.rightClickGroup;
    QGroupBox* other = hold ? tab.rightClickGroup : tab.holdGroup;

    box->click();

    QCOMPARE(group->isEnabled(), groupAfterClick);
    // The box that was not clicked must leave its group in the starting state.
    QCOMPARE(other->isEnabled(), enable != 0);
    QCOMPARE(dev.object->dirtyFlags, 0); // nothing reaches the record before Apply
}

namespace {

// Starting record and what the user does; -1 = left alone.
struct SettingCase
{
    // The first five fields are loaded into the record before the page is built. The defaults row
    // fills the struct by position, so the order matters.
    int16_t holdEnable;
    int32_t holdRange;
    int16_t clickEnable;
    int32_t clickRange;
    int32_t clickTime;
    // Applied to the widgets after loading. Zero is a real action here, such as unchecking a box
    // or moving a range to 0, which is why "left alone" needs a negative value.
    int newHoldRange, newHoldCheck, newClickRange, newClickTime, newClickCheck;
};

} // namespace

Q_DECLARE_METATYPE(SettingCase)

void SettingPageTest::applyWritesOnlyWhatDiffers_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<qint64>("mode");
    // Flags already set before Apply, used to check that the page adds its bits to the mask
    // instead of replacing it.
    QTest::addColumn<int>("dirtyBefore");
    QTest::addColumn<SettingCase>("c");
    QTest::addColumn<QList<int>>(
        "want"); // hold enable, hold range, click enable, click range, time
    QTest::addColumn<int>("dirty");

    const QByteArray tty = "/dev/ttyS0";
    // Hold on with range 3, right click on with range 20 and time 1500, nothing touched by the
    // user. All values lie within the sliders' limits, so this record alone must come back
    // unflagged.
    const SettingCase defaults{1, 3, 1, 20, 1500, -1, -1, -1, -1, -1};
    // Copies the defaults and edits the copy, so a row spells out only what sets it apart.
    auto with = [&](auto edit) {
        SettingCase c = defaults;
        edit(c);
        return c;
    };
    using L = QList<int>;

    QTest::newRow("nothing changed")
        << tty << qint64(0) << 0 << defaults << L{1, 3, 1, 20, 1500} << 0;
    QTest::newRow("other bits survive") << tty << qint64(0) << (DIRTY_BEEP | DIRTY_EDGE) << defaults
                                        << L{1, 3, 1, 20, 1500} << (DIRTY_BEEP | DIRTY_EDGE);
    QTest::newRow("hold range moved")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.newHoldRange = 7; })
        << L{1, 7, 1, 20, 1500} << DIRTY_HOLD;
    QTest::newRow("hold unchecked")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.newHoldCheck = 0; })
        << L{0, 3, 1, 20, 1500} << DIRTY_HOLD;
    // Any nonzero enable checks the box, but a checked box is written back as 1. The stored 2
    // differs from that 1, so the record is rewritten and flagged although the user did nothing.
    QTest::newRow("hold enable 2 becomes 1")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.holdEnable = 2; })
        << L{1, 3, 1, 20, 1500} << DIRTY_HOLD;
    // Loading limits 25 to the slider's maximum of 20. Apply then compares 20 with the stored 25,
    // writes 20 and sets the flag, again without user action.
    QTest::newRow("hold range 25 clamped")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.holdRange = 25; })
        << L{1, 20, 1, 20, 1500} << DIRTY_HOLD;
    QTest::newRow("click range moved")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.newClickRange = 0; })
        << L{1, 3, 1, 0, 1500} << DIRTY_RIGHT_CLICK;
    QTest::newRow("click time moved")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.newClickTime = 2600; })
        << L{1, 3, 1, 20, 2600} << DIRTY_RIGHT_CLICK;
    QTest::newRow("click unchecked")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.newClickCheck = 0; })
        << L{1, 3, 0, 20, 1500} << DIRTY_RIGHT_CLICK;
    // The same normalization for a negative enable: -1 counts as checked and comes back as 1.
    QTest::newRow("click enable -1 becomes 1")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.clickEnable = -1; })
        << L{1, 3, 1, 20, 1500} << DIRTY_RIGHT_CLICK;
    QTest::newRow("click range 31 clamped")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.clickRange = 31; })
        << L{1, 3, 1, 30, 1500} << DIRTY_RIGHT_CLICK;
    // Below the minimum of 500 the value is raised; the next row lowers one that is just 1 over
    // the maximum of 3000.
    QTest::newRow("time 400 clamped up")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.clickTime = 400; })
        << L{1, 3, 1, 20, 500} << DIRTY_RIGHT_CLICK;
    QTest::newRow("time 3001 clamped down")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.clickTime = 3001; })
        << L{1, 3, 1, 20, 3000} << DIRTY_RIGHT_CLICK;
    // The read-out drops the units digit, the value does not.
    QTest::newRow("time 1555 kept")
        << tty << qint64(0) << 0 << with([](SettingCase& c) { c.clickTime = 1555; })
        << L{1, 3, 1, 20, 1555} << 0;
    // One Apply covers both parts, and their flags are combined.
    QTest::newRow("both records") << tty << qint64(0) << 0 << with([](SettingCase& c) {
        c.newHoldCheck = 0;
        c.newClickTime = 900;
    }) << L{0, 3, 1, 20, 900} << (DIRTY_HOLD | DIRTY_RIGHT_CLICK);
    // Disabled widgets carry their values back like enabled ones.
    QTest::newRow("node-locked hold unchanged") << QByteArray("/dev/input/event2") << qint64(0) << 0
                                                << defaults << L{1, 3, 1, 20, 1500} << 0;
    // Click on touch disables the whole page, but a value set from code still reaches the record:
    // write-back does not look at the enabled state.
    QTest::newRow("disabled page still written")
        << tty << qint64(1) << 0 << with([](SettingCase& c) { c.newHoldRange = 9; })
        << L{1, 9, 1, 20, 1500} << DIRTY_HOLD;
}

void SettingPageTest::applyWritesOnlyWhatDiffers()
{
    QFETCH(QByteArray, node);
    QFETCH(qint64, mode);
    QFETCH(int, dirtyBefore);
    QFETCH(SettingCase, c);
    QFETCH(QList<int>, want);
    QFETCH(int, dirty);

    // The record is completed before the page is constructed, as nothing here calls
    // UpdateData(FALSE) to load later changes.
    Device dev(node.constData(), mode, c.holdEnable, c.clickEnable);
    CZPObject& d = *dev.object;
    d.holdInfo.range = c.holdRange;
    d.clickInfo.range = c.clickRange;
    d.clickInfo.time = c.clickTime;
    d.dirtyFlags = dirtyBefore;
    CSettingTab tab(&d);
    // Names the record that UpdateData works on; the tests here that call UpdateData do this
    // first.
    tab.SetWorkingInfo(&d);

    if (c.newHoldRange >= 0)
        tab.holdRange->setValue(c.newHoldRange);
    // setChecked() gives the wanted state directly and also works on a disabled box, whereas
    // click() would toggle and be ignored there.
    if (c.newHoldCheck >= 0)
        tab.holdCheck->setChecked(c.newHoldCheck != 0);
    if (c.newClickRange >= 0)
        tab.rightClickRange->setValue(c.newClickRange);
    if (c.newClickTime >= 0)
        tab.rightClickTime->setValue(c.newClickTime);
    if (c.newClickCheck >= 0)
        tab.rightClickCheck->setChecked(c.newClickCheck != 0);

    // The Apply step: reads the widgets, writes what differs and flags it.
    tab.UpdateData(TRUE);

    // Same order as the "want" column: hold enable, hold range, click enable, click range, time.
    const QList<int> got{d.holdInfo.enable, d.holdInfo.range, d.clickInfo.enable, d.clickInfo.range,
                         d.clickInfo.time};
    QCOMPARE(got, want);
    // Compares the whole mask, so a bit set for an unchanged part fails as surely as a missing
    // one.
    QCOMPARE(d.dirtyFlags, dirty);
    QCOMPARE(d.mouseMode.mode, mode); // never the page's to write

    // A second pass finds nothing new.
    d.dirtyFlags = 0;
    // After the first pass, record and widgets must agree. In the row with range 25, the record
    // now holds 20 like the slider, so no flag may return.
    tab.UpdateData(TRUE);
    QCOMPARE(d.dirtyFlags, 0);
}

void SettingPageTest::captionsComeFromThePagesCatalogue()
{
    // Locale and translator are both in place before the page is constructed, because its captions
    // are looked up while it is being built.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator translator;
    // Relies on the resources registered in initTestCase; if the catalogue is not found, the test
    // ends here with the translator never installed.
    QVERIFY(translator.load(QStringLiteral(":/lang/lang_en_US")));
    QCoreApplication::installTranslator(&translator);
    Device dev("/dev/ttyS0", MOUSE_MODE_NORMAL, 1, 1);
    CSettingTab tab(dev.object.get());
    // Translator and default locale are process-wide, so they are put back before anything is
    // checked: a failing check returns early and would skip the cleanup. The captions read below
    // must therefore have kept the text set during construction.
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale::c());

    // The English catalogue drops the inner spaces of this one caption.
    QStringList captions;
    // Gathers all labels of the widget instead of relying on their order; on failure the message
    // lists them separated by "|".
    for (const QLabel* label : tab.rightClickTime->findChildren<QLabel*>())
        captions << label->text();
    QVERIFY2(captions.contains(QStringLiteral("Time: (ms)")), qPrintable(captions.join(u'|')));
}

// Supplies main() with the application object that widgets need before they can be created. The
// moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SettingPageTest)
#include "setting_test.moc"
