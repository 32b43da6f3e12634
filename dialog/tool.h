#pragma once

// The "Tool" page: starts the calibration screens on the working device's
// port (4-point calibration, 9- or 25-point linearization, draw test), clears
// the linearization parameters, and draws the device's linearization grid
// over the ideal one. Every run and request blocks the GUI thread until it
// is over.

#include <cstdint>

#include <QWidget>

#include "page.h"

class QPainter;
class QPaintEvent;
class QProgressBar;
class QPushButton;
class CalMap;
class CZPObject;

// The curve's drawing area.
struct tagRect
{
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

// The curve's area: left 0, right 330, top 0, bottom 140.
void GetClientRect(tagRect* rect);

// The HID product code that HIDIOCGDEVINFO gives for the open node `fd`;
// 0 when the request fails.
unsigned short CheckControllerInfo(int fd);

// The projected-capacitive families whose controllers are offered neither
// calibration, clearing nor linearization (high bytes 0x77 and 0x78 are).
bool ProductDisablesCalibration(unsigned short product);

// The working device's linearization grid (yellow) over the ideal one (white).
class Linearization : public QWidget
{
    Q_OBJECT
public:
    Linearization(void* workingInfo, QWidget* parent);

public slots:
    // The ideal grid when `bDefault` is TRUE, else the grid of `pDevice`'s
    // cached record, segment by segment, in the area of GetClientRect.
    void drawGrid(CZPObject* pDevice, QPainter* paint, BOOL bDefault = TRUE);

protected:
    void paintEvent(QPaintEvent* event) override;

public:
    void* workingInfo;
};

class CToolTab : public CBaseTab
{
    Q_OBJECT
public:
    explicit CToolTab(void* workingInfo);

    void UpdateData(BOOL toModel) override;
    void SetWorkingInfo(void* workingInfo) override;

public slots:
    void do4pcal();
    // Resets the linearization in the module and the controller's EEPROM,
    // keeping a grid's corners as the calibration (ClearLinearization), with
    // a progress bar and the wait cursor meanwhile. TRUE when every record
    // and every EEPROM word reached its place.
    BOOL clearParam();
    void doClear();
    void doLinz();
    void doDraw();

public:
    void* workingInfo;
    QProgressBar* progressBar = nullptr; // only while clearParam runs
    CalMap* calScreen = nullptr;         // only during a run
    Linearization* curve = nullptr;
    QPushButton* calButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* linzButton = nullptr;
    QPushButton* drawButton = nullptr;

private:
    enum class RunOutcome
    {
        Abandoned, // not every target was taken
        Collapsed, // every target was taken, but the corners give no mapping
        Saved,     // applied and stored in the controller's EEPROM
        NotSaved,  // applied, but the controller's EEPROM could not take it
        NotApplied // the module did not take the result
    };
    enum class LinzChoice
    {
        None,
        NinePoints,
        TwentyFivePoints
    };

    CZPObject* device() const;
    // The working device when the dialog shows it attached, else nullptr:
    // nothing may start on a device whose tabs are greyed.
    CZPObject* attachedDevice() const;
    // Runs `screen` as calScreen; the screen stays until endRun().
    RunOutcome runScreen(CalMap* screen);
    void endRun();
    void showOutcome(RunOutcome outcome, const QString& title, const QString& ok,
                     const QString& ended);
    LinzChoice chooseLinearization();
    void runLinearization(CalMap* screen);
    QWidget* buildCurveGroup();
    QWidget* buildFunctionGroup();
};
