/*
 * Data-driven checks of two string helpers. The rows show trimControl stripping control characters
 * and the ASCII blank from both ends while keeping inner blanks and the full-width blank, and
 * strToIntDef accepting only a plain decimal 32-bit integer, with an optional sign and surrounding
 * blanks or tabs, and returning the fallback for anything else.
 */
#include <platform/StringOps.h>

#include <QTest>

using platform::strToIntDef;
using platform::trimControl;

class TestStringOps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trimsUpToBlank_data();
    void trimsUpToBlank();
    void integerRule_data();
    void integerRule();
};

void TestStringOps::trimsUpToBlank_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks and tabs") << " \t<rg0>\t " << "<rg0>";
    QTest::newRow("other control characters") << QStringLiteral("\x01\x1f" "x" "\r\n") << "x";
    QTest::newRow("full-width blank stays") << QStringLiteral("\u3000x\u3000") << QStringLiteral("\u3000x\u3000");
    QTest::newRow("inner blanks stay") << " a b " << "a b";
    QTest::newRow("nothing but blanks") << " \t " << "";
}

void TestStringOps::trimsUpToBlank()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(trimControl(text), trimmed);
}

void TestStringOps::integerRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // with -99 as the fallback
    QTest::newRow("digits") << "12" << 12;
    QTest::newRow("minus sign") << "-3" << -3;
    QTest::newRow("plus sign") << "+3" << 3;
    // Blanks and tabs around the digits are dropped before parsing; the full-width blank in a
    // later row is not, so that row falls back.
    QTest::newRow("blanks and tabs around") << " \t7 " << 7;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("empty") << "" << -99;
    QTest::newRow("letters") << "x" << -99;
    QTest::newRow("digits then letters") << "1a" << -99;
    QTest::newRow("blank inside") << "1 2" << -99;
    QTest::newRow("full-width blank around") << QStringLiteral("\u30007") << -99;
    QTest::newRow("full-width digits") << QStringLiteral("\uFF17") << -99;
    QTest::newRow("hexadecimal") << "0x10" << -99;
    QTest::newRow("decimal point") << "1.0" << -99;
    // One past the 32-bit maximum falls back instead of wrapping. The next row writes the minimum
    // as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    QTest::newRow("too large for 32 bits") << "2147483648" << -99;
    QTest::newRow("smallest 32-bit value") << "-2147483648" << int(-2147483647 - 1);
}

void TestStringOps::integerRule()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(strToIntDef(text, -99), value);
}

QTEST_GUILESS_MAIN(TestStringOps)
#include "tst_stringops.moc"
