/*
 * Checks that the library's registration fills the component palette exactly as
 * librarypalette::expected() describes it. initTestCase registers the library once, and every test
 * then reads that shared registry through RegisteredComponents or PalettePage. Entries are
 * compared as "page | class | header" strings, so a mismatch prints readable lines. Further tests
 * check that each factory builds the named class under the given parent, that registering again
 * adds nothing, that every control header declaring Register() has entries, and how IsQtClass
 * sorts class names.
 */
#include "LibraryPalette.h"
#include "controls/Palette.h"
#include "controls/Radiobox.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

using librarypalette::Entry;

namespace {

// Both overloads render the same three fields in the same form, so a registry list and an expected
// list of different entry types can be compared as plain string lists.
QStringList describe(const QList<Quillet::PaletteEntry> &entries)
{
    QStringList lines;
    for (const Quillet::PaletteEntry &entry : entries)
        lines.append(entry.page + u" | "_qs + entry.className + u" | "_qs + entry.includeFile);
    return lines;
}

QStringList describe(const QList<Entry> &entries)
{
    QStringList lines;
    for (const Entry &entry : entries)
        lines.append(entry.page + u" | "_qs + entry.className + u" | "_qs + entry.includeFile);
    return lines;
}

} // namespace

class TestPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyUnitRegisteredInOrder();
    void pagesKeepTheirCase_data();
    void pagesKeepTheirCase();
    void factoriesCreateTheRegisteredClass_data();
    void factoriesCreateTheRegisteredClass();
    void registeringAgainChangesNothing();
    void everyUnitWithARegisterJoins();
    void qtClassesAreToldApart_data();
    void qtClassesAreToldApart();
};

// Registers once for the whole run. Every later test relies on this shared registry being filled
// already.
void TestPalette::initTestCase()
{
    Quillet::RegisterLibrary();
}

void TestPalette::everyUnitRegisteredInOrder()
{
    // QStringList comparison is order-sensitive, so the registry must hold the entries in the
    // expected order, not merely the same set.
    QCOMPARE(describe(Quillet::RegisteredComponents()), describe(librarypalette::expected()));
}

void TestPalette::pagesKeepTheirCase_data()
{
    QTest::addColumn<QString>("page");
    // One data row per expected page, named after the page itself.
    for (const QString &page : librarypalette::expectedPages())
        QTest::newRow(qPrintable(page)) << page;
}

void TestPalette::pagesKeepTheirCase()
{
    // "ardel" and "Ardel" are two pages.
    QFETCH(QString, page);
    QList<Entry> wanted;
    // Filtering the expected list keeps its order, so PalettePage must return the page's entries
    // in registration order.
    for (const Entry &entry : librarypalette::expected())
        if (entry.page == page)
            wanted.append(entry);
    QCOMPARE(describe(Quillet::PalettePage(page)), describe(wanted));
}

void TestPalette::factoriesCreateTheRegisteredClass_data()
{
    QTest::addColumn<QString>("className");
    for (const Entry &entry : librarypalette::expected())
        QTest::newRow(qPrintable(entry.className)) << entry.className;
}

void TestPalette::factoriesCreateTheRegisteredClass()
{
    QFETCH(QString, className);
    const QList<Quillet::PaletteEntry> all = Quillet::RegisteredComponents();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const Quillet::PaletteEntry &entry) { return entry.className == className; });
    QVERIFY(it != all.end());
    QWidget parent;
    QWidget *widget = it->create(&parent);
    QVERIFY(widget);
    // metaObject() reports the most-derived class, so a factory that built a subclass or another
    // class would fail here.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    // The factory must attach the widget to the given parent, which also frees it when the test's
    // parent goes out of scope.
    QCOMPARE(widget->parentWidget(), &parent);
}

void TestPalette::registeringAgainChangesNothing()
{
    const QStringList before = describe(Quillet::RegisteredComponents());
    // A second full registration must neither duplicate nor reorder any entry.
    Quillet::RegisterLibrary();
    QCOMPARE(describe(Quillet::RegisteredComponents()), before);
    // A unit registering on its own keeps the header it was registered with.
    Radiobox::Register();
    QCOMPARE(describe(Quillet::RegisteredComponents()), before);
}

// A unit whose header declares Register() is part of the library's registration.
void TestPalette::everyUnitWithARegisterJoins()
{
    QStringList declaring;
    // The controls directory comes from a build definition. Headers are listed by name, skipping
    // directories.
    const QDir controls(QStringLiteral(NIMBREL_CONTROLS_DIR));
    const QStringList headers = controls.entryList({u"*.h"_qs}, QDir::Files, QDir::Name);
    // Without any headers the final comparison of two empty lists would pass trivially.
    QVERIFY(!headers.isEmpty());
    for (const QString &header : headers) {
        QFile file(controls.filePath(header));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A plain text search for the exact declaration, so a differently spaced declaration is
        // not found.
        if (QString::fromUtf8(file.readAll()).contains(u"void Register();"_qs))
            declaring.append(u"controls/"_qs + header);
    }
    QStringList registered;
    for (const Quillet::PaletteEntry &entry : Quillet::RegisteredComponents())
        if (!Quillet::IsQtClass(entry.className) && !registered.contains(entry.includeFile))
            registered.append(entry.includeFile);
    // The header list is sorted by QDir, and this list by QStringList::sort, before the two are
    // compared.
    registered.sort();
    QCOMPARE(registered, declaring);
}

void TestPalette::qtClassesAreToldApart_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("qtClass");
    // The rows pin down that a leading Q is not enough: a namespaced class, T and C prefixes, a
    // word starting with Q and a lone Q all count as not Qt.
    QTest::newRow("Qt's combo box") << u"QComboBox"_qs << true;
    QTest::newRow("Qt's line edit") << u"QLineEdit"_qs << true;
    QTest::newRow("namespaced class") << u"Quillet::TRadioBox"_qs << false;
    QTest::newRow("global T class") << u"TComboBoxFilter"_qs << false;
    QTest::newRow("global C class") << u"CArdelRadioGroup"_qs << false;
    QTest::newRow("Q of a word") << u"Quality"_qs << false;
    QTest::newRow("a lone Q") << u"Q"_qs << false;
}

void TestPalette::qtClassesAreToldApart()
{
    QFETCH(QString, className);
    QFETCH(bool, qtClass);
    QCOMPARE(Quillet::IsQtClass(className), qtClass);
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
