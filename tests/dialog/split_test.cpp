// The Display page on its own: the radios with their icons, the customised
// area's edits, filling from the record, validation on Apply and its
// warnings.

#include <cstring>
#include <memory>

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "clock.h"
#include "device.h"
#include "records.h"
#include "split.h"
#include "table.h"

// Drives a CSplitTab against a CZPObject held in memory and checks both directions of the
// exchange. Constructing the page fills its widgets from rectInfo, UpdateData(FALSE) fills them
// again, and UpdateData(TRUE) carries the widgets back into the record. The tests then read the
// record's mode, sides and dirtyFlags to see what was written. Steps that may raise a warning run
// while a BoxCatcher is alive, because a modal box would otherwise wait for a user. Rows come from
// the _data functions, which list sides as left, right, top, bottom but edit texts as top, bottom,
// left, right.
int qInitResources_Zentapad();

namespace {

// The expected texts are compared whole, leading newline included. This one also serves as the
// lookup key in the translation test, so it has to match the catalogue's source string character
// for character.
const QString kConvert =
    QStringLiteral("\nFailed to convert string to integer.\nPlease contact your supplier.");
const QString kRange = QStringLiteral("\nInput Range: [0 ~ 2047]");
const QString kOrder =
    QStringLiteral("\nThe value of Right-Bottom must be bigger than the value of Left-Top.");

// A device object without a peer: zeroed ring descriptors attach nothing.
struct Device
{
    // The two descriptors are declared before object because members are destroyed in reverse
    // order: they still exist while the CZPObject, which was given their addresses, is being
    // destroyed.
    tagShareInfo tx{};
    tagShareInfo rx{};
    std::unique_ptr<CZPObject> object;

    // Sides are taken in the order left, right, top, bottom, the same order that recordSides
    // returns and the data rows use.
    Device(int64_t mode, int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        object = std::make_unique<CZPObject>(&tx, &rx);
        std::strcpy(object->name, "/dev/ttyS0");
        tagrectinfo& r = object->rectInfo;
        r.mode = mode;
        // A recognisable pattern instead of zeros, so that a write straying into the reserved
        // bytes shows up. The Apply test compares each of these bytes with 0xA5 at the end.
        std::memset(r.reserved, 0xA5, sizeof r.reserved);
        r.left = left;
        r.right = right;
        r.top = top;
        r.bottom = bottom;
    }
};

// Answers every message box that opens while it lives, the way a user
// presses Ok, and remembers what each one said.
class BoxCatcher : public QObject
{
public:
    // The timer also fires inside the nested event loop of a modal box, which is how a box gets
    // answered while the call that opened it has not yet returned. The catcher therefore has to be
    // constructed before the step that may warn.
    BoxCatcher()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &BoxCatcher::poll);
        timer.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void poll()
    {
        // The cast gives null both when nothing modal is open and when the modal widget is not a
        // message box; such a tick does nothing and the next one looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Title and text are recorded before the click, since the click closes the box and lets
        // the page go on, perhaps to its next warning. The lists thus keep the order in which the
        // boxes appeared.
        titles << box->windowTitle();
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer;
};

using RadioMember = QRadioButton* CSplitTab::*;

// Maps the short names of the data rows to pointers to members, so one row can address the same
// radio on whichever page a test builds. An unknown name yields nullptr, which the callers apply
// without checking, so a name used in a row must also be in this table.
RadioMember radioNamed(const QString& name)
{
    static const QHash<QString, RadioMember> radios{
        {QStringLiteral("full"), &CSplitTab::fullRadio},
        {QStringLiteral("upper"), &CSplitTab::upperRadio},
        {QStringLiteral("lower"), &CSplitTab::lowerRadio},
        {QStringLiteral("left"), &CSplitTab::leftRadio},
        {QStringLiteral("right"), &CSplitTab::rightRadio},
        {QStringLiteral("q1"), &CSplitTab::quarter1Radio},
        {QStringLiteral("q2"), &CSplitTab::quarter2Radio},
        {QStringLiteral("q3"), &CSplitTab::quarter3Radio},
        {QStringLiteral("q4"), &CSplitTab::quarter4Radio},
        {QStringLiteral("custom"), &CSplitTab::customizedRadio},
    };
    return radios.value(name, nullptr);
}

// Joins the names of the checked radios instead of stopping at the first. None checked gives an
// empty string, and two checked at once would give something like "fullupper", which matches no
// expected name.
QString checkedName(const CSplitTab& tab)
{
    static const QStringList names{QStringLiteral("full"),  QStringLiteral("upper"),
                                   QStringLiteral("lower"), QStringLiteral("left"),
                                   QStringLiteral("right"), QStringLiteral("q1"),
                                   QStringLiteral("q2"),    QStringLiteral("q3"),
                                   QStringLiteral("q4"),    QStringLiteral("custom")};
    QString found;
    for (const QString& name : names) {
        if ((tab.*radioNamed(name))->isChecked())
            found += name;
    }
    return found;
}

// The user types into an edit and leaves it; the toolkit reports the end of
// editing only for text that fills the four-digit mask.
void typeAndLeave(QLineEdit* edit, const QString& text)
{
    // setText alone does not count as the user finishing an edit; the Return key does, provided
    // the mask is filled. That is why the rows type "0100" rather than "100", and why an emptied
    // edit raises no warning at this point.
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QList<int> recordSides(const CZPObject& d)
{
    return {d.rectInfo.left, d.rectInfo.right, d.rectInfo.top, d.rectInfo.bottom};
}

// The order is top, bottom, left, right, unlike recordSides. A record with sides 200, 1800, 100,
// 900 reads here as "100", "900", "200", "1800".
QStringList editTexts(const CSplitTab& tab)
{
    return {tab.topEdit->text(), tab.bottomEdit->text(), tab.leftEdit->text(),
            tab.rightEdit->text()};
}

} // namespace

class DisplayPageTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the test functions, so the resources are in place before a test
    // loads an image or the catalogue.
    void initTestCase()
    {
        zentapad::SetTimeScale(0.001);
        // Registers the resource collection explicitly. The automatic registration can be dropped
        // by the linker when the collection sits in a static library, and the ":/..." paths would
        // then find nothing.
        qInitResources_Zentapad();
    }

