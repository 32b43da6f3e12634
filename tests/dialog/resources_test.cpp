// The built-in artwork and the translation catalogue, read back through the
// resource system and the translator exactly as the program reads them.

#include <array>
#include <utility>

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "release.h"

// Checks the embedded images and translations against tables written out here. Each test method
// draws its rows from the method of the same name ending in _data, so expectations sit apart from
// the checks. ENTRIES is the shared reference: one test compares it with the .ts sources on disk,
// another looks up each pair in the compiled catalogue. The ":/" paths depend on the resource
// registration that initTestCase performs before the other tests. The translation tests change the
// default locale and the installed translators, both process-wide, and an InstalledCatalogue on
// the stack undoes this at the end of each row.
int qInitResources_Zentapad();

namespace {

using Key = std::pair<QString, QString>; // context, source text

// Listed under both CZentapad and CToolTab. The context is part of the key, so these are two
// separate entries, and the text, leading newline included, must match the catalogue's source text
// exactly.
const char* const FAIL_X = "\nFailed to communicate with X module.\nPlease contact your supplier.";

// Every text that the pages translate and that the catalogue must hold.
const std::array<std::pair<const char*, const char*>, 108> ENTRIES = {{
    {"CZentapad", "OK"},
    {"CZentapad", "Cancel"},
    {"CZentapad", "Apply"},
    {"CZentapad", "General"},
    {"CZentapad", "Setting"},
    {"CZentapad", "Tool"},
    {"CZentapad", "Display"},
    {"CZentapad", "Edge"},
    {"CZentapad", "Misc"},
    {"CZentapad", "About"},
    {"CZentapad", "Message"},
    {"CZentapad", "Warning!"},
    {"CZentapad", "\nNo Touch Controller found."},
    {"CZentapad", "\nNew setting(s) applied successfully."},
    {"CZentapad", FAIL_X},
    {"CGeneralTab", "Touch Controller List"},
    {"CGeneralTab", "Information"},
    {"CGeneralTab", "Active Device:"},
    {"CGeneralTab", "X Module Version:"},
    {"CGeneralTab", "Driver Version:"},
    {"CGeneralTab", "Serial Controller"},
    {"CGeneralTab", "PS2 Controller"},
    {"CGeneralTab", "USB Controller"},
    {"CGeneralTab", "VorlenzTouch Controller"},
    {"LCDRange", "Smaller"},
    {"LCDRange", "Larger"},
    {"LCDRange", "Warning!"},
    {"LCDRange", "\nsetRange is failure."},
    {"LCDRange", "\nThe value is minimum."},
    {"LCDRange", "\nThe value is maximum."},
    {"CBasicTab", "Function"},
    {"CBasicTab", "Beep from System Beep"},
    {"CBasicTab", "Beep from Sound Card"},
    {"CBasicTab", "Beep on Touch"},
    {"CBasicTab", "Beep on Release"},
    {"CBasicTab", "System Beep"},
    {"CBasicTab", "Frequency: ( Hz )"},
    {"CBasicTab", "Duration: ( ms )"},
    {"CBasicTab", "Mouse Mode"},
    {"CBasicTab", "Current Mode:"},
    {"CBasicTab", "Change"},
    {"CBasicTab", "Normal"},
    {"CBasicTab", "Click on Touch"},
    {"CBasicTab", "Click on Release"},
    {"CBasicTab", "Desktop"},
    {"CSettingTab", "Function"},
    {"CSettingTab", "Enable Press and Hold"},
    {"CSettingTab", "Enable Auto-right Click"},
    {"CSettingTab", "Press and Hold"},
    {"CSettingTab", "Auto-right Click"},
    {"CSettingTab", "Range:"},
    {"CSettingTab", "Time: ( ms )"},
    {"CEdgeTab", "Parameter"},
    {"CEdgeTab", "Top:"},
    {"CEdgeTab", "Bottom:"},
    {"CEdgeTab", "Left:"},
    {"CEdgeTab", "Right:"},
    {"CEdgeTab", "Function"},
    {"CEdgeTab", "Enable Edge Compensation"},
    {"CEdgeTab", "Default"},
    {"CSplitTab", "Operation Mode"},
    {"CSplitTab", "Full Screen"},
    {"CSplitTab", "Upper Screen"},
    {"CSplitTab", "Lower Screen"},
    {"CSplitTab", "Right Screen"},
    {"CSplitTab", "Left Screen"},
    {"CSplitTab", "Quarter 1"},
    {"CSplitTab", "Quarter 2"},
    {"CSplitTab", "Quarter 3"},
    {"CSplitTab", "Quarter 4"},
    {"CSplitTab", "Customized"},
    {"CSplitTab", "Customized Area"},
    {"CSplitTab", "Resolution:"},
    {"CSplitTab", "Top"},
    {"CSplitTab", "Bottom"},
    {"CSplitTab", "Left"},
    {"CSplitTab", "Right"},
    {"CSplitTab",
     "Note that the input range is from 0 to 2047 and\nthe Right-Bottom must be bigger "
     "than the Left-Top."},
    {"CSplitTab", "Warning!"},
    {"CSplitTab", "\nInput Range: [0 ~ 2047]"},
    {"CSplitTab", "\nFailed to convert string to integer.\nPlease contact your supplier."},
    {"CToolTab", "Linearization Curve"},
    {"CToolTab", "Function"},
    {"CToolTab", "4Pts Cal"},
    {"CToolTab", "Clear Parameter"},
    {"CToolTab", "Linearization"},
    {"CToolTab", "Draw Test"},
    {"CToolTab", "Do 4 points alignment\nto match display."},
    {"CToolTab", "Clear linearization parameter\nand do 4 points alignment."},
    {"CToolTab", "Do 9 or 25 points linearization\nfor better touch linearity."},
    {"CToolTab", "Do draw test to verify\nthe touch accuracy."},
    {"CToolTab", "4Pts Calibration"},
    {"CToolTab", "\n4Pts Calibration is ok."},
    {"CToolTab", "\n4Pts Calibration is termated."},
    {"CToolTab", "\nPlease select the calibration which you want."},
    {"CToolTab", "9 Points"},
    {"CToolTab", "25 Points"},
    {"CToolTab", "Cancel"},
    {"CToolTab", "\nLinearization is ok."},
    {"CToolTab", "\nLinearization is termated."},
    {"CToolTab", "Warning!"},
    {"CToolTab", FAIL_X},
    {"CToolTab", "\nThe calibration was applied but could not be saved to the controller."},
    {"CToolTab", "\nThe touched points were too close together.\nThe calibration was not applied."},
    {"AboutTab", "Information"},
    {"AboutTab", "Touch Screen Utility"},
    {"AboutTab", "Vorlenz Touch"},
    {"AboutTab", "Version "},
}};

// The English variant changes only these.
const std::array<std::array<const char*, 3>, 3> ENGLISH_EXCEPTIONS = {{
    {"CBasicTab", "Frequency: ( Hz )", "Frequency: (Hz)"},
    {"CBasicTab", "Duration: ( ms )", "Duration: (ms)"},
    {"CSettingTab", "Time: ( ms )", "Time: (ms)"},
}};

// Context and source must both match an exception. ("CBasicTab", "Duration: ( ms )") gives
// "Duration: (ms)", while the same text under another context comes back unchanged. In that case
// the result is the caller's own pointer, so it lives only as long as the caller's buffer.
const char* englishFor(const char* context, const char* source)
{
    for (const auto& e : ENGLISH_EXCEPTIONS) {
        if (qstrcmp(e[0], context) == 0 && qstrcmp(e[1], source) == 0) {
            return e[2];
        }
    }
    return source;
}

// Installs the catalogue as the program does: the default locale decides
// which variant the one resource path opens.
class InstalledCatalogue
{
public:
    // Order matters: the resource system picks a language variant from the default locale when the
    // file is opened, so the locale has to be set before load(). A later change of locale would
    // not switch a catalogue already loaded.
    explicit InstalledCatalogue(const QString& locale)
    {
        QLocale::setDefault(QLocale(locale));
        // QTranslator::load tries the name with ".qm" appended, so this opens
        // :/lang/lang_en_US.qm. The path says en_US even when the Chinese variant is wanted.
        loaded = translator.load(QStringLiteral(":/lang/lang_en_US"));
        if (loaded) {
            // The application keeps only a pointer to the translator and does not own it, so the
            // member has to stay alive and in place while installed.
            QCoreApplication::installTranslator(&translator);
        }
    }
    // Runs on an early return from a failed check too, so one failing row does not leave its
    // language to the next. The locale goes back to C, not to the value found on entry, so nesting
    // two of these objects would leave the outer one with the wrong default.
    ~InstalledCatalogue()
    {
        QCoreApplication::removeTranslator(&translator);
        QLocale::setDefault(QLocale::c());
    }
    // A copy would undo the process-wide settings a second time, and the application holds the
    // address of this object's own translator.
    InstalledCatalogue(const InstalledCatalogue&) = delete;
    InstalledCatalogue& operator=(const InstalledCatalogue&) = delete;

