/*
 * Shows one device's beep and mouse-mode records in widgets and writes the user's edits back into
 * the same records. SetDataToUI fills the widgets, the slots keep the enabling in step with the
 * source boxes, and UpdateData(TRUE) stores what differs and sets a dirty flag for each record
 * that changed. Between those two calls edits live only in the widgets and in currentMode.
 * SetWorkingInfo changes the device without touching either, so edits have to be stored before it
 * and the widgets refilled after it.
 */
#include "basic.h"

#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "device.h"
#include "lcdrange.h"
#include "records.h"

namespace {

// One step of the ring that the Change button walks: the stored mode, its untranslated label and
// the mode that follows it.
struct MouseModeEntry
{
    int64_t mode;
    const char* text;
    int64_t next;
};

// The ring runs Normal, Click on Touch, Click on Release, Desktop and back to Normal. Each next
// value must itself be a mode in this table, because modeChanged uses the lookup of it without a
// null check.
constexpr std::array<MouseModeEntry, 4> MOUSE_MODES{{
    {MOUSE_MODE_NORMAL, QT_TRANSLATE_NOOP("CBasicTab", "Normal"), MOUSE_MODE_CLICK_ON_TOUCH},
    {MOUSE_MODE_CLICK_ON_TOUCH, QT_TRANSLATE_NOOP("CBasicTab", "Click on Touch"),
     MOUSE_MODE_CLICK_ON_RELEASE},
    {MOUSE_MODE_CLICK_ON_RELEASE, QT_TRANSLATE_NOOP("CBasicTab", "Click on Release"),
     MOUSE_MODE_DESKTOP},
    {MOUSE_MODE_DESKTOP, QT_TRANSLATE_NOOP("CBasicTab", "Desktop"), MOUSE_MODE_NORMAL},
}};

// Returns null for a mode outside the table, which a device record may hold; callers that start
// from a record's mode must check for it.
const MouseModeEntry* findMouseMode(int64_t mode)
{
    const auto it = std::find_if(MOUSE_MODES.begin(), MOUSE_MODES.end(),
                                 [mode](const MouseModeEntry& e) { return e.mode == mode; });
    return it == MOUSE_MODES.end() ? nullptr : &*it;
}

// Brings one bit of a record field in line with a check box; true when the
// bit changed. The field's other bits are left alone.
bool storeBit(int64_t& field, int64_t bit, bool checked)
{
    // An unchanged bit returns false, which keeps the caller from marking the record dirty. With
    // field 1, bit 2 and a checked box, the test sees a difference, the field becomes 3 and the
    // result is true.
    if (((field & bit) != 0) == checked) {
        return false;
    }
    field = checked ? (field | bit) : (field & ~bit);
    return true;
}

} // namespace

// The builders run before the layout and the first fill, since both use the widgets they create.
// With a null workingInfo the fill returns at once and the widgets keep their starting state.
CBasicTab::CBasicTab(void* workingInfo) : CBaseTab(nullptr), workingInfo(workingInfo)
{
    buildFunctionGroup();
    buildSystemBeepGroup();
    buildMouseModeGroup();

    auto* page = new QVBoxLayout;
    page->addWidget(functionGroup);
    page->addWidget(systemBeepGroup);
    page->addWidget(mouseModeGroup);
    // The group boxes were created without a parent; installing the layout makes this page their
    // parent, and so their owner.
    setLayout(page);

    // The connections already stand, so this first fill runs the enabling slots.
    SetDataToUI(static_cast<CZPObject*>(workingInfo));
}

void CBasicTab::buildFunctionGroup()
{
    functionGroup = new QGroupBox(tr("Function"));
    functionGroup->setFixedSize(356, 75);
    auto* grid = new QGridLayout(functionGroup);

    systemBeepCheck = new QCheckBox(tr("Beep from System Beep"));
    connect(systemBeepCheck, &QCheckBox::toggled, this, &CBasicTab::beepFromSystemBeepToggled);
    grid->addWidget(systemBeepCheck, 0, 0);

    soundCardCheck = new QCheckBox(tr("Beep from Sound Card"));
    connect(soundCardCheck, &QCheckBox::toggled, this, &CBasicTab::beepFromSoundCardToggled);
    grid->addWidget(soundCardCheck, 1, 0);

    touchCheck = new QCheckBox(tr("Beep on Touch"));
    connect(touchCheck, &QCheckBox::toggled, this, &CBasicTab::beepOnTouchToggled);
    grid->addWidget(touchCheck, 0, 1);

    releaseCheck = new QCheckBox(tr("Beep on Release"));
    connect(releaseCheck, &QCheckBox::toggled, this, &CBasicTab::beepOnReleaseToggled);
    grid->addWidget(releaseCheck, 1, 1);
}

void CBasicTab::buildSystemBeepGroup()
{
    systemBeepGroup = new QGroupBox(tr("System Beep"));
    systemBeepGroup->setFixedSize(356, 200);
    auto* box = new QVBoxLayout(systemBeepGroup);

    // Arguments follow the order seen in createCustomizedLCD: coarse flag, minimum, maximum, then
    // the two steps. Frequency therefore runs from 500 to 2000 in steps of 100, and duration from
    // 50 to 500 in steps of 50.
    frequencyRange = makeRange(tr("Frequency: ( Hz )"), 1, 500, 2000, 100, 100);
    box->addWidget(frequencyRange);
    durationRange = makeRange(tr("Duration: ( ms )"), 1, 50, 500, 50, 50);
    box->addWidget(durationRange);
}

