// The About page: its texts in each catalogue variant, the fixed product
// description and the arrangement of its widgets.

#include <array>
#include <memory>
#include <utility>

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScrollBar>
#include <QTranslator>
#include <QtTest>

#include "about.h"
#include "release.h"

// Builds the About page without a parent widget and checks its arrangement, fonts, texts and
// scrolling. One helper walks the nested layouts and hands back the widgets it found; another
// builds a page under a given locale, with the catalogue installed only while the constructor
// runs. The resources must be registered before a catalogue can be loaded, so the first slot does
// that. It also saves the application font, which is put back after each test because the
// scrolling rows replace it.
int qInitResources_Zentapad();

namespace {

// Eleven lines between a leading and a trailing line break; three are a
// single space and two end with a space.
const char* const DESCRIPTION = "\n"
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

// The four lines of the information box, in the order they stand.
struct Lines
{
    // Everything starts out null, so a walk that stops early leaves the remaining pointers null
    // and the caller's QVERIFY reports it.
    QGroupBox* box = nullptr;
    QLabel* logo = nullptr;
    std::array<QLabel*, 4> text{};
    QListWidget* list = nullptr;
};

// Walks the page's layouts the way the page is specified to nest them, so a
// widget in the wrong place shows up as a null pointer here.
Lines linesOf(AboutTab& page)
{
    Lines found;
    // A missing layout needs no check of its own: qobject_cast passes null through, just as it
    // gives null for a layout of another type.
    auto* outer = qobject_cast<QVBoxLayout*>(page.layout());
    if (!outer || outer->count() != 2) {
        return found;
    }
    // widget() is null for an item that holds a spacer or a layout, so a wrong kind of item ends
    // up as a null pointer too.
    found.box = qobject_cast<QGroupBox*>(outer->itemAt(0)->widget());
    found.list = qobject_cast<QListWidget*>(outer->itemAt(1)->widget());
    // The list is already stored here, so a page with a wrong box still returns its list.
    if (!found.box) {
        return found;
    }
    auto* row = qobject_cast<QHBoxLayout*>(found.box->layout());
    if (!row || row->count() != 2) {
        return found;
    }
    found.logo = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    // The column is nested directly as a layout, without a widget around it, hence layout() and
    // not widget().
    auto* column = qobject_cast<QVBoxLayout*>(row->itemAt(1)->layout());
    // Six items: a spacer, the four labels and another spacer.
    if (!column || column->count() != 6) {
        return found;
    }
    // The offset of one skips the leading spacer, so text[0] comes from item 1 and text[3] from
    // item 4.
    for (int i = 0; i < 4; ++i) {
        found.text[size_t(i)] = qobject_cast<QLabel*>(column->itemAt(i + 1)->widget());
    }
    return found;
}

// Builds the page with the catalogue variant of the given locale installed,
// as the program does before it creates its pages.
std::unique_ptr<AboutTab> pageUnder(const QString& locale)
{
    // The path below is the same for every locale. Qt's resource lookup chooses the variant by the
    // default locale, so this has to be set before the load.
    QLocale::setDefault(QLocale(locale));
    QTranslator translator;
    const bool loaded = translator.load(QStringLiteral(":/lang/lang_en_US"));
    QCoreApplication::installTranslator(&translator);
    // The page must fetch its texts while it is being constructed, as the translator is gone again
    // before the caller sees it.
    auto page = std::make_unique<AboutTab>(nullptr);
    QCoreApplication::removeTranslator(&translator);
    // Leaves the C locale as the default, so that a following test does not pick up this variant.
    QLocale::setDefault(QLocale::c());
    // A failed load gives null, so the caller's QVERIFY(page) fails instead of a comparison
    // against untranslated texts.
    return loaded ? std::move(page) : nullptr;
}

// Height of the spacer at an index, or -1 if the index is out of range or the item is no spacer.
// As no expected height is negative, a misplaced item fails the comparison.
int spacingAt(const QLayout* layout, int index)
{
    QLayoutItem* item = layout->itemAt(index);
    return item && item->spacerItem() ? item->spacerItem()->sizeHint().height() : -1;
}

} // namespace

class AboutTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pageIsArrangedAsInformationAboveDescription();
    void informationLinesUseSystemFontBoldForBrandAndVersion();
    void descriptionKeepsItsExactText();
    void textsFollowTheCatalogueButCopyrightAndReleaseStay_data();
    void textsFollowTheCatalogueButCopyrightAndReleaseStay();
    void wholeDescriptionShowsWithoutScrolling_data();
    void wholeDescriptionShowsWithoutScrolling();

private:
    // The font the application started with, restored after each test.
    QFont defaultFont_;
};

void AboutTest::initTestCase()
{
    // pageUnder loads its catalogue from these resources, so a failure here has to stop the whole
    // run.
    QCOMPARE(qInitResources_Zentapad(), 1);
    defaultFont_ = QApplication::font();
}

// QtTest calls this after each data row as well, and also after a failed one, so a font set by one
// row cannot reach the next.
void AboutTest::cleanup()
{
    QApplication::setFont(defaultFont_);
}

void AboutTest::pageIsArrangedAsInformationAboveDescription()
{
    AboutTab page(nullptr);
    const Lines lines = linesOf(page);
    QVERIFY(lines.box);
    QVERIFY(lines.logo);
    QVERIFY(lines.list);
    // The labels are found last in the walk. Once they are non-null, the box, its row and the
    // column are known to exist, which the chained calls further down rely on.
    for (QLabel* label : lines.text) {
        QVERIFY(label);
    }

    // Equal minimum and maximum sizes are what pins the box and the list to a fixed size.
    QCOMPARE(lines.box->minimumSize(), QSize(356, 140));
    QCOMPARE(lines.box->maximumSize(), QSize(356, 140));
    QCOMPARE(lines.list->minimumSize(), QSize(356, 240));
    QCOMPARE(lines.list->maximumSize(), QSize(356, 240));

    const QLayout* column = lines.box->layout()->itemAt(1)->layout();
    QCOMPARE(spacingAt(column, 0), 15);
    QCOMPARE(spacingAt(column, 5), 15);

    QCOMPARE(lines.logo->pixmap().size(), QSize(72, 72));
    QCOMPARE(lines.logo->alignment(), Qt::AlignCenter);
    for (QLabel* label : lines.text) {
        // Only the horizontal part is compared, because a label's alignment also carries a
        // vertical flag.
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }

    QCOMPARE(lines.list->viewMode(), QListView::ListMode);
    QCOMPARE(lines.list->movement(), QListView::Static);
    // The whole description is one item with line breaks in it, not one item per line.
    QCOMPARE(lines.list->count(), 1);
}

void AboutTest::informationLinesUseSystemFontBoldForBrandAndVersion()
{
    AboutTab page(nullptr);
    const Lines lines = linesOf(page);
    const std::array<bool, 4> bold = {false, false, true, true};
    for (size_t i = 0; i < lines.text.size(); ++i) {
        QVERIFY(lines.text[i]);
        const QFont font = lines.text[i]->font();
        // family() returns the name that was asked for, not the font that was matched, so this
        // holds on a machine without such a font.
        QCOMPARE(font.family(), QStringLiteral("System"));
        QCOMPARE(font.pointSize(), 9);
        QCOMPARE(font.bold(), bold[i]);
    }
}

void AboutTest::descriptionKeepsItsExactText()
{
    // Never translated: the Chinese variant must leave it alone too.
    const auto page = pageUnder(QStringLiteral("zh_CN"));
    QVERIFY(page);
    const Lines lines = linesOf(*page);
    QVERIFY(lines.list);
    QCOMPARE(lines.list->count(), 1);
    QCOMPARE(lines.list->item(0)->text(), QString::fromLatin1(DESCRIPTION));
}

