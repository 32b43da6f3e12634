// The run and the write-back shared by the two linearization screens.

#include "linzscreen.h"

#include "corners.h"
#include "eeprom.h"
#include "sampling.h"
#include "targets.h"

CLinzCal::CLinzCal(CPort* port, const char* displayName, int targets) : CalMap(port, displayName)
{
    pointCount = targets;
    currentPoint = 0;
}

CLinzCal::~CLinzCal() = default;

void CLinzCal::Run()
{
    StartTimerThread();
    DoCalibration(CalGetPointCallback);
    StopTimerThread();
}

int CLinzCal::DoCalibration(PointCallback callback)
{
    return CalMap::DoCalibration(callback);
}

void CLinzCal::SetReportFormat()
{
    if (port != nullptr) {
        unsigned long format = REPORT_FORMAT_LINZ;
        port->SetBranchInfo(&format);
    }
}

// After a linearization the module's calibration record is the default one:
// the measured corners travel in the linearization record. As in the 4-point
// screen, corners that make no mapping go nowhere, and the controller keeps
// only what the module took.
void CLinzCal::UpdateDriverCalInfo()
{
    if (port == nullptr) {
        return;
    }
    if (CornersCollapsed(CornersOf(LinzCorners(linzInfo)))) {
        Collapsed = 1;
        return;
    }
    tagCalInfo defaults = DefaultCorners();
    const bool calTaken = port->SetCalInfo(&defaults) != 0;
    const bool linzTaken = port->SetLinzInfo(&linzInfo) != 0;
    Applied = calTaken && linzTaken ? 1 : 0;
    if (Applied) {
        Stored = WriteBackEeprom(*port, EEPROM_LINZ_LAST, [this, &defaults](EepromImage& image) {
            PutCalWords(image, defaults);
            PutGridWords(image, linzInfo);
            PutLinzCornerWords(image, linzInfo);
        });
    }
    CalMap::UpdateDriverCalInfo();
}

void CLinzCal::OnPoint() {}

void CLinzCal::DrawTargets(std::span<const int> lines, int position)
{
    if (position < 0) {
        DrawTargetScreen(*this, lines, nullptr);
        return;
    }
    const TargetPlace target{TargetX[position % 5], TargetY[position / 5]};
    DrawTargetScreen(*this, lines, &target);
}