void CBasicTab::buildMouseModeGroup()
{
    mouseModeGroup = new QGroupBox(tr("Mouse Mode"));
    mouseModeGroup->setFixedSize(356, 100);
    auto* row = new QHBoxLayout(mouseModeGroup);

    auto* caption = new QLabel(tr("Current Mode:"));
    caption->setFixedSize(95, 50);
    caption->setFont(QFont(QStringLiteral("System"), 10, QFont::Normal));

    modeLabel = new QLabel(tr("Normal"));
    modeLabel->setFont(QFont(QStringLiteral("System"), 11, QFont::Bold));

    changeButton = new QPushButton(tr("Change"));
    changeButton->setFixedSize(70, 50);
    connect(changeButton, &QPushButton::clicked, this, &CBasicTab::modeChanged);

    row->addSpacing(5);
    row->addWidget(caption);
    row->addWidget(modeLabel);
    row->addWidget(changeButton);
    row->addSpacing(5);
}

void CBasicTab::UpdateData(BOOL toModel)
{
    auto* device = static_cast<CZPObject*>(workingInfo);
    if (!toModel) {
        SetDataToUI(device);
        return;
    }
    if (device == nullptr) {
        return;
    }

    tagBeepInfo& beep = device->beepInfo;
    // The |= operator evaluates its right side even when beepChanged is already true, so each
    // field gets stored; a short-circuiting || would skip the fields after the first change.
    bool beepChanged = storeValue(beep.frequency, frequencyRange->value());
    beepChanged |= storeValue(beep.duration, durationRange->value());
    beepChanged |= storeBit(beep.source, BEEP_SOURCE_SYSTEM, systemBeepCheck->isChecked());
    beepChanged |= storeBit(beep.source, BEEP_SOURCE_SOUND_CARD, soundCardCheck->isChecked());
    beepChanged |= storeBit(beep.when, BEEP_ON_TOUCH, touchCheck->isChecked());
    beepChanged |= storeBit(beep.when, BEEP_ON_RELEASE, releaseCheck->isChecked());
    if (beepChanged) {
        device->dirtyFlags |= DIRTY_BEEP;
    }

    // currentMode starts as the record's own value, so a mode missing from MOUSE_MODES compares
    // equal here and is neither rewritten nor marked dirty.
    if (currentMode != device->mouseMode.mode) {
        device->mouseMode.mode = currentMode;
        device->dirtyFlags |= DIRTY_MOUSE_MODE;
    }
}

// Swaps the pointer only. Until UpdateData(FALSE) runs, the widgets still show the former device,
// and an UpdateData(TRUE) in between would store those values in the new one.
void CBasicTab::SetWorkingInfo(void* workingInfo)
{
    this->workingInfo = workingInfo;
}

void CBasicTab::SetDataToUI(CZPObject* pDevice)
{
    if (pDevice == nullptr) {
        return;
    }
    const tagBeepInfo& beep = pDevice->beepInfo;
    frequencyRange->setValue(toWidgetValue(beep.frequency));
    durationRange->setValue(toWidgetValue(beep.duration));

    touchCheck->setChecked((beep.when & BEEP_ON_TOUCH) != 0);
    releaseCheck->setChecked((beep.when & BEEP_ON_RELEASE) != 0);

    // Setting a box runs its enabling slot only when its state changes, so the
    // group is disabled explicitly for a box that was unchecked already.
    if (beep.source & BEEP_SOURCE_SYSTEM) {
        systemBeepCheck->setChecked(true);
    } else {
        systemBeepCheck->setChecked(false);
        systemBeepGroup->setEnabled(false);
    }
    // Going from a system-only device to a sound-only one, unchecking the system box above first
    // disables the touch and release boxes, as sound is still unchecked; checking sound here then
    // enables them again through its slot.
    soundCardCheck->setChecked((beep.source & BEEP_SOURCE_SOUND_CARD) != 0);
    if (beep.source == 0) {
        setBeepWhenEnabled(false);
    }

    currentMode = pDevice->mouseMode.mode;
    if (const MouseModeEntry* entry = findMouseMode(currentMode)) {
        modeLabel->setText(tr(entry->text));
    }

    changeButton->setEnabled(!IsEventNode(pDevice->name));
}

// The touch and release boxes stay enabled while at least one source is checked, so switching this
// one off has to look at the sound card box first.
void CBasicTab::beepFromSystemBeepToggled(bool isChecked)
{
    systemBeepGroup->setEnabled(isChecked);
    if (isChecked) {
        setBeepWhenEnabled(true);
    } else if (!soundCardCheck->isChecked()) {
        setBeepWhenEnabled(false);
    }
}

void CBasicTab::beepFromSoundCardToggled(bool isChecked)
{
    if (isChecked) {
        setBeepWhenEnabled(true);
    } else if (!systemBeepCheck->isChecked()) {
        setBeepWhenEnabled(false);
    }
}

// "When" is stored whatever the sources; these boxes need no enabling of their own.
void CBasicTab::beepOnTouchToggled(bool) {}

void CBasicTab::beepOnReleaseToggled(bool) {}

// Advances only the page's copy of the mode; the device record follows at the next
// UpdateData(TRUE). A mode outside the ring has no successor, so the click then does nothing.
void CBasicTab::modeChanged()
{
    const MouseModeEntry* entry = findMouseMode(currentMode);
    if (entry == nullptr) {
        return;
    }
    currentMode = entry->next;
    modeLabel->setText(tr(findMouseMode(currentMode)->text));
}

// Changes the enabling but not the check marks, so UpdateData(TRUE) still stores the state of
// disabled boxes.
void CBasicTab::setBeepWhenEnabled(bool enabled)
{
    touchCheck->setEnabled(enabled);
    releaseCheck->setEnabled(enabled);
}