void AboutTest::textsFollowTheCatalogueButCopyrightAndReleaseStay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("version");
    // Taken from the header, so the rows stay right when the release changes.
    const QString release = QString::fromLatin1(ZENTAPAD_RELEASE);
    QTest::newRow("english") << QStringLiteral("en_US") << QStringLiteral("Information")
                             << QStringLiteral("Touch Screen Utility")
                             << QStringLiteral("Vorlenz Touch")
                             << QStringLiteral("Version ") + release;
    QTest::newRow("chinese china")
        << QStringLiteral("zh_CN") << QStringLiteral("信息") << QStringLiteral("触摸屏实用程序")
        << QStringLiteral("沃伦兹触控") << QStringLiteral("版本 ") + release;
    QTest::newRow("chinese taiwan")
        << QStringLiteral("zh_TW") << QStringLiteral("資訊") << QStringLiteral("觸控螢幕公用程式")
        << QStringLiteral("沃倫茲觸控") << QStringLiteral("版本 ") + release;
    // The Hong Kong locale is expected to show the English texts; of the Chinese locales here only
    // China and Taiwan are translated.
    QTest::newRow("chinese hong kong")
        << QStringLiteral("zh_HK") << QStringLiteral("Information")
        << QStringLiteral("Touch Screen Utility") << QStringLiteral("Vorlenz Touch")
        << QStringLiteral("Version ") + release;
}

void AboutTest::textsFollowTheCatalogueButCopyrightAndReleaseStay()
{
    QFETCH(QString, locale);
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, brand);
    QFETCH(QString, version);

    const auto page = pageUnder(locale);
    QVERIFY(page);
    // These are plain pointers into the page, which the unique_ptr keeps alive until the end of
    // the test.
    const Lines lines = linesOf(*page);
    QVERIFY(lines.box);
    for (QLabel* label : lines.text) {
        QVERIFY(label);
    }
    QCOMPARE(lines.box->title(), title);
    QCOMPARE(lines.text[0]->text(), name);
    // Compared with the same constant in each row, whatever the locale.
    QCOMPARE(lines.text[1]->text(), QString::fromLatin1(ZENTAPAD_COPYRIGHT));
    QCOMPARE(lines.text[2]->text(), brand);
    QCOMPARE(lines.text[3]->text(), version);
}

void AboutTest::wholeDescriptionShowsWithoutScrolling_data()
{
    QTest::addColumn<QFont>("font");
    // False only skips the last check of the test; it does not assert that the text would be too
    // large.
    QTest::addColumn<bool>("fitsAsItIs");
    QTest::newRow("the platform's default") << QApplication::font() << false;
    QTest::newRow("DejaVu Sans 12") << QFont(QStringLiteral("DejaVu Sans"), 12) << false;
    QTest::newRow("DejaVu Serif 16") << QFont(QStringLiteral("DejaVu Serif"), 16) << false;
    QTest::newRow("DejaVu Sans Mono 11") << QFont(QStringLiteral("DejaVu Sans Mono"), 11) << false;
    QFont pixels(QStringLiteral("DejaVu Sans"));
    // A font sized in pixels reports -1 as its point size, so this row covers a page that cannot
    // work from point sizes.
    pixels.setPixelSize(22);
    QTest::newRow("DejaVu Sans at 22 pixels") << pixels << false;
    QTest::newRow("DejaVu Sans 6, which fits as it is")
        << QFont(QStringLiteral("DejaVu Sans"), 6) << true;
}

// Neither scroll bar has a range once the list has laid its item out, and
// the item lies wholly inside the viewport.
void AboutTest::wholeDescriptionShowsWithoutScrolling()
{
    QFETCH(QFont, font);
    QFETCH(bool, fitsAsItIs);
    // Set before the page is built, so that its constructor already sees this font.
    QApplication::setFont(font);
    AboutTab page(nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QListWidget* list = linesOf(page).list;
    QVERIFY(list);
    QCOMPARE(list->item(0)->text(), QString::fromLatin1(DESCRIPTION));
    QCOMPARE(list->size(), QSize(356, 240));

    // The list may lay its item out only after the window is exposed, so this polls until the item
    // has a rectangle; the checks below would mean nothing before that.
    QTRY_VERIFY(!list->visualItemRect(list->item(0)).isEmpty());
    QCOMPARE(list->horizontalScrollBar()->maximum(), list->horizontalScrollBar()->minimum());
    QCOMPARE(list->verticalScrollBar()->maximum(), list->verticalScrollBar()->minimum());
    // The scroll ranges alone say nothing about where the item lies, so its rectangle is checked
    // against the visible area as well.
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(0))));
    // A text that fits keeps the desktop's font.
    if (fitsAsItIs)
        QCOMPARE(QFontInfo(list->item(0)->font()).pointSize(), QFontInfo(font).pointSize());
}

// Supplies a main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AboutTest)
#include "about_test.moc"
