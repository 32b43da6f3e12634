// The Tool page: its buttons and the runs they start, the progress bar of
// "Clear Parameter", and the linearization curve.

#include "tool.h"

#include <array>

#include <unistd.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "cal25p.h"
#include "cal4p.h"
#include "cal9p.h"
#include "clearlinz.h"
#include "device.h"
#include "draw.h"
#include "eeprom.h"
#include "hid.h"
#include "records.h"

namespace {

constexpr int CURVE_WIDTH = 330;
constexpr int CURVE_HEIGHT = 140;
constexpr int GROUP_WIDTH = 356;
constexpr int GROUP_HEIGHT = 190;

// Grid lines in 2048ths of the area, for columns and rows alike.
constexpr std::array<int, GRID_SIDE> GRID_REFERENCE = {102, 512, 1024, 1535, 1945};

// The progress bar of "Clear Parameter": one step per EEPROM request, the
// 64 reads first, then the writes of words 0-40 and the checksum word.
constexpr int CLEAR_WRITTEN_BASE = EEPROM_WORDS;
constexpr int CLEAR_DONE = CLEAR_WRITTEN_BASE + EEPROM_LINZ_LAST + 1;

#ifdef ZENTAPAD_EARLIER_RELEASE
// The earlier release asks the first hiddev node, whichever device is active.
constexpr const char* TOOL_HID_NODE = "/dev/hiddev0";
#endif

unsigned short ProductCodeOf(const char* path)
{
    const int fd = OpenHidNode(path);
    if (fd < 0)
        return 0;
    const unsigned short product = CheckControllerInfo(fd);
    ::close(fd);
    return product;
}

QPen GridPen(const QColor& colour)
{
    return QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void SetProgress(QProgressBar* bar, EepromStep step, int address)
{
    if (step == EepromStep::Read)
        bar->setValue(address);
    else
        bar->setValue(address == EEPROM_CHECKSUM_WORD ? CLEAR_DONE : CLEAR_WRITTEN_BASE + address);
}

} // namespace

void GetClientRect(tagRect* rect)
{
    *rect = {0, CURVE_WIDTH, 0, CURVE_HEIGHT};
}

unsigned short CheckControllerInfo(int fd)
{
    uint16_t product = 0;
    return QueryHidDevInfo(fd, &product) ? product : 0;
}

bool ProductDisablesCalibration(unsigned short product)
{
    const unsigned high = product >> 8;
    const unsigned family = product >> 12;
    const bool pcapHigh = (high >= 0x72 && high <= 0x76) || high == 0x79 || high == 0x40 ||
                          high == 0x48 || high == 0x22;
    return pcapHigh || (family >= 0xA && family <= 0xC);
}

// ---------------------------------------------------------------------------
// The curve

Linearization::Linearization(void* workingInfo, QWidget* parent)
    : QWidget(parent), workingInfo(workingInfo)
{
    setBackgroundRole(QPalette::Shadow);
    setAutoFillBackground(true);
}

void Linearization::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(GridPen(Qt::black));
    painter.drawRect(0, 0, CURVE_WIDTH, CURVE_HEIGHT);
    auto* device = static_cast<CZPObject*>(workingInfo);
    drawGrid(device, &painter, TRUE);
    drawGrid(device, &painter, FALSE);
}

void Linearization::drawGrid(CZPObject* pDevice, QPainter* paint, BOOL bDefault)
{
    if (paint == nullptr || (!bDefault && pDevice == nullptr))
        return;
    tagRect area{};
    GetClientRect(&area);
    const double width = area.right - area.left;
    const double height = area.bottom - area.top;
    paint->setPen(GridPen(bDefault ? Qt::white : Qt::yellow));

    // Exact in double precision; the cast truncates toward zero.
    const auto point = [&](int column, int row) {
        tagLinzCell cell{};
        if (!bDefault)
            cell = pDevice->linzInfo.grid[column * GRID_SIDE + row];
        const int x =
            area.left + static_cast<int>((GRID_REFERENCE[column] + cell.dx) * width / AREA_UNITS);
        const int y =
            area.bottom - static_cast<int>((GRID_REFERENCE[row] + cell.dy) * height / AREA_UNITS);
        return QPoint(x, y);
    };
    for (int row = 0; row < GRID_SIDE; ++row)
        for (int column = 1; column < GRID_SIDE; ++column)
            paint->drawLine(point(column - 1, row), point(column, row));
    for (int column = 0; column < GRID_SIDE; ++column)
        for (int row = 1; row < GRID_SIDE; ++row)
            paint->drawLine(point(column, row - 1), point(column, row));
}