    // QtTest pairs each _data function with the test of the same name and runs that test once per
    // row, so the two names must be kept in step.
    void radiosSitInTheirPlacesWithTheirIcons_data();
    void radiosSitInTheirPlacesWithTheirIcons();
    void eachEditSitsBesideItsLabel_data();
    void eachEditSitsBesideItsLabel();
    void fillShowsTheRecord_data();
    void fillShowsTheRecord();
    void codeWithoutRadioKeepsThePreviousChoice();
    void applyValidatesAndWritesWhatDiffers_data();
    void applyValidatesAndWritesWhatDiffers();
    void warningsSpeakTheCataloguesLanguage();
};

void DisplayPageTest::radiosSitInTheirPlacesWithTheirIcons_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("icon");

    QTest::newRow("upper") << QStringLiteral("upper") << QStringLiteral("Upper Screen") << 0 << 0
                           << qint64(5) << QStringLiteral(":/images/dis06.png");
    QTest::newRow("lower") << QStringLiteral("lower") << QStringLiteral("Lower Screen") << 0 << 1
                           << qint64(6) << QStringLiteral(":/images/dis07.png");
    QTest::newRow("left") << QStringLiteral("left") << QStringLiteral("Left Screen") << 1 << 0
                          << qint64(8) << QStringLiteral(":/images/dis09.png");
    QTest::newRow("right") << QStringLiteral("right") << QStringLiteral("Right Screen") << 1 << 1
                           << qint64(7) << QStringLiteral(":/images/dis08.png");
    QTest::newRow("quarter 1") << QStringLiteral("q1") << QStringLiteral("Quarter 1") << 2 << 0
                               << qint64(1) << QStringLiteral(":/images/dis02.png");
    QTest::newRow("quarter 2") << QStringLiteral("q2") << QStringLiteral("Quarter 2") << 2 << 1
                               << qint64(2) << QStringLiteral(":/images/dis03.png");
    QTest::newRow("quarter 3") << QStringLiteral("q3") << QStringLiteral("Quarter 3") << 3 << 0
                               << qint64(3) << QStringLiteral(":/images/dis04.png");
    QTest::newRow("quarter 4") << QStringLiteral("q4") << QStringLiteral("Quarter 4") << 3 << 1
                               << qint64(4) << QStringLiteral(":/images/dis05.png");
    QTest::newRow("full") << QStringLiteral("full") << QStringLiteral("Full Screen") << 4 << 0
                          << qint64(0) << QStringLiteral(":/images/dis01.png");
    QTest::newRow("customized") << QStringLiteral("custom") << QStringLiteral("Customized") << 4
                                << 1 << qint64(9) << QStringLiteral(":/images/dis10.png");
}

