// The pages' message boxes inside the real main dialog, against the module
// simulator: a box stays usable whatever becomes of the page that shows it,
// both when the page's tab is disabled as the box comes up and when the
// controller goes away while the box is open (the General page's timer runs
// inside every modal loop). No screen can open here (no display): the runs
// end at once as abandoned and show their result.

#include <functional>
#include <memory>
#include <utility>

#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "clock.h"
#include "device.h"
#include "dialog_support.h"
#include "edge.h"
#include "general.h"
#include "lcdrange.h"
#include "split.h"
#include "tool.h"

int qInitResources_Zentapad();

using namespace dialogtest;

namespace {

// A failed request costs 270 ms instead of 13.5 s.
constexpr double kTimeScale = 0.02;

constexpr uint8_t kEepromWrite = 0x42;

// Answers every message box that comes up while it lives as a user would:
// a box with a button labelled `choose` gets that button clicked; any other
// box gets `whileOpen` run once (the first time), then Return. A box that
// Return leaves open is closed by force and counted as deaf, so that the test
// fails instead of hanging in its modal loop.
class BoxProbe
{
public:
    BoxProbe(QString choose, std::function<void()> whileOpen)
        : choose_(std::move(choose)), whileOpen_(std::move(whileOpen))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
        timer_.start();
    }

    QStringList texts;
    QList<bool> enabled; // as Return reached the box
    int deaf = 0;

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == seen_)
            return;
        seen_ = box;
        for (QAbstractButton* button : box->buttons()) {
            if (!choose_.isEmpty() && button->text() == choose_) {
                button->click();
                return;
            }
        }
        if (whileOpen_)
            std::exchange(whileOpen_, {})();
        texts << box->text();
        enabled << box->isEnabled();
        QTest::keyClick(box, Qt::Key_Return);
        if (box->isVisible()) {
            ++deaf;
            box->done(QMessageBox::Ok);
        }
    }

    QString choose_;
    std::function<void()> whileOpen_;
    QTimer timer_;
    QPointer<QMessageBox> seen_;
};

} // namespace

class BoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void boxIsUsableWhateverThePageState_data();
    void boxIsUsableWhateverThePageState();
};

void BoxesTest::initTestCase()
{
    qInitResources_Zentapad();
    // Whatever the environment: no screen opens in this test.
    unsetenv("DISPLAY");
}

void BoxesTest::cleanup()
{
    zentapad::SetTimeScale(1.0);
}

void BoxesTest::boxIsUsableWhateverThePageState_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("unplugWhileOpen"); // else the tab is disabled beforehand
    QTest::addColumn<QString>("text");

    const struct
    {
        const char* name;
        const char* text;
    } boxes[] = {
        {"4Pts Cal result", "\n4Pts Calibration is termated."},
        {"Linearization result", "\nLinearization is termated."},
        {"Clear Parameter warning",
         "\nFailed to communicate with X module.\nPlease contact your supplier."},
        {"value widget warning", "\nThe value is minimum."},
        {"Display page warning", "\nInput Range: [0 ~ 2047]"},
    };
    for (const auto& box : boxes) {
        for (const bool whileOpen : {false, true}) {
            const QByteArray row =
                QByteArray(box.name) + (whileOpen ? ", unplugged while open" : ", tab disabled");
            QTest::newRow(row.constData())
                << QString::fromLatin1(box.name) << whileOpen << QString::fromLatin1(box.text);
        }
    }
}

void BoxesTest::boxIsUsableWhateverThePageState()
{
    QFETCH(QString, box);
    QFETCH(bool, unplugWhileOpen);
    QFETCH(QString, text);

    auto profile = profileOf({"/dev/ttyS0"});
    // Edge compensation on: its values can be stepped.
    profile.devices[0].records[zpsim::kEdge] = zpsim::edgeRecord(100, 100, 100, 100, 1);
    zpsim::Simulator sim(freshTable(profile));
    QVERIFY(sim.ok());
    auto dialog = makeDialog();
    QVERIFY(dialog);
    auto* general = qobject_cast<CGeneralTab*>(dialog->tabWidget->widget(0));
    auto* tool = pageOf<CToolTab>(*dialog);
    auto* edge = pageOf<CEdgeTab>(*dialog);
    auto* split = pageOf<CSplitTab>(*dialog);
    QVERIFY(general && tool && edge && split);
    CZPObject* device = dialog->devices[0];
    QCOMPARE(device->pnpState.load(), PNP_ONLINE);

    CBaseTab* page = tool;
    QString choose;
    std::function<void()> act;
    if (box == QLatin1String("4Pts Cal result")) {
        act = [tool] { tool->do4pcal(); };
    } else if (box == QLatin1String("Linearization result")) {
        choose = QStringLiteral("9 Points");
        act = [tool] { tool->doLinz(); };
    } else if (box == QLatin1String("Clear Parameter warning")) {
        zentapad::SetTimeScale(kTimeScale);
        zpsim::Fault fault;
        fault.requestClass = kEepromWrite;
        fault.requestCode = 30;
        sim.addFault(0, fault);
        act = [tool] { tool->doClear(); };
    } else if (box == QLatin1String("value widget warning")) {
        page = edge;
        QVERIFY(edge->topRange->isEnabledTo(edge));
        edge->topRange->setValue(0); // held at its minimum
        act = [edge] { edge->topRange->decValue(); };
    } else {
        page = split;
        split->customizedRadio->setChecked(true);
        split->topEdit->setText(QStringLiteral("3000"));
        act = [split] { split->UpdateData(TRUE); };
    }
    const int tab = dialog->tabWidget->indexOf(page);
    QVERIFY(tab > 0);

    std::function<void()> whileOpen;
    if (unplugWhileOpen) {
        // What the General page's timer does inside the box's loop once the
        // module has told of the unplug.
        whileOpen = [&sim, general, device] {
            sim.sendNotification(0, false);
            if (waitForPnpState(*device, PNP_CHANGED))
                general->changeIcon();
        };
    } else {
        dialog->tabWidget->setTabEnabled(tab, false);
    }

    BoxProbe probe(choose, whileOpen);
    act();

    QCOMPARE(probe.texts, QStringList{text});
    QCOMPARE(probe.enabled, QList<bool>{true});
    QCOMPARE(probe.deaf, 0);
    // The box was usable although its page was not.
    QVERIFY(!dialog->tabWidget->isTabEnabled(tab));
    QVERIFY(!page->isEnabled());
}

QTEST_MAIN(BoxesTest)
#include "boxes_test.moc"
