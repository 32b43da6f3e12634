#pragma once

// The labelled integer editor of the settings pages: caption, four-digit LCD
// read-out, slider and "Smaller"/"Larger" buttons. Fine mode shows the exact
// value and steps by 1; coarse mode shows it truncated to tens and steps by 100.

#include <cstdint>

#include <QString>
#include <QWidget>

class QLCDNumber;
class QSlider;

class LCDRange : public QWidget
{
    Q_OBJECT
public:
    LCDRange(const QString& label, int coarse, QWidget* parent);

    int value() const;

public slots:
    void myDisplay(int value);
    void setValue(int value);
    void setSingleStep(int value);
    void setPageStep(int value);
    void setRange(int minValue, int maxValue);
    void decValue();
    void incValue();
    void decHundred();
    void incHundred();

private:
    void stepBy(int delta);
    void warn(const char* text);

    // The bounds the buttons compare against; before the first accepted
    // setRange they are the slider's own start range.
    int minimum = 0;
    int maximum = 9999;
    QLCDNumber* lcd = nullptr;
    QSlider* slider = nullptr; // the only store of the value
};

// The records' 64-bit values go into int widgets: a value beyond int saturates
// to the widget's nearer bound instead of wrapping around.
int toWidgetValue(int64_t value);

// Keeps a widget's value in a record field; true when the field changed.
bool storeValue(int64_t& field, int value);

// A value widget over [minValue, maxValue] with the slider's steps, as the
// settings pages build them.
LCDRange* makeRange(const QString& caption, int coarse, int minValue, int maxValue, int singleStep,
                    int pageStep);
