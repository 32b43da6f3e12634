#include "setting.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "device.h"
#include "lcdrange.h"
#include "records.h"

namespace {

// Copies a check box into a 1/0 switch of a record; true when the field changed.
bool takeSwitch(const QCheckBox* box, int16_t* field)
{
    const int16_t wanted = box->isChecked() ? 1 : 0;
    if (*field == wanted)
        return false;
    *field = wanted;
    return true;
}

bool takeValue(const LCDRange* range, int32_t* field)
{
    // This is the slider's exact value, not the rounded read-out: a time of 1234 shows as 1230 but
    // compares as 1234, so merely showing it causes no change.
    const int32_t wanted = range->value();
    if (*field == wanted)
        return false;
    *field = wanted;
    return true;
}

} // namespace

CSettingTab::CSettingTab(void* workingInfo) : CBaseTab(nullptr), workingInfo(workingInfo)
{
    functionGroup = new QGroupBox(tr("Function"));
    functionGroup->setFixedSize(356, 75);
    auto* functionBox = new QVBoxLayout(functionGroup);
    holdCheck = new QCheckBox(tr("Enable Press and Hold"));
    // The toggled signal also fires when setChecked changes the box from code, so filling the page
    // runs the same slots as a user's click.
    connect(holdCheck, &QCheckBox::toggled, this, &CSettingTab::constantToggled);
    rightClickCheck = new QCheckBox(tr("Enable Auto-right Click"));
    connect(rightClickCheck, &QCheckBox::toggled, this, &CSettingTab::rightToggled);
    functionBox->addWidget(holdCheck);
    functionBox->addWidget(rightClickCheck);

    holdGroup = new QGroupBox(tr("Press and Hold"));
    holdGroup->setFixedSize(356, 115);
    holdRange = makeRange(tr("Range:"), 0, 0, 20, 1, 5);
    auto* holdBox = new QVBoxLayout(holdGroup);
    holdBox->addWidget(holdRange);

    rightClickGroup = new QGroupBox(tr("Auto-right Click"));
    rightClickGroup->setFixedSize(356, 185);
    rightClickRange = makeRange(tr("Range:"), 0, 0, 30, 1, 5);
    // The only coarse editor on this page: its buttons move by 100 ms and stop at 500 and 3000.
    rightClickTime = makeRange(tr("Time: ( ms )"), 1, 500, 3000, 100, 100);
    auto* rightClickBox = new QVBoxLayout(rightClickGroup);
    rightClickBox->addWidget(rightClickRange);
    rightClickBox->addWidget(rightClickTime);

    auto* page = new QVBoxLayout(this);
    page->addWidget(functionGroup);
    page->addWidget(holdGroup);
    page->addWidget(rightClickGroup);

    // The toggled connections already stand, so boxes turned on here take
    // their groups along.
    SetDataToUI(static_cast<CZPObject*>(workingInfo));
}

void CSettingTab::UpdateData(BOOL toModel)
{
    if (!toModel) {
        SetDataToUI(static_cast<CZPObject*>(workingInfo));
        return;
    }
    auto* device = static_cast<CZPObject*>(workingInfo);
    if (!device)
        return;

    // Disabled widgets count too: a node-locked box still carries the
    // record's own value back, so it compares equal.
    bool hold = takeValue(holdRange, &device->holdInfo.range);
    // The take call stands left of ||, so it runs even when an earlier field has changed; the
    // other way round, the switch would not be copied.
    hold = takeSwitch(holdCheck, &device->holdInfo.enable) || hold;
    if (hold)
        device->dirtyFlags |= DIRTY_HOLD;

    bool click = takeValue(rightClickRange, &device->clickInfo.range);
    click = takeValue(rightClickTime, &device->clickInfo.time) || click;
    click = takeSwitch(rightClickCheck, &device->clickInfo.enable) || click;
    if (click)
        device->dirtyFlags |= DIRTY_RIGHT_CLICK;
}

void CSettingTab::SetWorkingInfo(void* workingInfo)
{
    // Only the pointer changes. The widgets keep showing the previous device until
    // UpdateData(FALSE) is called.
    this->workingInfo = workingInfo;
}

void CSettingTab::SetDataToUI(CZPObject* pDevice)
{
    if (!pDevice)
        return;

    holdRange->setValue(pDevice->holdInfo.range);
    holdCheck->setChecked(pDevice->holdInfo.enable != 0);
    rightClickRange->setValue(pDevice->clickInfo.range);
    rightClickTime->setValue(pDevice->clickInfo.time);
    rightClickCheck->setChecked(pDevice->clickInfo.enable != 0);

    // Clicking modes leave no room for hold or right click. Every other mode
    // (Desktop, and values the page does not know) is shown as Normal, so
    // the page depends on the device shown alone, not on the one before it.
    switch (pDevice->mouseMode.mode) {
    case MOUSE_MODE_CLICK_ON_TOUCH:
    case MOUSE_MODE_CLICK_ON_RELEASE:
        functionGroup->setEnabled(false);
        holdGroup->setEnabled(false);
        rightClickGroup->setEnabled(false);
        break;
    default:
        functionGroup->setEnabled(true);
        holdGroup->setEnabled(holdCheck->isChecked());
        rightClickGroup->setEnabled(rightClickCheck->isChecked());
        break;
    }

    if (IsEventNode(pDevice->name)) {
        holdCheck->setEnabled(false);
        holdGroup->setEnabled(false);
    } else {
        holdCheck->setEnabled(true);
    }
}

void CSettingTab::constantToggled(bool isChecked)
{
    holdGroup->setEnabled(isChecked);
}

void CSettingTab::rightToggled(bool isChecked)
{
    rightClickGroup->setEnabled(isChecked);
}
