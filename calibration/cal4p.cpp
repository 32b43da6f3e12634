#include "cal4p.h"

#include "corners.h"
#include "eeprom.h"
#include "targets.h"

namespace {

// Each target, one touch after another:
//
//   pen down:  Dropping --25th report--> Collecting --50th sample--> Taken
//   pen up:    fewer than 50 samples: the same target again, Dropping
//              Taken: the next target in Dropping, or after the last the quit event
enum class TargetState
{
    Dropping,
    Collecting,
    Taken
};

TargetState StateOf(const CalMap& screen)
{
    if (screen.skipping) {
        return TargetState::Dropping;
    }
    return screen.sampleCount < screen.samplesPerPoint ? TargetState::Collecting
                                                       : TargetState::Taken;
}

void WhileDropping(CalMap& screen)
{
    if (screen.skipLeft > 0) {
        --screen.skipLeft;
    }
    if (screen.skipLeft == 0) {
        screen.skipping = 0;
        screen.sumX = 0;
        screen.sumY = 0;
        screen.sampleCount = 0;
    }
}

void WhileCollecting(CalMap& screen, int x, int y)
{
    screen.SaveCurrentInput(x, y);
}

// The pie is redrawn at every third report and at 74, so at 3, 6, ..., 72,
// 74 and 75 of one touch.
void CountPenDown(CalMap& screen)
{
    screen.idleSeconds = 0;
    screen.touching = 1;
    if (screen.progress <= PROGRESS_LAST_REPORT - 1) {
        const int progress = ++screen.progress;
        if (progress % 3 == 0 || progress == PROGRESS_LAST_REPORT - 1) {
            screen.SendExposeEvent();
        }
    }
}

void PenDown(CalMap& screen, int x, int y)
{
    CountPenDown(screen);
    switch (StateOf(screen)) {
    case TargetState::Dropping:
        WhileDropping(screen);
        break;
    case TargetState::Collecting:
        WhileCollecting(screen, x, y);
        break;
    case TargetState::Taken:
        break; // the pen is still down on a taken target
    }
}

void PenUp(CalMap& screen)
{
    screen.touching = 0;
    screen.progress = 0;
    screen.SendExposeEvent();
    if (screen.sampleCount < screen.samplesPerPoint) {
        screen.skipLeft = SAMPLES_TO_SKIP;
        screen.skipping = 1;
        screen.sampleCount = 0;
    } else if (screen.currentPoint < screen.pointCount) {
        screen.skipping = 1;
        screen.skipLeft = SAMPLES_TO_SKIP;
    } else {
        screen.SendQuitEvent();
        screen.quitSent = 1;
    }
}

// Target centres in 2048ths of the area, Y downward from the top edge; the
// index is the calibration record's point number.
constexpr int TargetX[CAL4P_POINTS] = {102, 1945, 1945, 102};
constexpr int TargetY[CAL4P_POINTS] = {1945, 1945, 102, 102};

} // namespace

int CalGetPointCallback(void* context, unsigned long status, unsigned long xy)
{
    if (context == nullptr) {
        return 0;
    }
    auto& screen = *static_cast<CalMap*>(context);
    screen.silentSeconds = 0;
    if (status & PEN_DOWN) {
        PenDown(screen, ReportX(xy), ReportY(xy));
    } else {
        PenUp(screen);
    }
    return 1;
}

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
    AcceptSample(x, y, pointX, pointY, nullptr);
}