    // Left for the test to check, because QVERIFY returns only from the function it stands in and
    // could not end the test from inside the constructor.
    bool loaded = false;

private:
    QTranslator translator;
};

// When no installed translator holds the pair, Qt returns the source text itself. The tests use
// this: a result equal to the source means either no entry or an entry with identical text.
QString translated(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

// The messages that lrelease compiles from one .ts source.
QSet<Key> keysOf(const QString& tsPath, int* duplicates)
{
    // An unreadable file yields an empty set with zero duplicates, which then fails the comparison
    // with the non-empty ENTRIES.
    QFile file(tsPath);
    QSet<Key> keys;
    *duplicates = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        return keys;
    }
    QXmlStreamReader xml(&file);
    QString context, source, translation;
    bool dropped = false;
    // The variables carry state between elements. A context's <name> sets `context` for all
    // messages up to the next <name>, while `source` and `translation` belong to one message and
    // are combined at its end tag.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                // The attributes must be read before readElementText(), which moves the reader on
                // to the end tag, where they are gone.
                const auto type = xml.attributes().value(QLatin1String("type"));
                // Only these two types exclude a message. One marked "unfinished" still counts if
                // it has text, as lrelease also compiles those by default.
                dropped = type == QLatin1String("obsolete") || type == QLatin1String("vanished");
                translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Decided at </message>, when source and translation have both been seen. An empty
            // translation counts as no entry, since the lookup would fall back to the source text.
            if (!dropped && !translation.isEmpty()) {
                // The set would hide repeats, so they are counted before insertion: a key that
                // occurs three times adds two to the count.
                const Key key{context, source};
                *duplicates += keys.contains(key) ? 1 : 0;
                keys.insert(key);
            }
            // Without this reset, a message lacking a source or translation would inherit the
            // previous one's. `context` is kept because the following messages may share it.
            source.clear();
            translation.clear();
            dropped = false;
        }
    }
    // After a parse error the keys gathered so far are discarded, so a damaged file cannot pass as
    // a shorter but valid one. Child elements inside a text, such as plural forms, also count as
    // an error for readElementText().
    return xml.hasError() ? QSet<Key>{} : keys;
}

