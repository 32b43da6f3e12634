/*
 * Declares a page that edits one device's beep and mouse-mode records through UpdateData and
 * SetWorkingInfo, with slots that keep dependent widgets enabled or disabled.
 */
#pragma once

// The "Misc" page: which sources beep and when, the system beep's frequency
// and duration, and the mouse mode.

#include <cstdint>

#include "page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class LCDRange;
class CZPObject;

class CBasicTab : public CBaseTab
{
    Q_OBJECT
public:
    explicit CBasicTab(void* workingInfo);

    void UpdateData(BOOL toModel) override;
    void SetWorkingInfo(void* workingInfo) override;

public slots:
    void SetDataToUI(CZPObject* pDevice);
    void beepFromSystemBeepToggled(bool isChecked);
    void beepFromSoundCardToggled(bool isChecked);
    void beepOnTouchToggled(bool isChecked);
    void beepOnReleaseToggled(bool isChecked);
    void modeChanged();

public:
    // The device being edited, cast to CZPObject wherever it is used; may be null, in which case
    // both directions of UpdateData do nothing.
    void* workingInfo;
    QGroupBox* functionGroup = nullptr;
    QCheckBox* systemBeepCheck = nullptr;
    QCheckBox* soundCardCheck = nullptr;
    QCheckBox* touchCheck = nullptr;
    QCheckBox* releaseCheck = nullptr;
    QGroupBox* systemBeepGroup = nullptr;
    LCDRange* frequencyRange = nullptr;
    LCDRange* durationRange = nullptr;
    QGroupBox* mouseModeGroup = nullptr;
    QPushButton* changeButton = nullptr;
    QLabel* modeLabel = nullptr;
    // The mode chosen on the page; it can be ahead of the device's record until UpdateData(TRUE)
    // copies it there.
    int64_t currentMode = 0;

private:
    void buildFunctionGroup();
    void buildSystemBeepGroup();
    void buildMouseModeGroup();
    void setBeepWhenEnabled(bool enabled);
};
