#pragma once

// The 25-point linearization: a 5 x 5 grid of targets, taken row by row from
// the bottom row, left to right. The averaged touch positions become the
// correction table of the module's linearization record and EEPROM words
// 8-32 (see linz.h for the calculation).

#include "calmap.h"
#include "linz.h"
#include "records.h"

class CLinz25Cal : public CalMap
{
public:
    CLinz25Cal(CPort* port, const char* displayName);
    ~CLinz25Cal() override;

    void Run() override;
    int DoCalibration(PointCallback callback) override;
    void SetReportFormat() override;
    void OnDraw() override;
    void CalCalInfo() override;
    void UpdateDriverCalInfo() override;
    void OnPoint() override;
    void SaveCurrentInput(int x, int y) override;

    tagLinzInfo linzInfo{};
    // By grid position: the averaged touch position of each target, then,
    // after CalCalInfo, its correction.
    int pointX[LINZ_POINTS] = {};
    int pointY[LINZ_POINTS] = {};
};