// The limit on red keeps out white and light grey, whose blue is high too. Green is not examined,
// so cyan counts as blue. The bounds are strict: a blue value of exactly 150 fails.
bool isBlue(QRgb p)
{
    return qBlue(p) > 150 && qRed(p) < 90;
}

// White fails on green and blue. No pixel can satisfy both this and isBlue, since one needs red
// above 170 and the other below 90.
bool isRed(QRgb p)
{
    return qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90;
}

// Pixels of the image for which `test` holds.
template <typename Test> int countPixels(const QImage& image, Test test)
{
    // A null image has zero width and height, so the count is 0. The callers therefore check
    // isNull() first, or "no red pixels" would hold for an image that failed to load.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += test(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order,
// pairing each with its _data slot by name. Renaming only one of a pair separates the test from
// its rows.
class ResourcesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registeringTwiceKeepsTheCollection();
    void imageIsOpaqueEightBitRgbOfItsSize_data();
    void imageIsOpaqueEightBitRgbOfItsSize();
    void displayIconHighlightsItsArea_data();
    void displayIconHighlightsItsArea();
    void deviceIconIsCrossedOutOnlyWhenAbsent_data();
    void deviceIconIsCrossedOutOnlyWhenAbsent();
    void catalogueVariantFollowsDefaultLocale_data();
    void catalogueVariantFollowsDefaultLocale();
    void everyVariantHoldsExactlyTheListedEntries_data();
    void everyVariantHoldsExactlyTheListedEntries();
    void everyEntryTranslatesInEveryVariant_data();
    void everyEntryTranslatesInEveryVariant();
    void textWithoutEntryReadsAsWritten_data();
    void textWithoutEntryReadsAsWritten();
};

