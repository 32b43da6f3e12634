#pragma once

// The "Edge" page: edge compensation at the four screen edges and its switch.

#include <QString>

#include "page.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class LCDRange;
class CZPObject;

// One edge value widget: range 50..150, slider steps of 10; the caller owns it.
LCDRange* createCustomizedLCD(const QString& caption, BOOL coarse);

class CEdgeTab : public CBaseTab
{
    Q_OBJECT
public:
    explicit CEdgeTab(void* workingInfo);

    void UpdateData(BOOL toModel) override;
    void SetWorkingInfo(void* workingInfo) override;

public slots:
    void SetDataToUI(CZPObject* pDevice);
    void edgeToggled(bool isChecked);
    void setDefault();

public:
    void* workingInfo;
    QGroupBox* parameterGroup = nullptr;
    QGroupBox* functionGroup = nullptr;
    QCheckBox* enableCheck = nullptr;
    LCDRange* topRange = nullptr;
    LCDRange* bottomRange = nullptr;
    LCDRange* leftRange = nullptr;
    LCDRange* rightRange = nullptr;
    QPushButton* defaultButton = nullptr;
};
