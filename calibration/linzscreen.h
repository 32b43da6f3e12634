#pragma once

// What the 9-point and the 25-point linearization screens share: the run,
// the report format, the result's members and its write-back. The two differ
// only in their targets and in the calculation (linz.h).

#include <span>

#include "calmap.h"
#include "linz.h"
#include "records.h"

class CLinzCal : public CalMap
{
public:
    ~CLinzCal() override;

    void Run() override;
    int DoCalibration(PointCallback callback) override;
    void SetReportFormat() override;
    // After a completed run: the default calibration record and `linzInfo`
    // to the module; once it took both, the default corners (EEPROM words
    // 0-7), the grid (8-32), the corners of `linzInfo` (33-40) and the
    // checksum (63) to the EEPROM, with `Stored` set when every word was read
    // and written; the sync. Nothing at all when the measured corners make no
    // mapping (`Collapsed`).
    void UpdateDriverCalInfo() override;
    void OnPoint() override;

    tagLinzInfo linzInfo{};
    // By grid position (row * 5 + column, row 0 at the bottom): the averaged
    // touch position of each target, then, after CalCalInfo, the corrections.
    int pointX[LINZ_POINTS] = {};
    int pointY[LINZ_POINTS] = {};

protected:
    CLinzCal(CPort* port, const char* displayName, int targets);

    // The redraw: grid lines at `lines` (2048ths of the area) and the target
    // at grid position `position`, none when it is negative.
    void DrawTargets(std::span<const int> lines, int position);
};