void ResourcesTest::initTestCase()
{
    // A failure here stops the whole run, so the tests below do not report missing files one by
    // one when registration is the real cause.
    QCOMPARE(qInitResources_Zentapad(), 1);
}

void ResourcesTest::registeringTwiceKeepsTheCollection()
{
    // This is the second registration in the process, after the one in initTestCase. Beyond the
    // return value, one image and the catalogue must still be reachable.
    QCOMPARE(qInitResources_Zentapad(), 1);
    QVERIFY(QFile::exists(QStringLiteral(":/images/Orbelin_72p.png")));
    QVERIFY(QFile::exists(QStringLiteral(":/lang/lang_en_US.qm")));
}

void ResourcesTest::imageIsOpaqueEightBitRgbOfItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("side");
    // The file name doubles as the row name, so a failure names the image directly.
    const auto add = [](const char* name, int side) {
        QTest::newRow(name) << QStringLiteral(":/images/") + QLatin1String(name) << side;
    };
    add("Orbelin_72p.png", 72);
    for (int i = 1; i <= 10; ++i) {
        // Padding to two digits matches the resource names: 3 gives dis03.png and 10 gives
        // dis10.png.
        const QByteArray name = QByteArrayLiteral("dis") +
                                QByteArray::number(i).rightJustified(2, '0') +
                                QByteArrayLiteral(".png");
        add(name.constData(), 32);
    }
    for (const char* name : {"usb_50p.png", "usbX50p.png", "ps2_50p.png", "ps2X50p.png",
                             "rs232_50p.png", "rs232X50p.png", "unknown_50p.png"}) {
        add(name, 50);
    }
}

void ResourcesTest::imageIsOpaqueEightBitRgbOfItsSize()
{
    QFETCH(QString, path);
    QFETCH(int, side);

    // The raw bytes are examined because a decoded QImage may use another pixel layout and no
    // longer show how the file stores its colours.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray png = file.readAll();
    // The PNG signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum
    // 4). This check also keeps the fixed offsets used below inside the array.
    QVERIFY(png.size() > 33);
    QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // PNG stores integers with the high byte first. Going through uchar stops a byte of 0x80 or
    // more from being sign-extended, and quint32 keeps the shift by 24 out of the sign bit. Bytes
    // 00 00 00 48 give 72.
    const auto be32 = [&](int at) {
        return int(quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
                   quint32(uchar(png[at + 2])) << 8 | quint32(uchar(png[at + 3])));
    };
    // Width is at offset 16 and height at 20, directly after the IHDR type. Both must equal
    // `side`, as the icons are square.
    QCOMPARE(be32(16), side);
    QCOMPARE(be32(20), side);
    QCOMPARE(int(uchar(png[24])), 8); // bit depth
    QCOMPARE(int(uchar(png[25])), 2); // colour type: RGB, no alpha channel

    const QImage image(path);
    QCOMPARE(image.size(), QSize(side, side));
    QVERIFY(!image.hasAlphaChannel()); // also rules out a transparency chunk
}

