#pragma once

// The 25-point linearization: a 5 x 5 grid of targets, taken row by row from
// the bottom row, left to right; target n is grid position n. The averaged
// touch positions become the correction table of the module's linearization
// record and of EEPROM words 8-32 (linz.h).

#include "linzscreen.h"

class CLinz25Cal : public CLinzCal
{
public:
    CLinz25Cal(CPort* port, const char* displayName);
    ~CLinz25Cal() override;

    void OnDraw() override;
    void CalCalInfo() override;
    void SaveCurrentInput(int x, int y) override;
};