void DisplayPageTest::radiosSitInTheirPlacesWithTheirIcons()
{
    QFETCH(QString, radio);
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(qint64, code);
    QFETCH(QString, icon);

    // Start on a code no radio has, so the click is the only choice made.
    constexpr int64_t high = int64_t(0x7654321000000A00);
    // With code 12 in the low four bits, every row changes the record, even "full", whose code is
    // 0. Clicking upper, for example, must turn 0x7654321000000A0C into 0x7654321000000A05.
    Device dev(high | 12, 0, 0, 0, 0);
    CSplitTab tab(dev.object.get());
    QRadioButton* button = tab.*radioNamed(radio);

    QCOMPARE(button->text(), text);
    const QImage want = QImage(icon).convertToFormat(QImage::Format_ARGB32);
    // Without this check a missing image would go unnoticed: a null expected image equals the null
    // one that an empty icon produces.
    QVERIFY(!want.isNull());
    // Both sides are brought to one pixel format first, because a pixmap may hand back another
    // format than the file's and images of different formats do not compare equal.
    QCOMPARE(button->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), want);
    QCOMPARE(button->iconSize(), QSize(32, 32));
    auto* grid = qobject_cast<QGridLayout*>(tab.modeGroup->layout());
    QVERIFY(grid);
    // getItemPosition leaves these values alone for an index that is not in the grid, so a radio
    // missing from the layout stays at -1, -1 and fails the comparison.
    int r = -1, c = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(button), &r, &c, &rs, &cs);
    QCOMPARE(QPoint(c, r), QPoint(column, row));

    button->click();
    QCOMPARE(checkedName(tab), radio);
    QCOMPARE(tab.areaGroup->isEnabled(), code == SPLIT_CUSTOMIZED);

    BoxCatcher boxes;
    tab.UpdateData(TRUE);
    QCOMPARE(dev.object->rectInfo.mode, high | code); // bits 4-63 survive
    // Equality, not a bit test: choosing a mode must raise DIRTY_RECT and no other flag.
    QCOMPARE(dev.object->dirtyFlags, DIRTY_RECT);
    QCOMPARE(boxes.texts, QStringList());

    // And the record's code checks the same radio on a fresh page.
    Device other(code, 0, 0, 0, 0);
    CSplitTab fresh(other.object.get());
    QCOMPARE(checkedName(fresh), radio);
    QCOMPARE(fresh.areaGroup->isEnabled(), code == SPLIT_CUSTOMIZED);
}

using EditMember = QLineEdit* CSplitTab::*;
// QtTest passes column values through QVariant, which needs the type registered. The macro has to
// stand at global scope, before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(EditMember)

void DisplayPageTest::eachEditSitsBesideItsLabel_data()
{
    QTest::addColumn<EditMember>("edit");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QPoint>("cell"); // column, row

    QTest::newRow("left") << &CSplitTab::leftEdit << QStringLiteral("Left") << QPoint(1, 0);
    QTest::newRow("top") << &CSplitTab::topEdit << QStringLiteral("Top") << QPoint(3, 0);
    QTest::newRow("right") << &CSplitTab::rightEdit << QStringLiteral("Right") << QPoint(1, 1);
    QTest::newRow("bottom") << &CSplitTab::bottomEdit << QStringLiteral("Bottom") << QPoint(3, 1);
}

