/*
 * Lets the user pick an area code or type a rectangle, and moves both between the widgets and the
 * working device's rectInfo. The sides pass through a page copy (areaLeft, areaRight, areaTop,
 * areaBottom): loading fills it from the record, finishing an edit updates it, and
 * UpdateData(TRUE) re-reads the edits into it before comparing it with the record. Changes to the
 * record set DIRTY_RECT. Refused text raises a modal warning, so the flags copying, rejected and
 * refusedSinceReturn keep repeated calls and key presses from raising it again or letting bad
 * input through.
 */
#include "split.h"

#include <array>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSize>
#include <QVBoxLayout>

#include "device.h"
#include "records.h"

namespace {

constexpr int64_t AREA_CODE_MASK = 0xF;

bool isReturn(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isFullBottomRight(int32_t side)
{
    // A side of 0 counts as the far end because an all-zero record stands for the whole area, just
    // as one ending at AREA_LAST_UNIT does.
    return side == 0 || side == AREA_LAST_UNIT;
}

// Top-left at the origin and bottom-right at either end both mean "whole area".
bool isFullArea(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    return top == 0 && left == 0 && isFullBottomRight(bottom) && isFullBottomRight(right);
}

} // namespace

// Both groups must be built before SetDataToUI, which uses their widgets unchecked. With a null
// device the page stays as built: no radio checked and the edits without values.
CSplitTab::CSplitTab(void* workingInfo) : CBaseTab(nullptr), workingInfo(workingInfo)
{
    buildModeGroup();
    buildAreaGroup();

    auto* page = new QVBoxLayout(this);
    page->addWidget(modeGroup);
    page->addWidget(areaGroup);

    SetDataToUI(static_cast<CZPObject*>(workingInfo));
}

void CSplitTab::buildModeGroup()
{
    modeGroup = new QGroupBox(tr("Operation Mode"));
    modeGroup->setFixedSize(356, 230);
    fullRadio = creatCustomizedRadio(tr("Full Screen"), QStringLiteral(":/images/dis01.png"));
    upperRadio = creatCustomizedRadio(tr("Upper Screen"), QStringLiteral(":/images/dis06.png"));
    lowerRadio = creatCustomizedRadio(tr("Lower Screen"), QStringLiteral(":/images/dis07.png"));
    rightRadio = creatCustomizedRadio(tr("Right Screen"), QStringLiteral(":/images/dis08.png"));
    leftRadio = creatCustomizedRadio(tr("Left Screen"), QStringLiteral(":/images/dis09.png"));
    quarter1Radio = creatCustomizedRadio(tr("Quarter 1"), QStringLiteral(":/images/dis02.png"));
    quarter2Radio = creatCustomizedRadio(tr("Quarter 2"), QStringLiteral(":/images/dis03.png"));
    quarter3Radio = creatCustomizedRadio(tr("Quarter 3"), QStringLiteral(":/images/dis04.png"));
    quarter4Radio = creatCustomizedRadio(tr("Quarter 4"), QStringLiteral(":/images/dis05.png"));
    customizedRadio = creatCustomizedRadio(tr("Customized"), QStringLiteral(":/images/dis10.png"));

    // The radios become siblings in the group, which makes them exclusive.
    auto* grid = new QGridLayout(modeGroup);
    grid->addWidget(upperRadio, 0, 0);
    grid->addWidget(lowerRadio, 0, 1);
    grid->addWidget(leftRadio, 1, 0);
    grid->addWidget(rightRadio, 1, 1);
    grid->addWidget(quarter1Radio, 2, 0);
    grid->addWidget(quarter2Radio, 2, 1);
    grid->addWidget(quarter3Radio, 3, 0);
    grid->addWidget(quarter4Radio, 3, 1);
    grid->addWidget(fullRadio, 4, 0);
    grid->addWidget(customizedRadio, 4, 1);
}

void CSplitTab::buildAreaGroup()
{
    areaGroup = new QGroupBox(tr("Customized Area"));
    areaGroup->setFixedSize(356, 150);
    auto* column = new QVBoxLayout(areaGroup);

    auto* resolution = new QHBoxLayout;
    resolution->addStretch(1);
    resolution->addWidget(new QLabel(tr("Resolution:")));
    resolution->addSpacing(5);
    resolutionLabel = new QLabel(QStringLiteral("2048 X 2048"));
    resolution->addWidget(resolutionLabel);
    resolution->addStretch(1);
    column->addLayout(resolution);

    topEdit = creatCustomizedEdit();
    bottomEdit = creatCustomizedEdit();
    leftEdit = creatCustomizedEdit();
    rightEdit = creatCustomizedEdit();
    // These slots check a side as soon as its editing ends; they update the page copy, while the
    // record waits for UpdateData(TRUE).
    connect(topEdit, &QLineEdit::editingFinished, this, &CSplitTab::changeTopValue);
    connect(bottomEdit, &QLineEdit::editingFinished, this, &CSplitTab::changeBottomValue);
    connect(leftEdit, &QLineEdit::editingFinished, this, &CSplitTab::changeLeftValue);
    connect(rightEdit, &QLineEdit::editingFinished, this, &CSplitTab::changeRightValue);
    // The filter lets the page see a Return before the edit handles it, which eventFilter needs to
    // clear the flag in time.
    for (QLineEdit* edit : {topEdit, bottomEdit, leftEdit, rightEdit})
        edit->installEventFilter(this);

    auto* sides = new QGridLayout;
    sides->addWidget(new QLabel(tr("Left")), 0, 0);
    sides->addWidget(leftEdit, 0, 1);
    sides->addWidget(new QLabel(tr("Top")), 0, 2);
    sides->addWidget(topEdit, 0, 3);
    sides->addWidget(new QLabel(tr("Right")), 1, 0);
    sides->addWidget(rightEdit, 1, 1);
    sides->addWidget(new QLabel(tr("Bottom")), 1, 2);
    sides->addWidget(bottomEdit, 1, 3);
    column->addLayout(sides);

    column->addSpacing(5);
    column->addWidget(new QLabel(tr("Note that the input range is from 0 to 2047 and\nthe "
                                    "Right-Bottom must be bigger than the Left-Top.")),
                      0, Qt::AlignHCenter);
}

void CSplitTab::UpdateData(BOOL toModel)
{
    if (!toModel) {
        SetDataToUI(static_cast<CZPObject*>(workingInfo));
        return;
    }
    // The General page's timer runs inside this page's warnings and saves
    // the pages when the device is unplugged: the copy under way is that
    // save already, and a second one would repeat its warnings.
    if (copying)
        return;
    // The rollback resets copying at every return below, early ones included; left set, it would
    // block all later copies.
    const QScopedValueRollback<bool> busy(copying, true);
    // Cleared before the device test, so a refusal from an earlier copy does not linger once the
    // device is gone.
    rejected = FALSE;
    auto* device = static_cast<CZPObject*>(workingInfo);
    if (!device)
        return;
    tagrectinfo& rect = device->rectInfo;

    // With no radio checked the record keeps its code.
    int64_t code = rect.mode & AREA_CODE_MASK;
    checkedCode(&code);

    // Every edit is re-read in any mode, so a bad one warns at each Apply.
    bool editsTaken = takeEdit(topEdit, &areaTop);
    // takeEdit stands left of && on purpose: the other way round, one refused edit would
    // short-circuit the rest, and their text would go unread.
    editsTaken = takeEdit(bottomEdit, &areaBottom) && editsTaken;
    editsTaken = takeEdit(leftEdit, &areaLeft) && editsTaken;
    editsTaken = takeEdit(rightEdit, &areaRight) && editsTaken;

    // Only the area code is ours; the bits above it go back as they came.
    auto writeCode = [&] {
        if (code != (rect.mode & AREA_CODE_MASK)) {
            // With mode 0x23 and code 5, the mask keeps 0x20 and the result is 0x25. An unchanged
            // code sets no dirty flag.
            rect.mode = (rect.mode & ~AREA_CODE_MASK) | code;
            device->dirtyFlags |= DIRTY_RECT;
        }
    };
    // Nothing typed counts outside "Customized", so the choice goes through.
    if (code != SPLIT_CUSTOMIZED) {
        // The sides in the record stay as they are, even if the page copy now differs from them.
        writeCode();
        return;
    }

    // Both the page copy and the record must mean the whole area. An all-zero record is shown as 0
    // to AREA_LAST_UNIT, so a plain comparison would find a difference nobody typed and mark the
    // record dirty. The test also lets four typed zeros pass, although they are not ordered.
    const bool wholeArea = isFullArea(areaLeft, areaRight, areaTop, areaBottom) &&
                           isFullArea(rect.left, rect.right, rect.top, rect.bottom);
    // Strictly less: left 100 with right 100 is refused, as the area would have no width.
    const bool ordered = areaTop < areaBottom && areaLeft < areaRight;
    if (!wholeArea && !ordered) {
        // This text is deliberately shown as written in every language.
        warn(QStringLiteral(
            "\nThe value of Right-Bottom must be bigger than the value of Left-Top."));
    }
    // A customised area is only taken whole: the user corrects what was
    // refused, and the module meanwhile keeps the area it has.
    if (!editsTaken || (!wholeArea && !ordered)) {
        // Returning before writeCode keeps the old area code too. Sides already accepted remain in
        // the page copy only.
        rejected = TRUE;
        return;
    }
    // The code may be new even when the rectangle needs no change, so it is written before the
    // whole-area return.
    writeCode();
    if (wholeArea)
        return;
    if (areaLeft != rect.left || areaRight != rect.right || areaTop != rect.top ||
        areaBottom != rect.bottom) {
        rect.left = areaLeft;
        rect.right = areaRight;
        rect.top = areaTop;
        rect.bottom = areaBottom;
        device->dirtyFlags |= DIRTY_RECT;
    }
}

BOOL CSplitTab::InputRejected() const
{
    return rejected;
}

// Swaps the pointer only; the widgets show the former device until UpdateData(FALSE) or
// SetDataToUI runs.
void CSplitTab::SetWorkingInfo(void* workingInfo)
{
    this->workingInfo = workingInfo;
}

// Loads the record into the radios, the page copy and the edits, without changing the device. A
// null device leaves everything as it was.
void CSplitTab::SetDataToUI(CZPObject* pDevice)
{
    if (!pDevice)
        return;
    const tagrectinfo& rect = pDevice->rectInfo;

    areaGroup->setEnabled(false);
    // Codes without a radio leave the previous choice checked.
    const int64_t code = rect.mode & AREA_CODE_MASK;
    // setChecked does not emit clicked, so changeMode does not run here and this method has to set
    // the area group's state itself.
    if (QRadioButton* radio = radioForCode(code))
        radio->setChecked(true);
    if (code == SPLIT_CUSTOMIZED)
        areaGroup->setEnabled(true);

    // All zeros would otherwise appear as an empty rectangle; the full range is put in the page
    // copy and the edits, while the record keeps its zeros.
    if (rect.left == 0 && rect.right == 0 && rect.top == 0 && rect.bottom == 0) {
        areaLeft = 0;
        areaRight = AREA_LAST_UNIT;
        areaTop = 0;
        areaBottom = AREA_LAST_UNIT;
    } else {
        areaLeft = rect.left;
        areaRight = rect.right;
        areaTop = rect.top;
        areaBottom = rect.bottom;
    }

    // setText does not emit editingFinished, so loading a record cannot trigger the range
    // warnings.
    topEdit->setText(QString::number(areaTop));
    bottomEdit->setText(QString::number(areaBottom));
    leftEdit->setText(QString::number(areaLeft));
    rightEdit->setText(QString::number(areaRight));
}

QRadioButton* CSplitTab::creatCustomizedRadio(const QString& strTitle, const QString& strPicture)
{
    auto* radio = new QRadioButton(strTitle);
    radio->setIcon(QIcon(strPicture));
    radio->setIconSize(QSize(32, 32));
    // clicked reports the user's choice alone; checks made by the program do not reach changeMode.
    connect(radio, &QRadioButton::clicked, this, &CSplitTab::changeMode);
    return radio;
}

QLineEdit* CSplitTab::creatCustomizedEdit()
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(4);
    // The mask admits digits only, so no minus sign can be typed and convertToInteger needs to
    // test just the upper limit.
    edit->setInputMask(QStringLiteral("9999"));
    return edit;
}

