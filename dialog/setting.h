/*
 * Declares a page whose widgets mirror the device last handed to it; edits reach that device only
 * through UpdateData(TRUE).
 */
#pragma once

// The "Setting" page: press and hold and auto right click of one device.

#include "page.h"

class QCheckBox;
class QGroupBox;
class LCDRange;
class CZPObject;

class CSettingTab : public CBaseTab
{
    Q_OBJECT
public:
    explicit CSettingTab(void* workingInfo);

    void UpdateData(BOOL toModel) override;
    void SetWorkingInfo(void* workingInfo) override;

public slots:
    void SetDataToUI(CZPObject* pDevice);
    void constantToggled(bool isChecked);
    void rightToggled(bool isChecked);

public:
    // Used as a CZPObject pointer throughout and never deleted by the page. While it is null,
    // UpdateData copies nothing in either direction.
    void* workingInfo = nullptr;
    QGroupBox* functionGroup = nullptr;
    QCheckBox* holdCheck = nullptr;
    QCheckBox* rightClickCheck = nullptr;
    QGroupBox* holdGroup = nullptr;
    LCDRange* holdRange = nullptr;
    QGroupBox* rightClickGroup = nullptr;
    LCDRange* rightClickRange = nullptr;
    LCDRange* rightClickTime = nullptr;
};
