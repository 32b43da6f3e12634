#include "cal25p.h"

#include "cal4p.h" // CalGetPointCallback
#include "linzscreen.h"

CLinz25Cal::CLinz25Cal(CPort* port, const char* displayName) : CalMap(port, displayName)
{
    pointCount = LINZ_POINTS;
    currentPoint = 0;
}

CLinz25Cal::~CLinz25Cal() = default;

void CLinz25Cal::Run()
{
    StartTimerThread();
    DoCalibration(CalGetPointCallback);
    StopTimerThread();
}

int CLinz25Cal::DoCalibration(PointCallback callback)
{
    return CalMap::DoCalibration(callback);
}

void CLinz25Cal::SetReportFormat()
{
    if (port != nullptr) {
        unsigned long format = REPORT_FORMAT_LINZ;
        port->SetBranchInfo(&format);
    }
}

// Target n is grid position n.
void CLinz25Cal::OnDraw()
{
    const int n = currentPoint;
    DrawLinzScreen(*this, TargetX, n < LINZ_POINTS ? n : -1);
}

void CLinz25Cal::CalCalInfo()
{
    CalcLinz25(pointX, pointY, &linzInfo);
}

void CLinz25Cal::UpdateDriverCalInfo()
{
    WriteBackLinz(*this, linzInfo);
}

void CLinz25Cal::OnPoint() {}

void CLinz25Cal::SaveCurrentInput(int x, int y)
{
    AcceptSample(x, y, pointX, pointY, nullptr);
}
