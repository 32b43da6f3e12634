#pragma once

// The 9-point linearization: every second row and column of the 25-point
// grid, 3 x 3 targets taken row by row from the bottom row, left to right;
// target n is grid position Target9pt[n]. The corrections of the 16
// positions between them are interpolated (linz.h); the table goes to the
// module and the EEPROM as the 25-point screen's does.

#include "linzscreen.h"

class CLinz9Cal : public CLinzCal
{
public:
    CLinz9Cal(CPort* port, const char* displayName);
    ~CLinz9Cal() override;

    void OnDraw() override;
    void CalCalInfo() override;
    void SaveCurrentInput(int x, int y) override;
};
