// The value widget: its step buttons and their bound warnings, the slider's
// keys, refused ranges, the read-out in both modes, and its texts.

#include <QApplication>
#include <QLabel>
#include <QLCDNumber>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "lcdrange.h"

// Exercises LCDRange from the outside: tests find its buttons, slider and read-out among its child
// widgets, act on them, and compare value(), the slider's bounds and the displayed number.
// Warnings are modal and would halt a test, so a BoxCatcher must be alive before an action that
// may open one; it dismisses the box and keeps what it saw. Most behaviour is laid out as data
// rows that cover both the coarse and the fine mode.
int qInitResources_Zentapad();

namespace {

// Answers the message box that an action opens: records its title and text and
// presses Ok. Polls, so that an action that opens no box leaves nothing armed.
class BoxCatcher
{
public:
    // A modal box runs its own event loop inside the action that opened it. The timer keeps firing
    // in that loop, which is how the box gets answered while the test is still waiting for the
    // action to return.
    BoxCatcher()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { answer(); });
        timer.start();
    }
    ~BoxCatcher() { timer.stop(); }

    // The count grows with each box, while the other fields describe only the latest one. A test
    // that needs an earlier text must copy it before the next box.
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The usual case between boxes, and also when some other kind of modal widget is active.
        if (box == nullptr) {
            return;
        }
        ++count;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        parent = box->parentWidget();
        // Comes last because the click ends the box and lets the waiting action continue; its
        // properties have to be read before that.
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer;
};

// Matches the visible caption, so with a translator installed the translated text must be passed.
// Returns null when no button has that caption.
QPushButton* findButton(LCDRange& range, const QString& text)
{
    const auto buttons = range.findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

QSlider* sliderOf(LCDRange& range)
{
    return range.findChild<QSlider*>();
}

// Reads the number on display, which in coarse mode can differ from value().
int readout(LCDRange& range)
{
    return range.findChild<QLCDNumber*>()->intValue();
}

} // namespace

class LCDRangeTest : public QObject
{
    Q_OBJECT

private slots:
    void stepButtonsStopAtBoundsAndWarnOnlyOnThem_data();
    void stepButtonsStopAtBoundsAndWarnOnlyOnThem();
    void sliderKeysUseItsStepsWhileButtonsUseTheMode_data();
    void sliderKeysUseItsStepsWhileButtonsUseTheMode();
    void impossibleRangeIsRefusedAndChangesNothing_data();
    void impossibleRangeIsRefusedAndChangesNothing();
    void readoutFollowsValueWithinRange_data();
    void readoutFollowsValueWithinRange();
    void settingTheSameValueEmitsNothing();
    void textsComeFromTheCatalogueOfTheWidget_data();
    void textsComeFromTheCatalogueOfTheWidget();
};

// A coarse step is 100 and a fine one 1. A step that would pass a bound stops on it silently: 550
// - 100 = 450 becomes 500, and 1950 + 100 = 2050 becomes 2000. The warning appears only when the
// value is on the bound before the click.
void LCDRangeTest::stepButtonsStopAtBoundsAndWarnOnlyOnThem_data()
{
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("warning");

    const QString smaller = QStringLiteral("Smaller");
    const QString larger = QStringLiteral("Larger");
    // An empty text means that no box may open at all.
    const QString none;
    const QString atMin = QStringLiteral("\nThe value is minimum.");
    const QString atMax = QStringLiteral("\nThe value is maximum.");

    QTest::newRow("coarse smaller stops on minimum")
        << true << 500 << 2000 << 550 << smaller << 500 << none;
    QTest::newRow("coarse smaller on minimum")
        << true << 500 << 2000 << 500 << smaller << 500 << atMin;
    QTest::newRow("coarse smaller by hundred")
        << true << 500 << 2000 << 1234 << smaller << 1134 << none;
    QTest::newRow("coarse larger stops on maximum")
        << true << 500 << 2000 << 1950 << larger << 2000 << none;
    QTest::newRow("coarse larger on maximum")
        << true << 500 << 2000 << 2000 << larger << 2000 << atMax;
    QTest::newRow("fine smaller by one") << false << 50 << 150 << 100 << smaller << 99 << none;
    QTest::newRow("fine larger by one") << false << 50 << 150 << 100 << larger << 101 << none;
    QTest::newRow("fine smaller on minimum") << false << 50 << 150 << 50 << smaller << 50 << atMin;
    QTest::newRow("fine larger on maximum") << false << 50 << 150 << 150 << larger << 150 << atMax;
    // Here 7 is both minimum and maximum, so the button pressed decides which warning appears.
    QTest::newRow("single value range") << false << 7 << 7 << 7 << larger << 7 << atMax;
}

