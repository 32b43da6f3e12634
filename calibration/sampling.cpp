// The path of one touch report on a calibration screen: the pen-down and
// pen-up steps of the point callback, the states of a target, and the
// average that takes it.

#include "sampling.h"

#include "beep.h"
#include "calmap.h"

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

void AcceptSample(CalMap& screen, int x, int y, int* pointX, int* pointY, const int* slotOf)
{
    screen.sumX += x;
    screen.sumY += y;
    if (++screen.sampleCount != screen.samplesPerPoint) {
        return;
    }
    screen.progress = PROGRESS_TAKEN;
    const int n = screen.currentPoint;
    if (n < screen.pointCount) {
        const int slot = slotOf != nullptr ? slotOf[n] : n;
        pointX[slot] = static_cast<int>(screen.sumX / screen.sampleCount);
        pointY[slot] = static_cast<int>(screen.sumY / screen.sampleCount);
        screen.currentPoint = n + 1;
        screen.Redraw();
        screen.beep->Play();
    }
    if (screen.currentPoint == screen.pointCount) {
        screen.Finished = 1;
    }
}
