#include "cal9p.h"

#include "cal4p.h" // CalGetPointCallback
#include "linzscreen.h"

CLinz9Cal::CLinz9Cal(CPort* port, const char* displayName) : CalMap(port, displayName)
{
    pointCount = LINZ_9_POINTS;
    currentPoint = 0;
}

CLinz9Cal::~CLinz9Cal() = default;

void CLinz9Cal::Run()
{
    StartTimerThread();
    DoCalibration(CalGetPointCallback);
    StopTimerThread();
}

int CLinz9Cal::DoCalibration(PointCallback callback)
{
    return CalMap::DoCalibration(callback);
}

void CLinz9Cal::SetReportFormat()
{
    if (port != nullptr) {
        unsigned long format = REPORT_FORMAT_LINZ;
        port->SetBranchInfo(&format);
    }
}

// Grid lines at every second column and row of the 25-point grid.
void CLinz9Cal::OnDraw()
{
    static constexpr int lines[] = {TargetX[0], TargetX[2], TargetX[4]};
    const int n = currentPoint;
    DrawLinzScreen(*this, lines, n < LINZ_9_POINTS ? Target9pt[n] : -1);
}

void CLinz9Cal::CalCalInfo()
{
    CalcLinz9(pointX, pointY, &linzInfo);
}

void CLinz9Cal::UpdateDriverCalInfo()
{
    WriteBackLinz(*this, linzInfo);
}

void CLinz9Cal::OnPoint() {}

void CLinz9Cal::SaveCurrentInput(int x, int y)
{
    AcceptSample(x, y, pointX, pointY, Target9pt);
}