void LCDRangeTest::stepButtonsStopAtBoundsAndWarnOnlyOnThem()
{
    QFETCH(bool, coarse);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(int, expected);
    QFETCH(QString, warning);

    // The second argument selects the mode: 1 for coarse, 0 for fine.
    LCDRange range(QStringLiteral("Value"), coarse ? 1 : 0, nullptr);
    range.setRange(minValue, maxValue);
    range.setValue(start);
    QPushButton* step = findButton(range, button);
    QVERIFY(step != nullptr);

    // Has to exist before the click, which would otherwise never return once a warning opens.
    BoxCatcher catcher;
    step->click();

    QCOMPARE(range.value(), expected);
    QCOMPARE(catcher.count, warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(catcher.title, QStringLiteral("Warning!"));
        QCOMPARE(catcher.text, warning);
        QCOMPARE(catcher.icon, QMessageBox::Warning);
        QCOMPARE(catcher.parent, &range);
    }
}

// The slider's own steps apply to keys alone. With steps of 50 and 200, an arrow key takes 1000 to
// 1050 and a page key to 1200, while the coarse button still moves by 100 to 1100.
void LCDRangeTest::sliderKeysUseItsStepsWhileButtonsUseTheMode_data()
{
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<int>("singleStep");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

    // Every row starts at 1000 in 0..9999.
    QTest::newRow("coarse arrow key") << true << 50 << 200 << QStringLiteral("right") << 1050;
    QTest::newRow("coarse page key") << true << 50 << 200 << QStringLiteral("pageup") << 1200;
    QTest::newRow("coarse button") << true << 50 << 200 << QStringLiteral("Larger") << 1100;
    QTest::newRow("fine arrow key") << false << 10 << 10 << QStringLiteral("left") << 990;
    QTest::newRow("fine button") << false << 10 << 10 << QStringLiteral("Smaller") << 999;
}

void LCDRangeTest::sliderKeysUseItsStepsWhileButtonsUseTheMode()
{
    QFETCH(bool, coarse);
    QFETCH(int, singleStep);
    QFETCH(int, pageStep);
    QFETCH(QString, action);
    QFETCH(int, expected);

    LCDRange range(QStringLiteral("Value"), coarse ? 1 : 0, nullptr);
    // Set ahead of the value, because a value outside the current bounds is clamped to them.
    range.setRange(0, 9999);
    range.setSingleStep(singleStep);
    range.setPageStep(pageStep);
    range.setValue(1000);

    // Keys go where focus given to the widget ends up: its slider.
    range.show();
    // A focus widget is reported only for an active window, so the focus check has to wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&range));
    range.setFocus();
    QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused, sliderOf(range));
    if (action == QLatin1String("right")) {
        QTest::keyClick(focused, Qt::Key_Right);
    } else if (action == QLatin1String("left")) {
        QTest::keyClick(focused, Qt::Key_Left);
    } else if (action == QLatin1String("pageup")) {
        QTest::keyClick(focused, Qt::Key_PageUp);
    } else {
        // Any other action is taken as the caption of a button.
        findButton(range, action)->click();
    }
    QCOMPARE(range.value(), expected);
}

void LCDRangeTest::impossibleRangeIsRefusedAndChangesNothing_data()
{
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("expectedMin");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<int>("expectedValue");

    // Every row starts with 100..200 at 150.
    QTest::newRow("reversed") << 20 << 10 << false << 100 << 200 << 150;
    QTest::newRow("negative minimum") << -1 << 5 << false << 100 << 200 << 150;
    QTest::newRow("five digits") << 0 << 10000 << false << 100 << 200 << 150;
    QTest::newRow("equal bounds") << 7 << 7 << true << 7 << 7 << 7;
    QTest::newRow("widest") << 0 << 9999 << true << 0 << 9999 << 150;
    QTest::newRow("pulls value up") << 160 << 300 << true << 160 << 300 << 160;
}

void LCDRangeTest::impossibleRangeIsRefusedAndChangesNothing()
{
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(bool, accepted);
    QFETCH(int, expectedMin);
    QFETCH(int, expectedMax);
    QFETCH(int, expectedValue);

    LCDRange range(QStringLiteral("Value"), 0, nullptr);
    range.setRange(100, 200);
    range.setValue(150);

    BoxCatcher catcher;
    range.setRange(minValue, maxValue);

    QCOMPARE(catcher.count, accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(catcher.title, QStringLiteral("Warning!"));
        QCOMPARE(catcher.text, QStringLiteral("\nsetRange is failure."));
        QCOMPARE(catcher.icon, QMessageBox::Warning);
        QCOMPARE(catcher.parent, &range);
    }
    QCOMPARE(sliderOf(range)->minimum(), expectedMin);
    QCOMPARE(sliderOf(range)->maximum(), expectedMax);
    QCOMPARE(range.value(), expectedValue);
    QCOMPARE(readout(range), expectedValue);

    // The buttons use the bounds the widget accepted, not the refused ones.
    range.setValue(expectedMin);
    findButton(range, QStringLiteral("Smaller"))->click();
    QCOMPARE(catcher.text, QStringLiteral("\nThe value is minimum."));
    QCOMPARE(range.value(), expectedMin);
}

