// The Edge page on its own: the switch and its group, what UpdateData(TRUE)
// writes back, the Default button, the value ranges, and its texts.

#include <cstring>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "clock.h"
#include "device.h"
#include "edge.h"
#include "lcdrange.h"
#include "records.h"
#include "table.h"

// Qt's resource compiler generates this function at global scope, so the declaration has to stay
// outside the namespace below.
int qInitResources_Zentapad();

namespace {

// Both link descriptions start zeroed and only the transmit side gets a name. Copying at most size
// - 1 characters keeps the final zero byte in place.
std::unique_ptr<CZPObject> makeDevice()
{
    tagShareInfo tx{};
    tagShareInfo rx{};
    std::strncpy(tx.name, "/dev/ttyS0", sizeof tx.name - 1);
    return std::make_unique<CZPObject>(&tx, &rx);
}

using Edge = QVector<qint64>; // top, bottom, left, right, enable

// Needs all five elements in the order top, bottom, left, right, enable; a shorter list would be
// indexed past its end.
void setEdge(CZPObject& device, const Edge& e)
{
    device.edgeInfo.top = e[0];
    device.edgeInfo.bottom = e[1];
    device.edgeInfo.left = e[2];
    device.edgeInfo.right = e[3];
    device.edgeInfo.enable = static_cast<int16_t>(e[4]);
}

// Values come back as 64-bit integers, so a record outside the int range is compared whole and not
// after truncation.
Edge edgeOf(const CZPObject& device)
{
    const tagEdgeInfo& e = device.edgeInfo;
    return {e.top, e.bottom, e.left, e.right, e.enable};
}

// Reads the widgets, not the device. The switch can only give 0 or 1, so a record with enable 2
// shows as 1 here.
Edge shown(const CEdgeTab& page)
{
    return {page.topRange->value(), page.bottomRange->value(), page.leftRange->value(),
            page.rightRange->value(), page.enableCheck->isChecked() ? 1 : 0};
}

// "on"/"off" set the switch, "default" presses "Default", "top=120" sets a value.
void act(CEdgeTab& page, const QString& actions)
{
    // Steps run from left to right and an empty string gives none, so "top=140,off" sets the value
    // while the switch is still on. An unknown step is silently ignored.
    const auto steps = actions.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        if (step == QLatin1String("on") || step == QLatin1String("off")) {
            page.enableCheck->setChecked(step == QLatin1String("on"));
        } else if (step == QLatin1String("default")) {
            // click() does nothing on a disabled button, so this step has an effect only while the
            // switch is on.
            page.defaultButton->click();
        } else if (step.startsWith(QLatin1String("top="))) {
            page.topRange->setValue(step.mid(4).toInt());
        }
    }
}

// Closes any message box an action opens, so a wrong warning fails the case
// instead of blocking it.
class UnexpectedBoxes
{
public:
    // Must exist before the action under test: a box blocks its caller in a modal loop, and only a
    // timer already running can fire inside that loop and end it.
    UnexpectedBoxes()
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++count;
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start(5);
    }
    int count = 0;

private:
    QTimer timer;
};

// Index of a widget in its parent's layout.
int placeOf(QWidget* widget)
{
    // Gives -1 when the widget is not a direct item of its parent's own layout, for example when
    // it sits in a nested one, so such a move fails the comparison too.
    return widget->parentWidget()->layout()->indexOf(widget);
}

bool parameterEnabled(const CEdgeTab& page)
{
    // The group and the button must always agree.
    return page.parameterGroup->isEnabled() && page.defaultButton->isEnabled();
}

// Not the negation of parameterEnabled(): when the group and the button disagree, both functions
// return false, and the test fails whichever state it expected.
bool parameterDisabled(const CEdgeTab& page)
{
    return !page.parameterGroup->isEnabled() && !page.defaultButton->isEnabled();
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which then runs once per
// row. The tests share no device or page; each builds what it needs.
class CEdgeTabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchEnablesParameterGroupAndDefault_data();
    void switchEnablesParameterGroupAndDefault();
    void updateWritesOnlyWhatDiffers_data();
    void updateWritesOnlyWhatDiffers();
    void defaultChangesOnlyTheWidgets();
    void edgeValuesStepByOneWithinFiftyToHundredFifty_data();
    void edgeValuesStepByOneWithinFiftyToHundredFifty();
    void workingDeviceSwapRefillsOnlyOnUpdate();
    void widgetsStandInTheirPlaces();
    void textsComeFromTheCatalogueOfThePage_data();
    void textsComeFromTheCatalogueOfThePage();
};