// ---------------------------------------------------------------------------
// The page

CToolTab::CToolTab(void* workingInfo) : CBaseTab(nullptr), workingInfo(workingInfo)
{
#ifdef ZENTAPAD_EARLIER_RELEASE
    const unsigned short product = ProductCodeOf(TOOL_HID_NODE);
#else
    const unsigned short product = device() ? ProductCodeOf(device()->name) : 0;
#endif
    curve = new Linearization(workingInfo, nullptr);
    curve->setFixedSize(CURVE_WIDTH, CURVE_HEIGHT);

    auto* page = new QVBoxLayout;
    page->addWidget(buildCurveGroup());
    page->addWidget(buildFunctionGroup());
    setLayout(page);

    // Decided once, for the device the page was built for.
    if (ProductDisablesCalibration(product)) {
        for (QPushButton* button : {calButton, clearButton, linzButton})
            button->setEnabled(false);
    }

    connect(calButton, &QPushButton::clicked, this, &CToolTab::do4pcal);
    connect(clearButton, &QPushButton::clicked, this, &CToolTab::doClear);
    connect(linzButton, &QPushButton::clicked, this, &CToolTab::doLinz);
    connect(drawButton, &QPushButton::clicked, this, &CToolTab::doDraw);
}

QWidget* CToolTab::buildCurveGroup()
{
    auto* group = new QGroupBox(tr("Linearization Curve"));
    group->setFixedSize(GROUP_WIDTH, GROUP_HEIGHT);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(curve);
    return group;
}

QWidget* CToolTab::buildFunctionGroup()
{
    auto* group = new QGroupBox(tr("Function"));
    group->setFixedSize(GROUP_WIDTH, GROUP_HEIGHT);
    auto* rows = new QVBoxLayout(group);
    const auto addRow = [rows](const QString& caption, const QString& description) {
        auto* row = new QHBoxLayout;
        row->addSpacing(5);
        auto* button = new QPushButton(caption);
        button->setFixedSize(125, 30);
        row->addWidget(button);
        row->addSpacing(15);
        row->addWidget(new QLabel(description));
        rows->addLayout(row);
        return button;
    };
    calButton = addRow(tr("4Pts Cal"), tr("Do 4 points alignment\nto match display."));
    clearButton = addRow(tr("Clear Parameter"),
                         tr("Clear linearization parameter\nand do 4 points alignment."));
    linzButton = addRow(tr("Linearization"),
                        tr("Do 9 or 25 points linearization\nfor better touch linearity."));
    drawButton = addRow(tr("Draw Test"), tr("Do draw test to verify\nthe touch accuracy."));
    return group;
}

void CToolTab::UpdateData(BOOL toModel)
{
    if (toModel)
        return; // nothing on this page goes to the module on Apply
    curve->workingInfo = workingInfo;
    curve->update();
}

void CToolTab::SetWorkingInfo(void* workingInfo)
{
    this->workingInfo = workingInfo;
}

CZPObject* CToolTab::device() const
{
    return static_cast<CZPObject*>(workingInfo);
}

// The General page's timer also runs inside this page's modal boxes, so the
// device can go away between a click and the run it asks for: each slot asks
// again right before it starts something.
CZPObject* CToolTab::attachedDevice() const
{
    CZPObject* working = device();
    if (working == nullptr || working->port == nullptr ||
        (working->pnpState.load() & PNP_ONLINE) == 0)
        return nullptr;
    return working;
}

CToolTab::RunOutcome CToolTab::runScreen(CalMap* screen)
{
    calScreen = screen;
    calScreen->Run();
    if (!calScreen->LoopEnded || !calScreen->Finished)
        return RunOutcome::Abandoned;
    if (calScreen->Collapsed)
        return RunOutcome::Collapsed;
    if (!calScreen->Applied)
        return RunOutcome::NotApplied;
    return calScreen->Stored ? RunOutcome::Saved : RunOutcome::NotSaved;
}

void CToolTab::endRun()
{
    delete calScreen;
    calScreen = nullptr;
}

