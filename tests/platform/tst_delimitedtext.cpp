// The string list's delimited-text reading, which splits server folder URLs.
#include <platform/DelimitedText.h>

#include <QTest>

class TestDelimitedText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void join_data();
    void join();
    void joinedTextSplitsBack();
};

// Rows trace the reader's rules. Leading blanks and control characters are skipped, and an
// unquoted blank or tab ends an item. Each delimiter starts another item. Double quotes hold
// delimiters and blanks, with a doubled quote standing for one. A NUL stops reading.
void TestDelimitedText::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");

    // Seven items: the scheme with its colon, an empty item between the two slashes, host, a, b,
    // c, and an empty item after the final slash.
    QTest::newRow("url with a final slash")
        << "http://host/a/b/c/" << QStringList{"http:", "", "host", "a", "b", "c", ""};
    QTest::newRow("url without a final slash") << "http://host/a" << QStringList{"http:", "", "host", "a"};
    // Empty or all-blank text gives no items at all, unlike "/", which gives two empty ones.
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("blanks only") << " \t " << QStringList();
    QTest::newRow("leading delimiter gives an empty first item") << "/a" << QStringList{"", "a"};
    QTest::newRow("lone delimiter") << "/" << QStringList{"", ""};
    QTest::newRow("three delimiters in a row") << "a///b" << QStringList{"a", "", "", "b"};
    QTest::newRow("leading blanks and control characters skipped") << " \t\x01" "a/b" << QStringList{"a", "b"};
    QTest::newRow("a blank ends an item and starts the next") << "a b/c" << QStringList{"a", "b", "c"};
    QTest::newRow("a tab inside an item") << "ab\tcd/e" << QStringList{"ab", "cd", "e"};
    QTest::newRow("blanks after a delimiter are skipped") << "a/  b" << QStringList{"a", "b"};
    QTest::newRow("blanks between two delimiters") << "a/ /b" << QStringList{"a", "", "b"};
    // Blanks after a delimiter are skipped, so a final "/ " ends the list with no empty item, yet
    // "a/ /b" keeps an empty middle item because the next delimiter still counts.
    QTest::newRow("final delimiter followed by a blank gives no final item") << "a/ " << QStringList{"a"};
    // U+3000 is not treated as a blank, so it stays inside the item.
    QTest::newRow("full-width blank belongs to the item") << u"a\u3000b/c"_qs << QStringList{u"a\u3000b"_qs, "c"};
    QTest::newRow("quoted item holds delimiters and blanks") << "a/\"b/ c\"/d" << QStringList{"a", "b/ c", "d"};
    QTest::newRow("doubled quote inside a quoted item") << "\"say \"\"hi\"\"\"/x" << QStringList{"say \"hi\"", "x"};
    QTest::newRow("text after a closing quote starts a new item") << "\"ab\"cd/e" << QStringList{"ab", "cd", "e"};
    QTest::newRow("unmatched quote runs to the end") << "a/\"b/c" << QStringList{"a", "b/c"};
    QTest::newRow("empty quoted item") << "\"\"/b" << QStringList{"", "b"};
    QTest::newRow("quote inside an unquoted item is plain") << "a\"b/c" << QStringList{"a\"b", "c"};
    // A char literal with an embedded NUL would stop at the NUL when made into a QString, so the
    // NUL is appended as a QChar to get it into the text.
    QTest::newRow("NUL ends the text") << QString("a/b") + QChar(0) + QString("/c") << QStringList{"a", "b"};
}

void TestDelimitedText::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(platform::splitDelimitedText(text, u'/'), items);
}

// In these rows an item is quoted when it holds the delimiter, a quote, a blank or a control
// character, and its quotes are doubled. A lone empty item becomes two quotes.
void TestDelimitedText::join_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain items") << QStringList{"a", "1", u"寸法"_qs} << u"a,1,寸法"_qs;
    // Four empty items give three commas with nothing between. A single empty item must be quoted,
    // since empty text splits back into no items.
    QTest::newRow("empty items stay empty") << QStringList(4, QString()) << ",,,";
    QTest::newRow("one empty item gives two quotes") << QStringList{QString()} << "\"\"";
    QTest::newRow("no items") << QStringList{} << "";
    QTest::newRow("delimiter quoted") << QStringList{QString(), "x,y", QString()} << ",\"x,y\",";
    QTest::newRow("blank quoted") << QStringList{"a b"} << "\"a b\"";
    QTest::newRow("quote doubled") << QStringList{"say \"hi\"", "q\""} << "\"say \"\"hi\"\"\",\"q\"\"\"";
    QTest::newRow("control character quoted") << QStringList{"a\tb"} << "\"a\tb\"";
    QTest::newRow("full-width blank is text") << QStringList{u"a\u3000b"_qs} << u"a\u3000b"_qs;
}

void TestDelimitedText::join()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QCOMPARE(platform::joinDelimitedText(items, u','), text);
}

void TestDelimitedText::joinedTextSplitsBack()
{
    // Empty items at both ends, the delimiter, quotes and a blank all have to survive a join
    // followed by a split with the same delimiter.
    const QStringList items{QString(), "x,y", "\"q\"", "a b", "plain", QString()};
    QCOMPARE(platform::splitDelimitedText(platform::joinDelimitedText(items, u','), u','), items);
}

// Splitting and joining need no application object.
QTEST_APPLESS_MAIN(TestDelimitedText)
#include "tst_delimitedtext.moc"
