/*
 * Edits one device's edge compensation: four edge values and an enable switch. SetDataToUI copies
 * the record into the widgets, and UpdateData(TRUE) copies them back and sets DIRTY_EDGE if
 * something differs. The switch also controls whether the values and the Default button can be
 * used. As SetWorkingInfo only swaps the device pointer, the page must be stored before that call
 * and refilled after it.
 */
#include "edge.h"

#include <cstdint>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "device.h"
#include "lcdrange.h"
#include "records.h"

namespace {

constexpr int EDGE_MIN = 50;
constexpr int EDGE_MAX = 150;
constexpr int EDGE_SLIDER_STEP = 10;
constexpr int EDGE_DEFAULT = 100;

} // namespace

// Passes the same step twice, so both step arguments of makeRange are 10.
LCDRange* createCustomizedLCD(const QString& caption, BOOL coarse)
{
    return makeRange(caption, coarse, EDGE_MIN, EDGE_MAX, EDGE_SLIDER_STEP, EDGE_SLIDER_STEP);
}

CEdgeTab::CEdgeTab(void* workingInfo) : CBaseTab(nullptr), workingInfo(workingInfo)
{
    parameterGroup = new QGroupBox(tr("Parameter"));
    parameterGroup->setFixedSize(356, 325);
    auto* values = new QVBoxLayout(parameterGroup);
    topRange = createCustomizedLCD(tr("Top:"), FALSE);
    values->addWidget(topRange);
    bottomRange = createCustomizedLCD(tr("Bottom:"), FALSE);
    values->addWidget(bottomRange);
    leftRange = createCustomizedLCD(tr("Left:"), FALSE);
    values->addWidget(leftRange);
    rightRange = createCustomizedLCD(tr("Right:"), FALSE);
    values->addWidget(rightRange);

    functionGroup = new QGroupBox(tr("Function"));
    functionGroup->setFixedSize(356, 70);
    auto* row = new QHBoxLayout(functionGroup);
    enableCheck = new QCheckBox(tr("Enable Edge Compensation"));
    enableCheck->setFixedSize(240, 30);
    row->addWidget(enableCheck);
    defaultButton = new QPushButton(tr("Default"));
    defaultButton->setFixedSize(90, 30);
    row->addWidget(defaultButton);
    connect(enableCheck, &QCheckBox::toggled, this, &CEdgeTab::edgeToggled);
    connect(defaultButton, &QPushButton::clicked, this, &CEdgeTab::setDefault);

    auto* page = new QVBoxLayout;
    page->addWidget(parameterGroup);
    page->addWidget(functionGroup);
    setLayout(page);

    // Runs after the connects above, so checking the box for a device with compensation on reaches
    // edgeToggled.
    SetDataToUI(static_cast<CZPObject*>(workingInfo));
}

void CEdgeTab::UpdateData(BOOL toModel)
{
    auto* device = static_cast<CZPObject*>(workingInfo);
    if (!toModel) {
        SetDataToUI(device);
        return;
    }
    if (device == nullptr) {
        return;
    }

    // Taken whatever the enabling: switching compensation off keeps the values.
    tagEdgeInfo& edge = device->edgeInfo;
    // Each |= still calls storeValue when an earlier value has changed, so one pass stores all
    // four edges.
    bool changed = storeValue(edge.top, topRange->value());
    changed |= storeValue(edge.bottom, bottomRange->value());
    changed |= storeValue(edge.left, leftRange->value());
    changed |= storeValue(edge.right, rightRange->value());

    // The box reduces the switch to 0 or 1. A record holding 2 shows as checked, differs from 1
    // here, and is stored as 1 and marked dirty.
    const int16_t enable = enableCheck->isChecked() ? 1 : 0;
    if (edge.enable != enable) {
        edge.enable = enable;
        changed = true;
    }
    if (changed) {
        device->dirtyFlags |= DIRTY_EDGE;
    }
}

void CEdgeTab::SetWorkingInfo(void* workingInfo)
{
    this->workingInfo = workingInfo;
}

void CEdgeTab::SetDataToUI(CZPObject* pDevice)
{
    if (pDevice == nullptr) {
        return;
    }
    const tagEdgeInfo& edge = pDevice->edgeInfo;
    topRange->setValue(toWidgetValue(edge.top));
    bottomRange->setValue(toWidgetValue(edge.bottom));
    leftRange->setValue(toWidgetValue(edge.left));
    rightRange->setValue(toWidgetValue(edge.right));

    if (edge.enable != 0) {
        enableCheck->setChecked(true);
    } else {
        // A box that was unchecked already sends no toggled signal (a fresh
        // page), so the disabling is done here as well.
        enableCheck->setChecked(false);
        parameterGroup->setEnabled(false);
        defaultButton->setEnabled(false);
    }
}

// Values and Default button are switched together, so setDefault can't be clicked while
// compensation is off.
void CEdgeTab::edgeToggled(bool isChecked)
{
    parameterGroup->setEnabled(isChecked);
    defaultButton->setEnabled(isChecked);
}

// Sets only the four widgets to 100, the middle of the 50 to 150 range; the record changes at the
// next UpdateData(TRUE), and the enable switch is left as it is.
void CEdgeTab::setDefault()
{
    for (LCDRange* range : {topRange, bottomRange, leftRange, rightRange}) {
        range->setValue(EDGE_DEFAULT);
    }
}