void ResourcesTest::displayIconHighlightsItsArea_data()
{
    // Blue at the face's top-left, top-right, bottom-left, bottom-right corner
    // and centre; '?' where the area's edge runs through the sample.
    QTest::addColumn<QString>("path");
    // Position i in this string belongs to samples[i] in the test, so the two orders must change
    // together. "0100?" wants blue at (24, 7) only, none at the other corners, and leaves the
    // centre unchecked.
    QTest::addColumn<QString>("blue");
    QTest::newRow("full screen") << QStringLiteral(":/images/dis01.png") << QStringLiteral("11111");
    QTest::newRow("quarter 1 top right")
        << QStringLiteral(":/images/dis02.png") << QStringLiteral("0100?");
    QTest::newRow("quarter 2 top left")
        << QStringLiteral(":/images/dis03.png") << QStringLiteral("1000?");
    QTest::newRow("quarter 3 bottom left")
        << QStringLiteral(":/images/dis04.png") << QStringLiteral("0010?");
    QTest::newRow("quarter 4 bottom right")
        << QStringLiteral(":/images/dis05.png") << QStringLiteral("0001?");
    QTest::newRow("upper half") << QStringLiteral(":/images/dis06.png") << QStringLiteral("1100?");
    QTest::newRow("lower half") << QStringLiteral(":/images/dis07.png") << QStringLiteral("0011?");
    QTest::newRow("right half") << QStringLiteral(":/images/dis08.png") << QStringLiteral("0101?");
    QTest::newRow("left half") << QStringLiteral(":/images/dis09.png") << QStringLiteral("1010?");
    // The only row with a plain centre and no blue corners, so here the centre has to be checked.
    QTest::newRow("customised") << QStringLiteral(":/images/dis10.png") << QStringLiteral("00001");
}

void ResourcesTest::displayIconHighlightsItsArea()
{
    QFETCH(QString, path);
    QFETCH(QString, blue);

    const QImage image(path);
    QVERIFY(!image.isNull());
    // Fixed pixel positions for the 32 by 32 icons. Artwork redrawn with another layout or size
    // needs new points here.
    const std::array<QPoint, 5> samples = {{{7, 7}, {24, 7}, {7, 18}, {24, 18}, {16, 13}}};
    for (size_t i = 0; i < samples.size(); ++i) {
        const QChar want = blue[int(i)];
        if (want == QLatin1Char('?')) {
            continue;
        }
        // Works in both directions: a '0' fails on a blue pixel just as a '1' fails on one that is
        // not. In the message, sample 2 is the bottom-left corner.
        QVERIFY2(isBlue(image.pixel(samples[i])) == (want == QLatin1Char('1')),
                 qPrintable(QStringLiteral("sample %1").arg(i)));
    }
}

void ResourcesTest::deviceIconIsCrossedOutOnlyWhenAbsent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("crossed");
    QTest::addColumn<bool>("emblemBlue");
    // The two flags are independent: a crossed-out icon keeps its blue emblem, and the unknown
    // icon has neither cross nor blue emblem.
    const auto add = [](const char* name, bool crossed, bool blue) {
        QTest::newRow(name) << QStringLiteral(":/images/") + QLatin1String(name) << crossed << blue;
    };
    add("usb_50p.png", false, true);
    add("usbX50p.png", true, true);
    add("ps2_50p.png", false, true);
    add("ps2X50p.png", true, true);
    add("rs232_50p.png", false, true);
    add("rs232X50p.png", true, true);
    add("unknown_50p.png", false, false);
}

void ResourcesTest::deviceIconIsCrossedOutOnlyWhenAbsent()
{
    QFETCH(QString, path);
    QFETCH(bool, crossed);
    QFETCH(bool, emblemBlue);

    const QImage image(path);
    QVERIFY(!image.isNull());
    const int red = countPixels(image, isRed);
    // The two cases are not mirror images: a cross needs more than 50 red pixels, but an icon
    // without one may not have even a single red pixel. The message shows the count found.
    QVERIFY2(crossed ? red > 50 : red == 0, qPrintable(QString::number(red)));
    // A few blue pixels are tolerated where no blue emblem is expected: up to 100 still count as
    // none.
    QCOMPARE(countPixels(image, isBlue) > 100, emblemBlue);
}

