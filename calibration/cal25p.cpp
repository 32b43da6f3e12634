// The 25-point linearization screen: its grid lines, its targets and its
// calculation.

#include "cal25p.h"

#include "sampling.h"

CLinz25Cal::CLinz25Cal(CPort* port, const char* displayName)
    : CLinzCal(port, displayName, LINZ_POINTS)
{
}

CLinz25Cal::~CLinz25Cal() = default;

void CLinz25Cal::OnDraw()
{
    const int n = currentPoint;
    DrawTargets(TargetX, n < LINZ_POINTS ? n : -1);
}

void CLinz25Cal::CalCalInfo()
{
    CalcLinz25(pointX, pointY, &linzInfo);
}

void CLinz25Cal::SaveCurrentInput(int x, int y)
{
    AcceptSample(*this, x, y, pointX, pointY, nullptr);
}