void DisplayPageTest::eachEditSitsBesideItsLabel()
{
    QFETCH(EditMember, edit);
    QFETCH(QString, label);
    QFETCH(QPoint, cell);

    Device dev(SPLIT_CUSTOMIZED, 0, 0, 0, 0);
    CSplitTab tab(dev.object.get());
    QLineEdit* field = tab.*edit;
    // Searched for at any depth, so the grid is found even if it is not the group's top layout.
    auto* grid = tab.areaGroup->findChild<QGridLayout*>();
    QVERIFY(grid);
    int r = -1, c = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(field), &r, &c, &rs, &cs);
    QCOMPARE(QPoint(c, r), cell);
    // The caption is expected in the cell directly left of its edit: for Top at column 3, row 0,
    // that is column 2, row 0.
    auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(r, c - 1)->widget());
    QVERIFY(caption);
    QCOMPARE(caption->text(), label);
    // Four digits and nothing else can be typed.
    QCOMPARE(field->maxLength(), 4);
    // Emptied first, so that what remains is purely the result of the keys: a, the minus and the
    // space are refused, 1 to 4 fill the mask, and 5 finds no place left.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("1a-2 345"));
    QCOMPARE(field->text(), QStringLiteral("1234"));
}

void DisplayPageTest::fillShowsTheRecord_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<QList<int>>("sides"); // left, right, top, bottom
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("areaEnabled");
    QTest::addColumn<QStringList>("edits"); // top, bottom, left, right
    using L = QList<int>;
    using S = QStringList;

    // An all-zero record stands for the whole area and is shown as 0 to 2047 both ways. The last
    // row marks the limit of that rule: with only bottom set to 5, the other zeros are shown as
    // they are.
    QTest::newRow("customized, all zero is the whole area")
        << qint64(9) << L{0, 0, 0, 0} << QStringLiteral("custom") << true
        << S{QStringLiteral("0"), QStringLiteral("2047"), QStringLiteral("0"),
             QStringLiteral("2047")};
    QTest::newRow("customized rectangle")
        << qint64(9) << L{200, 1800, 100, 900} << QStringLiteral("custom") << true
        << S{QStringLiteral("100"), QStringLiteral("900"), QStringLiteral("200"),
             QStringLiteral("1800")};
    QTest::newRow("full keeps the rectangle on show")
        << qint64(0) << L{200, 1800, 100, 900} << QStringLiteral("full") << false
        << S{QStringLiteral("100"), QStringLiteral("900"), QStringLiteral("200"),
             QStringLiteral("1800")};
    // 0x195 ends in the hex digit 5, the code for upper; the bits above it must not influence the
    // choice.
    QTest::newRow("only bits 0-3 are the code")
        << qint64(0x195) << L{0, 0, 0, 0} << QStringLiteral("upper") << false
        << S{QStringLiteral("0"), QStringLiteral("2047"), QStringLiteral("0"),
             QStringLiteral("2047")};
    QTest::newRow("code 12 checks nothing") << qint64(12) << L{0, 0, 0, 0} << QString() << false
                                            << S{QStringLiteral("0"), QStringLiteral("2047"),
                                                 QStringLiteral("0"), QStringLiteral("2047")};
    QTest::newRow("one side set is not the whole area")
        << qint64(9) << L{0, 0, 0, 5} << QStringLiteral("custom") << true
        << S{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")};
}

void DisplayPageTest::fillShowsTheRecord()
{
    QFETCH(qint64, mode);
    QFETCH(QList<int>, sides);
    QFETCH(QString, checked);
    QFETCH(bool, areaEnabled);
    QFETCH(QStringList, edits);

    Device dev(mode, sides[0], sides[1], sides[2], sides[3]);
    // The constructor alone has to fill the page; this test makes no UpdateData call.
    CSplitTab tab(dev.object.get());

    QCOMPARE(checkedName(tab), checked);
    QCOMPARE(tab.areaGroup->isEnabled(), areaEnabled);
    QCOMPARE(editTexts(tab), edits);
    QCOMPARE(tab.resolutionLabel->text(), QStringLiteral("2048 X 2048"));
    // Showing a record must not mark it as changed, not even when all zeros are displayed as 0 to
    // 2047.
    QCOMPARE(dev.object->dirtyFlags, 0);
}

