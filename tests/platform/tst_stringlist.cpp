// A string list's Text, written and read.
#include <platform/StringList.h>

#include <QTest>

using namespace platform;

class TestStringList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text();
};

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