// Warns and returns false for text that is no number, such as an empty edit, or for a value above
// AREA_LAST_UNIT. In the second case iRet still receives the value, so callers must go by the
// result.
bool CSplitTab::convertToInteger(QLineEdit* edit, int* iRet)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    *iRet = ok ? value : 0;
    if (!ok) {
        warn(tr("\nFailed to convert string to integer.\nPlease contact your supplier."));
        return false;
    }
    if (value > AREA_LAST_UNIT) {
        warn(tr("\nInput Range: [0 ~ 2047]"));
        return false;
    }
    return true;
}

// Converts into a local first, so a refused text leaves the side at its last accepted value. The
// refusal is noted for keyPressEvent.
bool CSplitTab::takeEdit(QLineEdit* edit, int32_t* side)
{
    int value = 0;
    if (!convertToInteger(edit, &value)) {
        refusedSinceReturn = true;
        return false;
    }
    *side = value;
    return true;
}

// A Return in an edit ends its editing first, which may refuse the text with
// its warning; the key then goes on to the dialog's OK, whose Apply would
// refuse the same text once more, with the same warning. So the page notes
// each Return as the edit gets it, and keeps a Return whose edit refused.
bool CSplitTab::eventFilter(QObject* watched, QEvent* event)
{
    if (isReturn(event))
        refusedSinceReturn = false;
    // The base filter does not consume the event, so the edit still gets the Return and ends its
    // editing.
    return CBaseTab::eventFilter(watched, event);
}

