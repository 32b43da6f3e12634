/*
 * Edits one integer whose only store is the slider. Slider moves, button steps and setValue all
 * end in the slider's valueChanged signal, which refreshes the read-out. The coarse flag given at
 * construction picks the connections, and with them the step size and the rounding. setRange keeps
 * a second copy of the bounds, which stepBy needs to tell a step that is cut short from one that
 * cannot move at all. The free functions at the end carry 64-bit record fields to and from int
 * widgets and build ready-made editors.
 */
#include "lcdrange.h"

#include <algorithm>
#include <limits>

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "page.h"

namespace {

// The most the four digits of the read-out can show.
constexpr int LCD_LIMIT = 9999;

QPushButton* makeStepButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setFixedSize(70, 25);
    return button;
}

} // namespace

LCDRange::LCDRange(const QString& label, int coarse, QWidget* parent) : QWidget(parent)
{
    auto* caption = new QLabel(label);
    caption->setFixedSize(110, 20);

    lcd = new QLCDNumber(4);
    lcd->setFixedSize(100, 20);
    lcd->setSegmentStyle(QLCDNumber::Flat);

    // Range and value are set before any connection, so the read-out keeps its
    // own initial 0 and nothing fires during construction.
    slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, LCD_LIMIT);
    slider->setValue(0);

    QPushButton* smaller = makeStepButton(tr("Smaller"));
    QPushButton* larger = makeStepButton(tr("Larger"));

    // The mode lives only in the connections made here; no member remembers it, so it can't be
    // switched later.
    if (coarse) {
        connect(slider, &QSlider::valueChanged, this, &LCDRange::myDisplay);
        connect(smaller, &QPushButton::clicked, this, &LCDRange::decHundred);
        connect(larger, &QPushButton::clicked, this, &LCDRange::incHundred);
    } else {
        connect(slider, &QSlider::valueChanged, lcd, qOverload<int>(&QLCDNumber::display));
        connect(smaller, &QPushButton::clicked, this, &LCDRange::decValue);
        connect(larger, &QPushButton::clicked, this, &LCDRange::incValue);
    }

    auto* upper = new QHBoxLayout;
    upper->addWidget(caption);
    upper->addWidget(lcd);
    upper->addSpacing(100);

    auto* lower = new QHBoxLayout;
    lower->addWidget(smaller);
    lower->addWidget(slider);
    lower->addWidget(larger);

    auto* box = new QVBoxLayout;
    box->addLayout(upper);
    box->addLayout(lower);
    setLayout(box);

    // Focus given to the whole editor goes to the slider, so the keyboard moves the value.
    setFocusProxy(slider);
}

int LCDRange::value() const
{
    return slider->value();
}

void LCDRange::myDisplay(int value)
{
    // Integer division drops the last digit: 1234 shows as 1230, while value() still returns 1234.
    lcd->display(value / 10 * 10);
}

void LCDRange::setValue(int value)
{
    slider->setValue(value);
}

void LCDRange::setSingleStep(int value)
{
    slider->setSingleStep(value);
}

void LCDRange::setPageStep(int value)
{
    slider->setPageStep(value);
}

void LCDRange::setRange(int minValue, int maxValue)
{
    // A refused range changes nothing, so the stored bounds and the slider's own stay equal. A
    // range of a single value is accepted.
    if (maxValue > LCD_LIMIT || minValue < 0 || minValue > maxValue) {
        warn(QT_TR_NOOP("\nsetRange is failure."));
        return;
    }
    minimum = minValue;
    maximum = maxValue;
    // The slider pulls a value outside the new range to the nearer bound and
    // the read-out follows through the connection.
    slider->setRange(minValue, maxValue);
}

void LCDRange::decValue()
{
    stepBy(-1);
}

void LCDRange::incValue()
{
    stepBy(1);
}

void LCDRange::decHundred()
{
    stepBy(-100);
}

void LCDRange::incHundred()
{
    stepBy(100);
}

// A step that would pass a bound stops on it (the slider clamps); only a value
// already on the bound gets the warning.
void LCDRange::stepBy(int delta)
{
    const int current = value();
    if (delta < 0 && current <= minimum) {
        warn(QT_TR_NOOP("\nThe value is minimum."));
        return;
    }
    if (delta > 0 && current >= maximum) {
        warn(QT_TR_NOOP("\nThe value is maximum."));
        return;
    }
    // With bounds 500 and 3000, a step of -100 from 550 asks for 450 and lands on 500; the next
    // such step warns.
    setValue(current + delta);
}

void LCDRange::warn(const char* text)
{
    // The text is looked up at run time, so callers mark their literals with QT_TR_NOOP for the
    // translation tools to find.
    QMessageBox::warning(MessageParent(this), tr("Warning!"), tr(text), QMessageBox::Ok,
                         QMessageBox::NoButton);
}

int toWidgetValue(int64_t value)
{
    // 5000000000 becomes 2147483647, where a plain cast would give 705032704.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

bool storeValue(int64_t& field, int value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

LCDRange* makeRange(const QString& caption, int coarse, int minValue, int maxValue, int singleStep,
                    int pageStep)
{
    // Created without a parent: it belongs to the caller until a layout installed on a widget
    // takes it in.
    auto* range = new LCDRange(caption, coarse, nullptr);
    range->setRange(minValue, maxValue);
    range->setSingleStep(singleStep);
    range->setPageStep(pageStep);
    return range;
}
