#include "about.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

#include "release.h"

namespace {

// Shown as it stands in every language: line breaks, the single-space lines
// and the trailing spaces are part of its layout in the list.
constexpr const char* PRODUCT_DESCRIPTION =
    "\n"
    "   We provide a full range of controllers for both \n"
    "   analog resistive and capacitive touch panels.\n"
    " \n"
    "   The controller communicates with the PC system directly \n"
    "   through RS232 and/or USB port.\n"
    " \n"
    "   The design is optimized for an accurate, sensitive and\n"
    "   quick touch performance as well as an ease of user interface.\n"
    " \n"
    "   The Vorlenz Touch driver supports a set of operating systems,\n"
    "   i.e. Windows series/VISTA, Linux, QNX, Mac and DOS.\n";

QLabel* makeLine(const QString& text, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font(QStringLiteral("System"), 9);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QGroupBox* makeInformation(QWidget* page)
{
    auto* box = new QGroupBox(AboutTab::tr("Information"), page);
    box->setFixedSize(356, 140);

    auto* logo = new QLabel(box);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/Orbelin_72p.png")));
    logo->setAlignment(Qt::AlignCenter);

    auto* lines = new QVBoxLayout;
    lines->addSpacing(15);
    lines->addWidget(makeLine(AboutTab::tr("Touch Screen Utility"), false, box));
    // Looked up like every page text, but the catalogue has no entry for it.
    lines->addWidget(makeLine(AboutTab::tr(ZENTAPAD_COPYRIGHT), false, box));
    lines->addWidget(makeLine(AboutTab::tr("Vorlenz Touch"), true, box));
    lines->addWidget(
        makeLine(AboutTab::tr("Version ") + QString::fromLatin1(ZENTAPAD_RELEASE), true, box));
    lines->addSpacing(15);

    auto* row = new QHBoxLayout(box);
    row->addWidget(logo);
    row->addLayout(lines);
    return box;
}

// Neither the text nor the list's size may change, and the default font is
// the desktop's: under a wide or large one the item would need scroll bars.
// Its font shrinks in half points (or single pixels) until the item, as the
// list's own delegate measures it, fits the viewport without scroll bars.
void fitItemFont(QListWidget* list, QListWidgetItem* item)
{
    list->ensurePolished();
    const QSize room = list->maximumViewportSize();
    const auto fits = [list, room] {
        return list->sizeHintForColumn(0) <= room.width() &&
               list->sizeHintForRow(0) <= room.height();
    };
    if (fits())
        return;
    QFont font = list->font();
    const bool inPoints = font.pointSizeF() > 0;
    const double step = inPoints ? 0.5 : 1.0;
    const double smallest = inPoints ? 4.0 : 5.0;
    double size = inPoints ? font.pointSizeF() : font.pixelSize();
    // Text grows about in proportion to its size: start just under the fit,
    // with a margin for what hinting rounds up, so that the first size tried
    // usually fits (each size tried loads a font of its own, at start-up),
    // then step down.
    constexpr double HINTING_MARGIN = 0.97;
    const double scale = std::min(double(room.width()) / std::max(list->sizeHintForColumn(0), 1),
                                  double(room.height()) / std::max(list->sizeHintForRow(0), 1));
    size = std::max(smallest, std::floor(size * scale * HINTING_MARGIN / step) * step);
    for (;; size -= step) {
        if (inPoints)
            font.setPointSizeF(size);
        else
            font.setPixelSize(int(size));
        item->setFont(font);
        if (fits() || size - step < smallest)
            return;
    }
}

QListWidget* makeDescription(QWidget* page)
{
    auto* list = new QListWidget(page);
    list->setFixedSize(356, 240);
    list->setViewMode(QListView::ListMode);
    list->setMovement(QListView::Static);
    auto* item = new QListWidgetItem(QString::fromLatin1(PRODUCT_DESCRIPTION), list);
    fitItemFont(list, item);
    return list;
}

} // namespace

AboutTab::AboutTab(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeInformation(this));
    layout->addWidget(makeDescription(this));
}