void CEdgeTabTest::initTestCase()
{
    // A device object without a peer still stops its port on destruction,
    // and that request times out; keep it short.
    zentapad::SetTimeScale(0.001);
}

void CEdgeTabTest::switchEnablesParameterGroupAndDefault_data()
{
    // A negative value never reaches a page: the page is then built on the device under test
    // itself instead of on the previous one.
    QTest::addColumn<int>("previousEnable"); // -1 = a freshly built page
    QTest::addColumn<int>("enable");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<bool>("expectedEnabled");

    QTest::newRow("off on fresh page") << -1 << 0 << "" << false;
    QTest::newRow("on on fresh page") << -1 << 1 << "" << true;
    QTest::newRow("any non-zero is on") << -1 << 2 << "" << true;
    QTest::newRow("on to off") << 1 << 0 << "" << false;
    QTest::newRow("off to on") << 0 << 1 << "" << true;
    QTest::newRow("user checks") << -1 << 0 << "on" << true;
    QTest::newRow("user unchecks") << -1 << 1 << "off" << false;
    QTest::newRow("user checks and unchecks") << -1 << 0 << "on,off" << false;
}

void CEdgeTabTest::switchEnablesParameterGroupAndDefault()
{
    QFETCH(int, previousEnable);
    QFETCH(int, enable);
    QFETCH(QString, actions);
    QFETCH(bool, expectedEnabled);

    auto previous = makeDevice();
    setEdge(*previous, {100, 100, 100, 100, previousEnable});
    auto device = makeDevice();
    // These values differ from the previous device's 100s and from each other, so a page that was
    // not refilled, or that mixed up two sides, would show.
    setEdge(*device, {60, 70, 80, 90, enable});
    CEdgeTab page(previousEnable < 0 ? device.get() : previous.get());
    page.SetWorkingInfo(device.get());
    page.UpdateData(FALSE);
    act(page, actions);

    QCOMPARE(page.enableCheck->isChecked(), expectedEnabled);
    QVERIFY(expectedEnabled ? parameterEnabled(page) : parameterDisabled(page));
    // Disabled or not, the values are the device's.
    QCOMPARE(shown(page).mid(0, 4), (Edge{60, 70, 80, 90}));
}

void CEdgeTabTest::updateWritesOnlyWhatDiffers_data()
{
    QTest::addColumn<Edge>("record");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<Edge>("expected");
    QTest::addColumn<bool>("dirty");

    // Rows without actions compare the record with what the constructor put in the widgets, as no
    // UpdateData(FALSE) runs first.
    QTest::newRow("nothing changed")
        << Edge{60, 70, 80, 90, 1} << "" << Edge{60, 70, 80, 90, 1} << false;
    QTest::newRow("nothing changed while off")
        << Edge{60, 70, 80, 90, 0} << "" << Edge{60, 70, 80, 90, 0} << false;
    QTest::newRow("one value") << Edge{100, 100, 100, 100, 1} << "top=120"
                               << Edge{120, 100, 100, 100, 1} << true;
    // Loading the record is enough to change it: the widgets hold 50 to 150, so 0 and 49 become
    // 50, 200 and 151 become 150, and the write-back sees a difference.
    QTest::newRow("values outside the widgets")
        << Edge{0, 200, 49, 151, 1} << "" << Edge{50, 150, 50, 150, 1} << true;
    // Cut to 32 bits, both large numbers would be 100 and look valid. Expecting 150 and 50 proves
    // that the limit is applied before the value is narrowed to int.
    QTest::newRow("values beyond int")
        << Edge{0x100000000LL + 100, -0x100000000LL + 100, 100, 100, 1} << ""
        << Edge{150, 50, 100, 100, 1} << true;
    // The checked box reads as 1, which differs from the stored 2, so the record turns dirty with
    // no user action.
    QTest::newRow("enable two is stored as one")
        << Edge{100, 100, 100, 100, 2} << "" << Edge{100, 100, 100, 100, 1} << true;
    QTest::newRow("switch on") << Edge{100, 100, 100, 100, 0} << "on" << Edge{100, 100, 100, 100, 1}
                               << true;
    QTest::newRow("switch off keeps the values")
        << Edge{100, 100, 100, 100, 1} << "top=140,off" << Edge{140, 100, 100, 100, 0} << true;
    QTest::newRow("default") << Edge{60, 70, 80, 90, 1} << "default" << Edge{100, 100, 100, 100, 1}
                             << true;
    // Pressing the button alone does not make the record dirty; the values it sets equal the
    // stored ones.
    QTest::newRow("default on defaults")
        << Edge{100, 100, 100, 100, 1} << "default" << Edge{100, 100, 100, 100, 1} << false;
}

