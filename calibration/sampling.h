#pragma once

// The sampling of the calibration targets, for the 4-point and the
// linearization screens: the point callback they register on the port, and
// the averaging that ends a target. Both run on the port's receive thread
// with the port's mutex held. The counts they go by (SAMPLES_*, PROGRESS_*)
// and a report's pen bit and point (PEN_DOWN, ReportX, ReportY) are
// calmap.h's, where the screen's members start from them.

class CalMap;

// The point callback of the calibration screens. `context` is the screen; X
// is bits 16-31 of `xy`, Y bits 0-15, and bit 0 of `status` means pen down.
// 0 for a null context, else 1.
int CalGetPointCallback(void* context, unsigned long status, unsigned long xy);

// SaveCurrentInput of the calibration screens: adds one sample, and on the
// last one of a target stores the average at pointX/pointY[slot] (slot =
// slotOf[n] for target n, or n without a table), shows the next target and
// beeps; sets Finished after the last target.
void AcceptSample(CalMap& screen, int x, int y, int* pointX, int* pointY, const int* slotOf);