void DisplayPageTest::codeWithoutRadioKeepsThePreviousChoice()
{
    Device upper(SPLIT_UPPER, 0, 0, 0, 0);
    Device odd(15, 10, 20, 30, 40);
    CSplitTab tab(upper.object.get());

    // Points the page at a second record whose code 15 belongs to no radio. The refill must take
    // the new sides, shown as 30, 40, 10, 20, while the upper radio set by the first record stays
    // checked and the area stays disabled.
    tab.SetWorkingInfo(odd.object.get());
    tab.UpdateData(FALSE);

    QCOMPARE(checkedName(tab), QStringLiteral("upper"));
    QVERIFY(!tab.areaGroup->isEnabled());
    QCOMPARE(editTexts(tab), QStringList({QStringLiteral("30"), QStringLiteral("40"),
                                          QStringLiteral("10"), QStringLiteral("20")}));
}

namespace {

// One user session on the page before the Applies.
struct Session
{
    QString click;       // radio clicked after the typing, empty = none
    // Null and empty mean different things here: a null entry skips the edit, an empty one clears
    // it. An empty list leaves all four edits alone.
    QStringList typed;   // top, bottom, left, right; a null entry is left alone
    bool refill = false; // the page is refilled before the Applies
    int applies = 1;
};

} // namespace

Q_DECLARE_METATYPE(Session)