// Coarse mode shows the value with its last digit set to zero, so 1234 reads 1230 and 55 reads 50.
// The value itself keeps the digit, which is why the two are expected separately.
void LCDRangeTest::readoutFollowsValueWithinRange_data()
{
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("newValue");
    QTest::addColumn<int>("expectedValue");
    QTest::addColumn<int>("expectedReadout");

    QTest::newRow("coarse drops units") << true << 0 << 9999 << true << 1234 << 1234 << 1230;
    QTest::newRow("coarse below hundred") << true << 0 << 9999 << true << 55 << 55 << 50;
    QTest::newRow("coarse round value") << true << 0 << 9999 << true << 500 << 500 << 500;
    QTest::newRow("fine exact") << false << 0 << 9999 << true << 1234 << 1234 << 1234;
    // Here setRange() alone raises the untouched value to 55, and the read-out must follow without
    // any setValue().
    QTest::newRow("range pulls fresh value to minimum")
        << true << 55 << 100 << false << 0 << 55 << 50;
    QTest::newRow("above maximum") << false << 50 << 150 << true << 200 << 150 << 150;
    QTest::newRow("below minimum") << true << 500 << 2000 << true << 0 << 500 << 500;
}

void LCDRangeTest::readoutFollowsValueWithinRange()
{
    QFETCH(bool, coarse);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(bool, set);
    QFETCH(int, newValue);
    QFETCH(int, expectedValue);
    QFETCH(int, expectedReadout);

    LCDRange range(QStringLiteral("Value"), coarse ? 1 : 0, nullptr);
    range.setRange(minValue, maxValue);
    if (set) {
        range.setValue(newValue);
    }
    QCOMPARE(range.value(), expectedValue);
    QCOMPARE(readout(range), expectedReadout);
}

void LCDRangeTest::settingTheSameValueEmitsNothing()
{
    LCDRange range(QStringLiteral("Value"), 0, nullptr);
    range.setRange(0, 100);
    range.setValue(40);
    // Created after the first setValue(40), so that change is not counted.
    QSignalSpy changes(sliderOf(range), &QSlider::valueChanged);
    // A read-out the widget did not write shows whether it was touched.
    range.findChild<QLCDNumber*>()->display(77);

    range.setValue(40);

    QCOMPARE(changes.count(), 0);
    QCOMPARE(readout(range), 77);
}

void LCDRangeTest::textsComeFromTheCatalogueOfTheWidget_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("simplified chinese") << "zh_CN";
    QTest::newRow("traditional chinese") << "zh_TW";
}

void LCDRangeTest::textsComeFromTheCatalogueOfTheWidget()
{
    QFETCH(QString, locale);

    qInitResources_Zentapad();
    // Both rows load the same path. Qt's resource system chooses among language variants of a path
    // by the default locale, so this must be set before load().
    QLocale::setDefault(QLocale(locale));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/lang/lang_en_US")));
    QCoreApplication::installTranslator(&translator);
    // Gives an empty string when a translation is missing or equals the source. No button is found
    // by that and no warning matches it, so an untranslated text fails the test.
    auto translated = [&translator](const char* source) {
        const QString text = translator.translate("LCDRange", source);
        return text.isEmpty() || text == QLatin1String(source) ? QString() : text;
    };

    // The caption is the caller's to translate; the widget shows it as passed.
    LCDRange range(QStringLiteral("Top:"), 0, nullptr);
    QVERIFY(findButton(range, translated("Smaller")) != nullptr);
    QVERIFY(findButton(range, translated("Larger")) != nullptr);
    BoxCatcher catcher;
    range.setRange(5, 1);
    // Copied now because the next box overwrites the catcher's fields.
    const QString refusedTitle = catcher.title;
    const QString refusedText = catcher.text;
    // With 0 as the only value, the widget is already on its maximum and the next click must warn.
    range.setRange(0, 0);
    findButton(range, translated("Larger"))->click();

    // Undone ahead of the comparisons because a failed one leaves the function at once, and the
    // locale would then carry over into whatever runs next. The lookup helper asks the translator
    // object directly and still works after its removal.
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(range.findChildren<QLabel*>().value(0)->text(), QStringLiteral("Top:"));
    QCOMPARE(refusedTitle, translated("Warning!"));
    QCOMPARE(refusedText, translated("\nsetRange is failure."));
    QCOMPARE(catcher.text, translated("\nThe value is maximum."));
}

QTEST_MAIN(LCDRangeTest)
#include "lcdrange_test.moc"