void ResourcesTest::catalogueVariantFollowsDefaultLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("quarter");
    QTest::newRow("english") << QStringLiteral("en_US") << QStringLiteral("OK")
                             << QStringLiteral("Quarter 1");
    QTest::newRow("neutral") << QStringLiteral("C") << QStringLiteral("OK")
                             << QStringLiteral("Quarter 1");
    // A language without a variant of its own falls back to the neutral catalogue, which is
    // English.
    QTest::newRow("german") << QStringLiteral("de_DE") << QStringLiteral("OK")
                            << QStringLiteral("Quarter 1");
    QTest::newRow("chinese china")
        << QStringLiteral("zh_CN") << QStringLiteral("确定") << QStringLiteral("第一象限");
    QTest::newRow("chinese taiwan")
        << QStringLiteral("zh_TW") << QStringLiteral("確定") << QStringLiteral("第一象限");
    // Resource variants are matched on language and territory together, so the zh_CN and zh_TW
    // catalogues do not serve Hong Kong or Singapore, and both get English.
    QTest::newRow("chinese hong kong")
        << QStringLiteral("zh_HK") << QStringLiteral("OK") << QStringLiteral("Quarter 1");
    QTest::newRow("chinese singapore")
        << QStringLiteral("zh_SG") << QStringLiteral("OK") << QStringLiteral("Quarter 1");
}

void ResourcesTest::catalogueVariantFollowsDefaultLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, ok);
    QFETCH(QString, quarter);

    InstalledCatalogue catalogue(locale);
    QVERIFY(catalogue.loaded);
    // "OK" tells all three variants apart, as its Chinese forms differ between zh_CN and zh_TW.
    // "Quarter 1" reads the same in both and separates only Chinese from English.
    QCOMPARE(translated("CZentapad", "OK"), ok);
    QCOMPARE(translated("CSplitTab", "Quarter 1"), quarter);
}

void ResourcesTest::everyVariantHoldsExactlyTheListedEntries_data()
{
    QTest::addColumn<QString>("ts");
    for (const char* name : {"lang_en_US.ts", "lang_zh_CN.ts", "lang_zh_TW.ts"}) {
        // Reads the .ts sources from disk, not from the resources. The directory macro must expand
        // to a string literal, because it is joined to "/" at compile time.
        QTest::newRow(name) << QStringLiteral(ZENTAPAD_TRANSLATIONS_DIR "/") + QLatin1String(name);
    }
}

void ResourcesTest::everyVariantHoldsExactlyTheListedEntries()
{
    QFETCH(QString, ts);

    QSet<Key> expected;
    for (const auto& [context, source] : ENTRIES) {
        expected.insert({QLatin1String(context), QLatin1String(source)});
    }
    // A pair listed twice in ENTRIES would collapse in the set and leave 107 keys against 108
    // array elements.
    QCOMPARE(expected.size(), qsizetype(ENTRIES.size()));

    int duplicates = 0;
    const QSet<Key> found = keysOf(ts, &duplicates);
    QCOMPARE(duplicates, 0);
    // Both differences are logged before the comparison, so one run names every missing and every
    // unexpected key. The comparison itself then fails on either kind.
    for (const Key& key : expected - found) {
        qWarning("missing: %s / %s", qPrintable(key.first), qPrintable(key.second));
    }
    for (const Key& key : found - expected) {
        qWarning("unexpected: %s / %s", qPrintable(key.first), qPrintable(key.second));
    }
    QCOMPARE(found, expected);
}

void ResourcesTest::everyEntryTranslatesInEveryVariant_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    // Three locales times 108 entries make 324 rows. Locale, context and source together form the
    // row name, since a text such as "Function" or "Warning!" occurs in several contexts.
    for (const char* locale : {"en_US", "zh_CN", "zh_TW"}) {
        for (const auto& [context, source] : ENTRIES) {
            const QByteArray row = QByteArray(locale) + ' ' + context + ' ' + source;
            QTest::newRow(row.constData())
                << QString::fromLatin1(locale) << QString::fromLatin1(context)
                << QString::fromLatin1(source);
        }
    }
}

