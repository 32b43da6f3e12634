#pragma once

// The 9-point linearization: every second row and column of the 25-point
// grid, 3 x 3 targets taken row by row from the bottom row, left to right.
// The corrections of the 16 positions between them are interpolated (see
// linz.h); the table goes to the module and the EEPROM as the 25-point
// screen's does.

#include "calmap.h"
#include "linz.h"
#include "records.h"

class CLinz9Cal : public CalMap
{
public:
    CLinz9Cal(CPort* port, const char* displayName);
    ~CLinz9Cal() override;

    void Run() override;
    int DoCalibration(PointCallback callback) override;
    void SetReportFormat() override;
    void OnDraw() override;
    void CalCalInfo() override;
    void UpdateDriverCalInfo() override;
    void OnPoint() override;
    void SaveCurrentInput(int x, int y) override;

    tagLinzInfo linzInfo{};
    // By grid position (target n at Target9pt[n]): the averaged touch
    // position of each target, then, after CalCalInfo, every correction.
    int pointX[LINZ_POINTS] = {};
    int pointY[LINZ_POINTS] = {};
};