void DisplayPageTest::applyValidatesAndWritesWhatDiffers_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<QList<int>>("sides"); // left, right, top, bottom
    QTest::addColumn<Session>("session");
    QTest::addColumn<qint64>("wantMode");
    QTest::addColumn<QList<int>>("wantSides");
    QTest::addColumn<int>("wantDirty");
    QTest::addColumn<bool>("areaEnabled");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("rejected"); // the page refuses the input: nothing may be sent
    using L = QList<int>;
    using S = QStringList;
    // A default-constructed QString is null, whereas s("") below gives an empty string that is not
    // null. The typing loop tells them apart with isNull, so the two cannot be swapped in a row.
    const QString n; // an edit left alone
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    const L zero{0, 0, 0, 0};
    const L rect{200, 1800, 100, 900};
    const L reversed{300, 200, 0, 2047};

    // The page shows 0 to 2047 for this record, yet Apply must leave the zeros in place and raise
    // no flag, as both forms mean the same area.
    QTest::newRow("whole area untouched")
        << qint64(9) << zero << Session{} << qint64(9) << zero << 0 << true << S{} << false;
    QTest::newRow("customized clicked on full")
        << qint64(0) << zero << Session{s("custom"), {}} << qint64(9) << zero << DIRTY_RECT << true
        << S{} << false;
    // Typing 0 into bottom and right makes all four inputs zero, which counts as the whole area
    // rather than as equal sides. It matches the record's 0 to 2047, so there is neither an order
    // warning nor a write.
    QTest::newRow("bottom and right 0 still whole area")
        << qint64(9) << L{0, 2047, 0, 2047} << Session{{}, {n, s("0000"), n, s("0000")}}
        << qint64(9) << L{0, 2047, 0, 2047} << 0 << true << S{} << false;
    // A real change to the whole area is stored as 0, 2047, 0, 2047, not as zeros.
    QTest::newRow("whole area typed over a rectangle")
        << qint64(9) << rect << Session{{}, {s("0000"), s("2047"), s("0000"), s("2047")}}
        << qint64(9) << L{0, 2047, 0, 2047} << DIRTY_RECT << true << S{} << false;
    // Leading zeros are padding for the mask and the text is read as decimal: "0100" must arrive
    // in the record as 100.
    QTest::newRow("rectangle written")
        << qint64(9) << zero << Session{{}, {s("0100"), s("0900"), s("0200"), s("1800")}}
        << qint64(9) << rect << DIRTY_RECT << true << S{} << false;
    QTest::newRow("same rectangle writes nothing")
        << qint64(9) << rect << Session{} << qint64(9) << rect << 0 << true << S{} << false;
    QTest::newRow("equal top and bottom rejected")
        << qint64(9) << zero << Session{{}, {s("0500"), s("0500"), n, n}} << qint64(9) << zero << 0
        << true << S{kOrder} << true;
    // Only left is typed. It is checked against the 1800 already shown for right, so an untouched
    // edit takes part in the order check too.
    QTest::newRow("equal left and right rejected")
        << qint64(9) << rect << Session{{}, {n, n, s("1800"), n}} << qint64(9) << rect << 0 << true
        << S{kOrder} << true;
    QTest::newRow("reversed sides rejected")
        << qint64(9) << zero << Session{{}, {s("0900"), s("0100"), n, n}} << qint64(9) << zero << 0
        << true << S{kOrder} << true;
    // A refused customised area writes nothing, not even the newly chosen code.
    QTest::newRow("rejected rectangle writes no new code either")
        << qint64(0) << reversed << Session{s("custom"), {}} << qint64(0) << reversed << 0 << true
        << S{kOrder} << true;
    QTest::newRow("emptied edit over the whole area writes no new code")
        << qint64(0) << zero << Session{s("custom"), {n, n, s(""), n}} << qint64(0) << zero << 0
        << true << S{kConvert} << true;
    // Three warnings: one when the edit is left and one for each of the two Applies. No order
    // warning joins them although 3000 exceeds the bottom of 2047, so a refused number is not used
    // in that comparison.
    QTest::newRow("3000 warns on leaving and at every apply")
        << qint64(9) << zero << Session{{}, {s("3000"), n, n, n}, false, 2} << qint64(9) << zero
        << 0 << true << S{kRange, kRange, kRange} << true;
    // Outside customized mode bad text still warns, once on leaving and once at Apply, but it does
    // not hold back the new code 5, and the input does not count as rejected.
    QTest::newRow("3000 warns in another mode too")
        << qint64(9) << zero << Session{s("upper"), {s("3000"), n, n, n}} << qint64(5) << zero
        << DIRTY_RECT << false << S{kRange, kRange} << false;
    QTest::newRow("emptied edit warns only at apply, in any mode")
        << qint64(9) << zero << Session{s("full"), {n, n, s(""), n}, false, 2} << qint64(0) << zero
        << DIRTY_RECT << false << S{kConvert, kConvert} << false;
    // The one warning comes from leaving bottom with 3000. The refill then restores valid texts,
    // so the Apply that follows has nothing to complain about.
    QTest::newRow("refill clears the bad text")
        << qint64(9) << zero << Session{{}, {s(""), s("3000"), n, n}, true, 1} << qint64(9) << zero
        << 0 << true << S{kRange} << false;
    // A rejected side rejects the area: the valid new side waits with it.
    QTest::newRow("rejected side holds back the valid ones")
        << qint64(9) << rect << Session{{}, {s("0050"), n, n, s("3000")}} << qint64(9) << rect << 0
        << true << S{kRange, kRange} << true;
    // Leaving bottom and right gives the first two range warnings; the empty edits stay silent.
    // Apply then goes through top, bottom, left and right, giving convert, range, convert, range,
    // and ends with the order warning, the record's own left of 300 being greater than its right
    // of 200.
    QTest::newRow("several bad edits in order")
        << qint64(9) << reversed << Session{{}, {s(""), s("4000"), s(""), s("9999")}} << qint64(9)
        << reversed << 0 << true << S{kRange, kRange, kConvert, kRange, kConvert, kRange, kOrder}
        << true;
    // With upper chosen, left 300 and right 200 are neither checked nor corrected; just the code
    // changes, from 9 to 5.
    QTest::newRow("leaving customized skips the order check")
        << qint64(9) << reversed << Session{s("upper"), {}} << qint64(5) << reversed << DIRTY_RECT
        << false << S{} << false;
    QTest::newRow("code 12 stays until a radio is chosen")
        << qint64(12) << zero << Session{} << qint64(12) << zero << 0 << false << S{} << false;
    QTest::newRow("code 12 replaced by a click")
        << qint64(12) << zero << Session{s("lower"), {}} << qint64(6) << zero << DIRTY_RECT << false
        << S{} << false;
    // Only the last hex digit may change, 9 to 3; the 3 next to it and the 7 at the top are not
    // part of the code.
    QTest::newRow("high bits survive a code change")
        << qint64(0x7000000000000F39) << zero << Session{s("q3"), {}} << qint64(0x7000000000000F33)
        << zero << DIRTY_RECT << false << S{} << false;
}