void CEdgeTabTest::updateWritesOnlyWhatDiffers()
{
    QFETCH(Edge, record);
    QFETCH(QString, actions);
    QFETCH(Edge, expected);
    QFETCH(bool, dirty);

    auto device = makeDevice();
    setEdge(*device, record);
    // Padding travels back to the module as it came.
    std::memset(device->edgeInfo.padding, 0xA5, sizeof device->edgeInfo.padding);
    // A flag of another page is set beforehand, so the test also shows that UpdateData(TRUE) adds
    // its own bit and neither clears nor replaces the others.
    device->dirtyFlags = DIRTY_BEEP;
    CEdgeTab page(device.get());
    act(page, actions);

    page.UpdateData(TRUE);

    QCOMPARE(edgeOf(*device), expected);
    QCOMPARE(device->dirtyFlags, DIRTY_BEEP | (dirty ? DIRTY_EDGE : 0));
    for (unsigned char byte : device->edgeInfo.padding) {
        QCOMPARE(byte, static_cast<unsigned char>(0xA5));
    }
}

void CEdgeTabTest::defaultChangesOnlyTheWidgets()
{
    auto device = makeDevice();
    setEdge(*device, {60, 70, 80, 90, 1});
    CEdgeTab page(device.get());

    // The record has the switch on, so the button is enabled and the click counts. The device
    // keeps 60 to 90 because nothing calls UpdateData(TRUE) afterwards.
    page.defaultButton->click();

    QCOMPARE(shown(page), (Edge{100, 100, 100, 100, 1}));
    QCOMPARE(edgeOf(*device), (Edge{60, 70, 80, 90, 1}));
    QCOMPARE(device->dirtyFlags, 0);
}

void CEdgeTabTest::edgeValuesStepByOneWithinFiftyToHundredFifty_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

    // The two buttons move by 1, the keys by 10. From 145 the right arrow would reach 155 and
    // stops at 150.
    QTest::newRow("larger") << 100 << "Larger" << 101;
    QTest::newRow("smaller") << 100 << "Smaller" << 99;
    QTest::newRow("arrow key") << 100 << "right" << 110;
    QTest::newRow("page key") << 100 << "pagedown" << 90;
    QTest::newRow("arrow key at maximum") << 145 << "right" << 150;
}

void CEdgeTabTest::edgeValuesStepByOneWithinFiftyToHundredFifty()
{
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, expected);

    std::unique_ptr<LCDRange> range(createCustomizedLCD(QStringLiteral("Top:"), FALSE));
    QCOMPARE(range->value(), 50); // the range pulls the fresh 0 up
    range->setValue(start);
    auto* slider = range->findChild<QSlider*>();
    UnexpectedBoxes boxes;
    if (action == QLatin1String("right")) {
        QTest::keyClick(slider, Qt::Key_Right);
    } else if (action == QLatin1String("pagedown")) {
        QTest::keyClick(slider, Qt::Key_PageDown);
    } else {
        // Buttons are found by their label. If none matched, nothing would be pressed and the
        // value check would fail, since no row expects its start value.
        const auto buttons = range->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            if (button->text() == action) {
                button->click();
            }
        }
    }
    // Stopping at the limit by key must not open a warning either, as the row starting at 145
    // shows.
    QCOMPARE(boxes.count, 0);
    QCOMPARE(range->value(), expected);
    // The number display has to follow the slider, whichever way the value was changed.
    QCOMPARE(range->findChild<QLCDNumber*>()->intValue(), expected);
}

