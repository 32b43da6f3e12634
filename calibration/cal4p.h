#pragma once

// The 4-point calibration: four targets near the corners of the calibration
// area; their averaged touch positions, in the units the module reports under
// REPORT_FORMAT_CAL4P, become the module's calibration record and EEPROM
// words 0-7.

#include "calmap.h"
#include "port.h"

constexpr int CAL4P_POINTS = 4;

class CCal4P : public CalMap
{
public:
    CCal4P(CPort* port, const char* displayName);
    ~CCal4P() override;

    void Run() override;
    int DoCalibration(PointCallback callback) override;
    void SetReportFormat() override;
    void OnDraw() override;
    void CalCalInfo() override;
    void UpdateDriverCalInfo() override;
    void OnPoint() override;
    void SaveCurrentInput(int x, int y) override;

    tagCalInfo calInfo{};
    // The averaged position of each target, by target index (0 bottom-left,
    // 1 bottom-right, 2 top-right, 3 top-left).
    int pointX[CAL4P_POINTS] = {};
    int pointY[CAL4P_POINTS] = {};
};