void DisplayPageTest::applyValidatesAndWritesWhatDiffers()
{
    QFETCH(qint64, mode);
    QFETCH(QList<int>, sides);
    QFETCH(Session, session);
    QFETCH(qint64, wantMode);
    QFETCH(QList<int>, wantSides);
    QFETCH(int, wantDirty);
    QFETCH(bool, areaEnabled);
    QFETCH(QStringList, warnings);
    QFETCH(bool, rejected);

    Device dev(mode, sides[0], sides[1], sides[2], sides[3]);
    CZPObject& d = *dev.object;
    d.dirtyFlags = DIRTY_BEEP; // someone else's bit, never touched
    CSplitTab tab(&d);
    tab.SetWorkingInfo(&d);
    // Has to exist before the typing starts, because leaving an edit with an out-of-range number
    // already opens a box.
    BoxCatcher boxes;

    // The order must match Session::typed and editTexts, as the loop pairs edits and texts by
    // index.
    QLineEdit* edits[] = {tab.topEdit, tab.bottomEdit, tab.leftEdit, tab.rightEdit};
    for (int i = 0; i < session.typed.size(); ++i) {
        if (!session.typed[i].isNull())
            typeAndLeave(edits[i], session.typed[i]);
    }
    if (!session.click.isEmpty())
        (tab.*radioNamed(session.click))->click();
    if (session.refill)
        tab.UpdateData(FALSE);
    // Taken after the refill and before the first Apply, so the later comparison shows whether
    // Apply itself altered a text, including one it refused.
    const QStringList shown = editTexts(tab);
    for (int i = 0; i < session.applies; ++i)
        tab.UpdateData(TRUE);

    QCOMPARE(d.rectInfo.mode, wantMode);
    QCOMPARE(recordSides(d), wantSides);
    // Comparing the whole value proves two things at once: the expected flag was added, and the
    // bit set beforehand was kept.
    QCOMPARE(d.dirtyFlags, wantDirty | DIRTY_BEEP);
    QCOMPARE(tab.areaGroup->isEnabled(), areaEnabled);
    QCOMPARE(boxes.texts, warnings);
    // Reflects the last Apply. Comparing with FALSE turns the result into a bool, since QCOMPARE
    // wants the same type on both sides.
    QCOMPARE(tab.InputRejected() != FALSE, rejected);
    for (const QString& title : std::as_const(boxes.titles))
        QCOMPARE(title, QStringLiteral("Warning!"));
    QCOMPARE(editTexts(tab), shown); // an Apply refills nothing
    for (unsigned char b : d.rectInfo.reserved)
        QCOMPARE(int(b), 0xA5);
}

void DisplayPageTest::warningsSpeakTheCataloguesLanguage()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/lang/lang_en_US")));
    // Installed before the page is built, so that texts fetched during construction are translated
    // as well.
    QCoreApplication::installTranslator(&translator);
    const QString title = QCoreApplication::translate("CSplitTab", "Warning!");
    const QString convert =
        QCoreApplication::translate("CSplitTab", kConvert.toLatin1().constData());
    // Guards the test itself: if the catalogue returned the source texts, the comparisons below
    // would pass without any translation taking place.
    QVERIFY(title != QStringLiteral("Warning!"));
    QVERIFY(convert != kConvert);

    Device dev(SPLIT_CUSTOMIZED, 300, 200, 0, 2047);
    CSplitTab tab(dev.object.get());
    BoxCatcher boxes;
    // A null string simply empties the edit here, because the rule of skipping null entries
    // belongs to the Session loop. Leaving the empty edit is silent, so the conversion warning
    // comes from the Apply.
    typeAndLeave(tab.topEdit, QString());
    tab.UpdateData(TRUE);

    // The translator and the locale are put back before the comparisons, because a failing
    // QCOMPARE returns at once and would leave them in force for whatever runs next.
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale::c());
    // The order warning, raised by left 300 and right 200, is expected in its source wording even
    // with the translator installed, while the conversion text and both titles are translated.
    QCOMPARE(boxes.texts, QStringList({convert, kOrder}));
    QCOMPARE(boxes.titles, QStringList({title, title}));
    // The group title was set while the translator was installed and is expected to stay
    // translated after its removal.
    QVERIFY(tab.modeGroup->title() != QStringLiteral("Operation Mode"));
}

// Supplies a main with a QApplication, which widgets require. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DisplayPageTest)
#include "split_test.moc"