void CEdgeTabTest::workingDeviceSwapRefillsOnlyOnUpdate()
{
    auto first = makeDevice();
    auto second = makeDevice();
    setEdge(*first, {100, 100, 100, 100, 1});
    setEdge(*second, {60, 70, 80, 90, 0});
    CEdgeTab page(first.get());
    page.topRange->setValue(130);

    // What the General page does when the user picks another device.
    page.UpdateData(TRUE);
    // Comes after UpdateData(TRUE), otherwise the edited 130 would be written to the second
    // device. The swap itself leaves the widgets alone: they show 130 until UpdateData(FALSE)
    // refills them.
    page.SetWorkingInfo(second.get());
    QCOMPARE(page.topRange->value(), 130);
    page.UpdateData(FALSE);

    QCOMPARE(edgeOf(*first), (Edge{130, 100, 100, 100, 1}));
    QCOMPARE(first->dirtyFlags, DIRTY_EDGE);
    QCOMPARE(shown(page), (Edge{60, 70, 80, 90, 0}));
    QVERIFY(parameterDisabled(page));
    // Filling the widgets from a device must not mark that device as changed.
    QCOMPARE(second->dirtyFlags, 0);
}

void CEdgeTabTest::widgetsStandInTheirPlaces()
{
    auto device = makeDevice();
    CEdgeTab page(device.get());

    // Each index counts within the widget's own parent, which is why 0 appears three times: for
    // the page, the parameter group and the function group.
    const QList<std::pair<QWidget*, int>> places{
        {page.parameterGroup, 0}, {page.functionGroup, 1}, {page.topRange, 0},
        {page.bottomRange, 1},    {page.leftRange, 2},     {page.rightRange, 3},
        {page.enableCheck, 0},    {page.defaultButton, 1},
    };
    for (const auto& [widget, place] : places) {
        QCOMPARE(placeOf(widget), place);
    }
    // An index says nothing about which group holds the widget, so the parents are checked
    // separately, with one widget for each group.
    QCOMPARE(page.topRange->parentWidget(), page.parameterGroup);
    QCOMPARE(page.enableCheck->parentWidget(), page.functionGroup);
}

void CEdgeTabTest::textsComeFromTheCatalogueOfThePage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("simplified chinese") << "zh_CN";
    QTest::newRow("traditional chinese") << "zh_TW";
}

void CEdgeTabTest::textsComeFromTheCatalogueOfThePage()
{
    QFETCH(QString, locale);

    qInitResources_Zentapad();
    // Must precede the load: both rows use the same resource path, and Qt picks the language
    // variant of a resource by the default locale.
    QLocale::setDefault(QLocale(locale));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/lang/lang_en_US")));
    QCoreApplication::installTranslator(&translator);
    auto device = makeDevice();
    // The page has to be built while the translator is installed, because its texts are fetched
    // during construction.
    auto page = std::make_unique<CEdgeTab>(device.get());
    // Translator and locale are put back before the first comparison, since a failing check
    // returns at once and would leave them set for later tests.
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale::c());

    auto caption = [](const LCDRange* range) {
        return range->findChildren<QLabel*>().value(0)->text();
    };
    const QList<std::pair<QString, const char*>> shown{
        {page->parameterGroup->title(), "Parameter"},
        {caption(page->topRange), "Top:"},
        {caption(page->bottomRange), "Bottom:"},
        {caption(page->leftRange), "Left:"},
        {caption(page->rightRange), "Right:"},
        {page->functionGroup->title(), "Function"},
        {page->enableCheck->text(), "Enable Edge Compensation"},
        {page->defaultButton->text(), "Default"},
    };
    for (const auto& [text, source] : shown) {
        // Asks the translator directly, which works although it is no longer installed.
        const QString expected = translator.translate("CEdgeTab", source);
        // A text missing from the catalogue would come back empty, and an untranslated one equal
        // to its source. Both fail here, so English is not accepted as a translation; the source
        // text is printed as the message.
        QVERIFY2(!expected.isEmpty() && expected != QLatin1String(source), source);
        QCOMPARE(text, expected);
    }
}

// The class is defined in this source file, so its generated meta-object code has to be included
// here as well.
QTEST_MAIN(CEdgeTabTest)
#include "edge_test.moc"