void CToolTab::showOutcome(RunOutcome outcome, const QString& title, const QString& ok,
                           const QString& ended)
{
    QWidget* parent = MessageParent(this);
    switch (outcome) {
    case RunOutcome::Saved:
        QMessageBox::information(parent, title, ok, QMessageBox::Ok);
        break;
    case RunOutcome::Abandoned:
        QMessageBox::information(parent, title, ended, QMessageBox::Ok);
        break;
    case RunOutcome::Collapsed:
        // The screen sent and wrote nothing: the module and the controller
        // keep the calibration they had.
        QMessageBox::warning(
            parent, title,
            tr("\nThe touched points were too close together.\nThe calibration was not applied."),
            QMessageBox::Ok);
        break;
    case RunOutcome::NotSaved:
        // The module took the result, the controller's EEPROM did not: it is
        // lost at the controller's next start, so it is no success.
        QMessageBox::warning(
            parent, title,
            tr("\nThe calibration was applied but could not be saved to the controller."),
            QMessageBox::Ok);
        break;
    case RunOutcome::NotApplied:
        // The module did not answer the result's record: it is not in use,
        // and the screen wrote no EEPROM word for it.
        QMessageBox::warning(
            parent, title,
            tr("\nFailed to communicate with X module.\nPlease contact your supplier."),
            QMessageBox::Ok);
        break;
    }
}

void CToolTab::do4pcal()
{
    CZPObject* working = attachedDevice();
    if (working == nullptr)
        return;
    const RunOutcome outcome = runScreen(new CCal4P(working->port, nullptr));
    showOutcome(outcome, tr("4Pts Calibration"), tr("\n4Pts Calibration is ok."),
                tr("\n4Pts Calibration is termated."));
    endRun();
}

void CToolTab::doClear()
{
    // No warning either: there was nothing to communicate with.
    if (attachedDevice() == nullptr)
        return;
    if (clearParam()) {
        do4pcal();
    } else {
        QMessageBox::warning(
            MessageParent(this), tr("Warning!"),
            tr("\nFailed to communicate with X module.\nPlease contact your supplier."),
            QMessageBox::Ok);
    }
    curve->update();
}

BOOL CToolTab::clearParam()
{
    CZPObject* working = attachedDevice();
    if (working == nullptr)
        return FALSE;

    progressBar = new QProgressBar(this);
    progressBar->setGeometry(20, 180, 330, 40);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setRange(0, CLEAR_DONE);
    progressBar->show();
    setCursor(Qt::WaitCursor);

    QProgressBar* bar = progressBar;
    const BOOL result =
        ClearLinearization(*working->port, working->linzInfo,
                           [bar](EepromStep step, int address) { SetProgress(bar, step, address); })
            ? TRUE
            : FALSE;

    progressBar->hide();
    delete progressBar;
    progressBar = nullptr;
    setCursor(Qt::ArrowCursor);
    return result;
}

void CToolTab::runLinearization(CalMap* screen)
{
    const RunOutcome outcome = runScreen(screen);
    showOutcome(outcome, tr("Linearization"), tr("\nLinearization is ok."),
                tr("\nLinearization is termated."));
    endRun();
    // Whatever the run gave: the module holds the record the curve must show.
    device()->getLinzInfo();
    curve->update();
}

void CToolTab::doLinz()
{
    if (attachedDevice() == nullptr)
        return;
    const LinzChoice choice = chooseLinearization();
    // The device may have gone while the choice was open.
    CZPObject* working = attachedDevice();
    if (working == nullptr)
        return;
    if (choice == LinzChoice::NinePoints)
        runLinearization(new CLinz9Cal(working->port, nullptr));
    else if (choice == LinzChoice::TwentyFivePoints)
        runLinearization(new CLinz25Cal(working->port, nullptr));
}

CToolTab::LinzChoice CToolTab::chooseLinearization()
{
    // No escape button: Escape and the window's close button leave it open.
    QMessageBox choice(QMessageBox::Information, tr("Linearization"),
                       tr("\nPlease select the calibration which you want."), QMessageBox::NoButton,
                       nullptr);
    QAbstractButton* nine = choice.addButton(tr("9 Points"), QMessageBox::ActionRole);
    QAbstractButton* twentyFive = choice.addButton(tr("25 Points"), QMessageBox::ActionRole);
    choice.addButton(tr("Cancel"), QMessageBox::ActionRole);
    choice.exec();
    if (choice.clickedButton() == nine)
        return LinzChoice::NinePoints;
    if (choice.clickedButton() == twentyFive)
        return LinzChoice::TwentyFivePoints;
    return LinzChoice::None;
}

void CToolTab::doDraw()
{
    CZPObject* working = attachedDevice();
    if (working == nullptr)
        return;
    runScreen(new CDrawTest(working->port, nullptr));
    endRun();
}
