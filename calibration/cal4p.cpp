// The 4-point calibration screen: its targets, its report format and the
// write-back of its result.

#include "cal4p.h"

#include "corners.h"
#include "eeprom.h"
#include "sampling.h"
#include "targets.h"

namespace {

// Target centres in 2048ths of the area, Y downward from the top edge; the
// index is the calibration record's point number.
constexpr int TargetX[CAL4P_POINTS] = {102, 1945, 1945, 102};
constexpr int TargetY[CAL4P_POINTS] = {1945, 1945, 102, 102};

} // namespace

CCal4P::CCal4P(CPort* port, const char* displayName) : CalMap(port, displayName)
{
    pointCount = CAL4P_POINTS;
    currentPoint = 0;
}

CCal4P::~CCal4P() = default;

void CCal4P::Run()
{
    StartTimerThread();
    DoCalibration(CalGetPointCallback);
    StopTimerThread();
}

int CCal4P::DoCalibration(PointCallback callback)
{
    return CalMap::DoCalibration(callback);
}

void CCal4P::SetReportFormat()
{
    if (port != nullptr) {
        unsigned long format = REPORT_FORMAT_CAL4P;
        port->SetBranchInfo(&format);
    }
}

void CCal4P::OnDraw()
{
    static constexpr int lines[] = {TargetX[0], TargetX[1]};
    const int n = currentPoint;
    const TargetPlace target =
        n < CAL4P_POINTS ? TargetPlace{TargetX[n], TargetY[n]} : TargetPlace{};
    DrawTargetScreen(*this, lines, n < CAL4P_POINTS ? &target : nullptr);
}

// Untaken targets of an abandoned run give 0; such a result is never sent.
void CCal4P::CalCalInfo()
{
    calInfo.x0 = static_cast<int16_t>(pointX[0]);
    calInfo.y0 = static_cast<int16_t>(pointY[0]);
    calInfo.x1 = static_cast<int16_t>(pointX[1]);
    calInfo.y1 = static_cast<int16_t>(pointY[1]);
    calInfo.x2 = static_cast<int16_t>(pointX[2]);
    calInfo.y2 = static_cast<int16_t>(pointY[2]);
    calInfo.x3 = static_cast<int16_t>(pointX[3]);
    calInfo.y3 = static_cast<int16_t>(pointY[3]);
}

// Corners from which no mapping can be made go nowhere, not even a sync. A
// record that the module did not take is not kept by the controller either:
// after a reboot it would hold what the module never used.
void CCal4P::UpdateDriverCalInfo()
{
    if (port == nullptr) {
        return;
    }
    if (CornersCollapsed(CornersOf(calInfo))) {
        Collapsed = 1;
        return;
    }
    Applied = port->SetCalInfo(&calInfo) != 0 ? 1 : 0;
    if (Applied) {
        Stored = WriteBackEeprom(*port, EEPROM_CAL_LAST,
                                 [this](EepromImage& image) { PutCalWords(image, calInfo); });
    }
    CalMap::UpdateDriverCalInfo();
}

void CCal4P::OnPoint() {}

void CCal4P::SaveCurrentInput(int x, int y)
{
    AcceptSample(*this, x, y, pointX, pointY, nullptr);
}