void CSplitTab::keyPressEvent(QKeyEvent* event)
{
    const QWidget* focus = focusWidget();
    const bool inEdit =
        focus == topEdit || focus == bottomEdit || focus == leftEdit || focus == rightEdit;
    // The focus test matters because the flag can also be set without a Return, for instance when
    // an edit loses focus; a Return pressed on a radio must still reach the dialog.
    if (isReturn(event) && inEdit && refusedSinceReturn) {
        event->accept();
        return;
    }
    CBaseTab::keyPressEvent(event);
}

// This slot and its three siblings ignore the result: takeEdit has already warned, and the side
// keeps its former value.
void CSplitTab::changeTopValue()
{
    takeEdit(topEdit, &areaTop);
}

void CSplitTab::changeBottomValue()
{
    takeEdit(bottomEdit, &areaBottom);
}

void CSplitTab::changeLeftValue()
{
    takeEdit(leftEdit, &areaLeft);
}

void CSplitTab::changeRightValue()
{
    takeEdit(rightEdit, &areaRight);
}

// Follows a click by enabling the edits for "Customized" alone. The record takes the new code at
// the next UpdateData(TRUE).
void CSplitTab::changeMode()
{
    areaGroup->setEnabled(false);
    const auto radios = radiosByCode();
    for (int64_t code = SPLIT_FULL; code < SPLIT_CUSTOMIZED; ++code) {
        if (radios[std::size_t(code)]->isChecked())
            return;
    }
    if (customizedRadio->isChecked())
        areaGroup->setEnabled(true);
}

