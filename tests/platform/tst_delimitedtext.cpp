// The string list's delimited-text reading, which splits server folder URLs.
#include <platform/DelimitedText.h>

#include <QTest>

class TestDelimitedText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
};

void TestDelimitedText::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("url with a final slash")
        << "http://host/a/b/c/" << QStringList{"http:", "", "host", "a", "b", "c", ""};
    QTest::newRow("url without a final slash") << "http://host/a" << QStringList{"http:", "", "host", "a"};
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
    QTest::newRow("final delimiter followed by a blank gives no final item") << "a/ " << QStringList{"a"};
    QTest::newRow("full-width blank belongs to the item") << u"a\u3000b/c"_qs << QStringList{u"a\u3000b"_qs, "c"};
    QTest::newRow("quoted item holds delimiters and blanks") << "a/\"b/ c\"/d" << QStringList{"a", "b/ c", "d"};
    QTest::newRow("doubled quote inside a quoted item") << "\"say \"\"hi\"\"\"/x" << QStringList{"say \"hi\"", "x"};
    QTest::newRow("text after a closing quote starts a new item") << "\"ab\"cd/e" << QStringList{"ab", "cd", "e"};
    QTest::newRow("unmatched quote runs to the end") << "a/\"b/c" << QStringList{"a", "b/c"};
    QTest::newRow("empty quoted item") << "\"\"/b" << QStringList{"", "b"};
    QTest::newRow("quote inside an unquoted item is plain") << "a\"b/c" << QStringList{"a\"b", "c"};
    QTest::newRow("NUL ends the text") << QString("a/b") + QChar(0) + QString("/c") << QStringList{"a", "b"};
}

void TestDelimitedText::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(platform::splitDelimitedText(text, u'/'), items);
}

QTEST_APPLESS_MAIN(TestDelimitedText)
#include "tst_delimitedtext.moc"