void ResourcesTest::everyEntryTranslatesInEveryVariant()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, source);

    InstalledCatalogue catalogue(locale);
    QVERIFY(catalogue.loaded);
    // Named variables keep the bytes alive for the pointers taken from them. englishFor may return
    // src's own pointer, so src must outlast that comparison too.
    const QByteArray ctx = context.toLatin1();
    const QByteArray src = source.toLatin1();
    const QString text = translated(ctx.constData(), src.constData());
    // English entries may equal their source, and apart from the three exceptions they must. The
    // checks after this block apply to Chinese only.
    if (locale == QLatin1String("en_US")) {
        QCOMPARE(text, QLatin1String(englishFor(ctx.constData(), src.constData())));
        return;
    }
    // Catches a missing entry as well as one filled with the English text, since both return the
    // source. Every entry, product names included, therefore needs a Chinese text that differs
    // from it.
    QVERIFY2(text != source, "left untranslated");
    // Message boxes rely on the leading blank line, and the version follows
    // "Version " directly.
    QCOMPARE(text.startsWith(QLatin1Char('\n')), source.startsWith(QLatin1Char('\n')));
    QCOMPARE(text.endsWith(QLatin1Char(' ')), source.endsWith(QLatin1Char(' ')));
    // Keeps the number of lines equal: a source with a leading newline and one more in the middle
    // needs exactly two in its translation.
    QCOMPARE(text.count(QLatin1Char('\n')), source.count(QLatin1Char('\n')));
    // Each catalogue has one word for calibration, the one its users know.
    const QStringList otherWords =
        locale == QLatin1String("zh_CN")
            ? QStringList{QStringLiteral(u"校正"), QStringLiteral(u"校準")}
            : QStringList{QStringLiteral(u"校準"), QStringLiteral(u"校准")};
    // Applied to every text, not just those about calibration. Of the three spellings, the lists
    // leave 校准 for zh_CN and 校正 for zh_TW.
    for (const QString& word : otherWords) {
        QVERIFY2(!text.contains(word), qPrintable(text));
    }
    // The two names follow opposite rules: the controller entry keeps its Latin name and
    // translates what follows, while the standalone name may not contain the Latin form at all.
    if (source == QLatin1String("VorlenzTouch Controller")) {
        QVERIFY(text.startsWith(QLatin1String("VorlenzTouch ")));
    }
    if (source == QLatin1String("Vorlenz Touch")) {
        QVERIFY(!text.contains(QLatin1String("Vorlenz")));
    }
}

void ResourcesTest::textWithoutEntryReadsAsWritten_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("text");
    for (const char* locale : {"en_US", "zh_CN", "zh_TW"}) {
        // These pairs must stay out of ENTRIES and the .ts files. Adding one there would make this
        // test fail wherever the translation differs from the source.
        const std::array<std::pair<const char*, const char*>, 4> untranslated = {{
            {"CGeneralTab", "Type:"},
            {"CGeneralTab", ZENTAPAD_RELEASE},
            {"CZentapad", "VorlenzTouch"},
            {"AboutTab", ZENTAPAD_COPYRIGHT},
        }};
        for (const auto& [context, text] : untranslated) {
            const QByteArray row = QByteArray(locale) + ' ' + context + ' ' + text;
            QTest::newRow(row.constData())
                << QString::fromLatin1(locale) << QString::fromLatin1(context)
                << QString::fromLatin1(text);
        }
    }
}

void ResourcesTest::textWithoutEntryReadsAsWritten()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, text);

    InstalledCatalogue catalogue(locale);
    QVERIFY(catalogue.loaded);
    const QByteArray ctx = context.toLatin1();
    const QByteArray src = text.toLatin1();
    // Relies on the fallback to the source text while a catalogue is installed. translate()
    // decodes that text as UTF-8 although the bytes were made as Latin-1, so the round trip holds
    // only for ASCII texts.
    QCOMPARE(translated(ctx.constData(), src.constData()), text);
}

// Creates a QCoreApplication, which installing a translator requires, but no GUI application, so
// the tests run without a display; QImage does not need one. The .moc include that follows is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ResourcesTest)
#include "resources_test.moc"