// A radio's position here is the code written to the record: index 5 is upperRadio, index 9
// customizedRadio. Reordering the list would change which area each radio selects, whatever the
// grid shows.
std::array<QRadioButton*, CSplitTab::AREA_CODES> CSplitTab::radiosByCode() const
{
    return {fullRadio,  quarter1Radio, quarter2Radio, quarter3Radio, quarter4Radio,
            upperRadio, lowerRadio,    rightRadio,    leftRadio,     customizedRadio};
}

QRadioButton* CSplitTab::radioForCode(int64_t code) const
{
    // The four-bit mask lets codes up to 15 through, while the array ends at SPLIT_CUSTOMIZED; a
    // code such as 12 must not index it.
    if (code < SPLIT_FULL || code > SPLIT_CUSTOMIZED)
        return nullptr;
    return radiosByCode()[std::size_t(code)];
}

// Leaves code untouched when it returns false; UpdateData relies on this by passing in the
// record's own code.
bool CSplitTab::checkedCode(int64_t* code) const
{
    const auto radios = radiosByCode();
    for (int64_t c = SPLIT_FULL; c <= SPLIT_CUSTOMIZED; ++c) {
        if (radios[std::size_t(c)]->isChecked()) {
            *code = c;
            return true;
        }
    }
    return false;
}

void CSplitTab::warn(const QString& text)
{
    // The box blocks its caller but runs an event loop, so timers fire and can call back into this
    // page before it closes.
    QMessageBox::warning(MessageParent(this), tr("Warning!"), text, QMessageBox::Ok);
}
