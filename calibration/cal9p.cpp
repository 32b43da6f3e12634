// The 9-point linearization screen: its grid lines, its targets and its
// calculation.

#include "cal9p.h"

#include "sampling.h"

CLinz9Cal::CLinz9Cal(CPort* port, const char* displayName)
    : CLinzCal(port, displayName, LINZ_9_POINTS)
{
}

CLinz9Cal::~CLinz9Cal() = default;

// Grid lines at every second column and row of the 25-point grid.
void CLinz9Cal::OnDraw()
{
    static constexpr int lines[] = {TargetX[0], TargetX[2], TargetX[4]};
    const int n = currentPoint;
    DrawTargets(lines, n < LINZ_9_POINTS ? Target9pt[n] : -1);
}

void CLinz9Cal::CalCalInfo()
{
    CalcLinz9(pointX, pointY, &linzInfo);
}

void CLinz9Cal::SaveCurrentInput(int x, int y)
{
    AcceptSample(*this, x, y, pointX, pointY, Target9pt);
}
