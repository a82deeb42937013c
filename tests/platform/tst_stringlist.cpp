// A string list's Text and CommaText, written and read.
#include <platform/StringList.h>

#include <QTest>

using namespace platform;

class TestStringList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commaText_data();
    void commaText();
    void fromCommaText_data();
    void fromCommaText();
    void commaTextRoundTrip();
    void text();
};

void TestStringList::commaText_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain entries") << QStringList{u"a"_qs, u"1"_qs, u"寸法"_qs} << u"a,1,寸法"_qs;
    QTest::newRow("empty entries stay empty") << QStringList(4, QString()) << u",,,"_qs;
    QTest::newRow("comma quoted") << QStringList{QString(), u"x,y"_qs, QString()} << u",\"x,y\","_qs;
    QTest::newRow("blank quoted") << QStringList{u"a b"_qs} << u"\"a b\""_qs;
    QTest::newRow("quote doubled") << QStringList{u"say \"hi\""_qs, u"q\""_qs} << u"\"say \"\"hi\"\"\",\"q\"\"\""_qs;
    QTest::newRow("control character quoted") << QStringList{u"a\tb"_qs} << u"\"a\tb\""_qs;
    QTest::newRow("full-width blank is text") << QStringList{u"a　b"_qs} << u"a　b"_qs;
    QTest::newRow("no entries") << QStringList{} << QString();
}

void TestStringList::commaText()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QCOMPARE(platform::commaText(entries), text);
}

void TestStringList::fromCommaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("commas") << u"1,0,2"_qs << QStringList{u"1"_qs, u"0"_qs, u"2"_qs};
    QTest::newRow("blanks separate too") << u"1 0  2"_qs << QStringList{u"1"_qs, u"0"_qs, u"2"_qs};
    QTest::newRow("blanks around commas") << u" 1 , 0 ,2 "_qs << QStringList{u"1"_qs, u"0"_qs, u"2"_qs};
    QTest::newRow("empty between commas") << u"1,,2"_qs << QStringList{u"1"_qs, QString(), u"2"_qs};
    QTest::newRow("leading comma") << u",1"_qs << QStringList{QString(), u"1"_qs};
    QTest::newRow("trailing comma") << u"1,"_qs << QStringList{u"1"_qs, QString()};
    QTest::newRow("quoted comma and blank") << u"\"1,2\",\"a b\""_qs << QStringList{u"1,2"_qs, u"a b"_qs};
    QTest::newRow("doubled quote") << u"\"a\"\"b\",c"_qs << QStringList{u"a\"b"_qs, u"c"_qs};
    QTest::newRow("unclosed quote runs to the end") << u"\"1, 2"_qs << QStringList{u"1, 2"_qs};
    QTest::newRow("text after a closing quote") << u"\"a\"b"_qs << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("empty text") << QString() << QStringList{};
    QTest::newRow("blanks only") << u"   "_qs << QStringList{};
    QTest::newRow("NUL ends the text") << QString(u"1,2\0,3"_qs) << QStringList{u"1"_qs, u"2"_qs};
}

void TestStringList::fromCommaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(platform::fromCommaText(text), entries);
}

void TestStringList::commaTextRoundTrip()
{
    const QStringList entries{QString(), u"x,y"_qs, u"\"q\""_qs, u"a b"_qs, u"plain"_qs, QString()};
    QCOMPARE(platform::fromCommaText(platform::commaText(entries)), entries);
}

void TestStringList::text()
{
    QCOMPARE(stringsText({u"a"_qs, QString(), u"b"_qs}), u"a\r\n\r\nb\r\n"_qs);
    QCOMPARE(stringsText({}), QString());
    // Entries holding line breaks become lines of their own.
    QCOMPARE(stringsFromText({u"a\r\nb"_qs, u"c\nd\re"_qs, QString()}),
             (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, QString()}));
    const QStringList plain{u"a"_qs, QString()};
    QCOMPARE(stringsFromText(plain), plain);
}

QTEST_APPLESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
