#include "controls/Comboboxex.h"
#include "controls/Dateeditex.h"
#include "controls/Editex.h"
#include "controls/Listboxex.h"
#include "controls/Quilletconsts.h"
#include "controls/Radiobox.h"
#include "controls/Radioselect.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Quillet;

namespace {

// The controls of the test form, by name, in the order the form holds them.
const QStringList CONTROLS{u"amount"_qs, u"untouched"_qs, u"region"_qs, u"due"_qs,     u"trade"_qs,
                           u"work"_qs,   u"size"_qs,      u"select"_qs, u"ownFont"_qs};

QStringList selectorText()
{
    return {u"<attr>"_qs,          u"<lv0 bcpt=\"区分\">"_qs,  u"<lv1 bcpt=\"種類\" bdt=1>"_qs, u"</attr>"_qs,
            u"<rg0 cap=\"木材\">"_qs, u"<rg1 cap=\"杉\">"_qs,     u"</rg1>"_qs,                 u"<rg1 cap=\"檜\">"_qs,
            u"</rg1>"_qs,          u"</rg0>"_qs,               u"<rg0 cap=\"金属\">"_qs,        u"</rg0>"_qs};
}

// A form built in code with every kind of control and no font settings but
// on one labelled edit ("ownFont", `ownFontSize` points), in a vertical
// layout. Each control is made on the form, so that it is built with the
// form's font and under the form's style sheet, as a form file sets them.
std::unique_ptr<QWidget> buildForm(const QFont *formFont, const QString &formSheet = {}, int ownFontSize = 9)
{
    auto form = std::make_unique<QWidget>();
    if (formFont)
        form->setFont(*formFont);
    if (!formSheet.isEmpty())
        form->setStyleSheet(formSheet);
    QPalette background = form->palette();
    background.setColor(QPalette::Window, QColor(240, 240, 240));
    form->setPalette(background);
    form->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(form.get());

    auto *amount = new TEditEx(form.get());
    amount->setTopTitle(u"金額"_qs);
    amount->setLastTitle(u"円"_qs);
    amount->setBoxWidth(90);
    auto *untouched = new TEditEx(form.get()); // never given a property
    auto *region = new TComboBoxEx(form.get());
    region->setTopTitle(u"地域"_qs);
    region->setLastTitle(u"地区"_qs);
    region->setItems({u"北海道"_qs, u"東北"_qs});
    auto *due = new TDateEditEx(form.get());
    due->setTopTitle(u"納期"_qs);
    due->setObjectStyle(TGUIComInf::osTop);
    auto *trade = new TListBoxEx(form.get());
    trade->setTopTitle(u"工種"_qs);
    trade->setItems({u"土工"_qs, u"基礎"_qs});
    trade->setBoxHeight(50);
    auto *work = new TRadioBox(form.get());
    work->setDirectInput(u"2"_qs);
    work->setDefaultVal({QString(), QString(), u"12"_qs});
    work->setInputValUnit({QString(), QString(), u"棟"_qs});
    work->setItems({u"新築工事"_qs, u"改修"_qs, u"その他"_qs});
    auto *size = new TRadioBox(form.get());
    size->setDirectionType(TGUIComInf::dtHorizontal);
    size->setItems({u"小"_qs, u"中規模"_qs, u"大"_qs});
    auto *select = new TRadioSelect(form.get());
    select->setItems(selectorText());
    auto *ownFont = new TEditEx(form.get());
    ownFont->setFontName(u"IPAGothic"_qs);
    ownFont->setFontSize(ownFontSize);
    ownFont->setTopTitle(u"数量"_qs);
    ownFont->setLastTitle(u"個"_qs);

    const QList<QWidget *> controls{amount, untouched, region, due, trade, work, size, select, ownFont};
    for (qsizetype i = 0; i < controls.size(); ++i) {
        controls.at(i)->setObjectName(CONTROLS.at(i));
        layout->addWidget(controls.at(i));
    }
    layout->addStretch();
    form->resize(480, 900);
    return form;
}

// Where each control of a form stands and where each of its shown children
// lies in it, one line each.
QStringList shownLayout(QWidget *form, const QStringList &names = CONTROLS)
{
    const auto rect = [](const QRect &r) { return u"%1,%2 %3 x %4"_qs.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    QStringList lines;
    for (const QString &name : names) {
        QWidget *control = form->findChild<QWidget *>(name);
        lines << name + u": "_qs + rect(control->geometry());
        const QList<QWidget *> children = control->findChildren<QWidget *>();
        for (const QWidget *child : children) {
            if (!child->isVisibleTo(control))
                continue;
            QString text;
            if (const auto *label = qobject_cast<const QLabel *>(child))
                text = u" \""_qs + label->text() + u'"';
            lines << u"  %1%2 %3 pt %4"_qs.arg(QString::fromLatin1(child->metaObject()->className()), text,
                                                rect(QRect(child->mapTo(control, QPoint(0, 0)), child->size())))
                         .arg(child->font().pointSize());
        }
    }
    return lines;
}

QImage sideBySide(const QImage &a, const QImage &b)
{
    QImage both(a.width() + b.width() + 10, std::max(a.height(), b.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width() + 10, 0, b);
    return both;
}

} // namespace

// How the font of a shown form changes: through setFont, or through a style
// sheet set on the form or on the application, before the form is built or
// shown or once it is shown.
enum class Change {
    FormFont,
    ApplicationFont,
    FormSheetShown,
    FormSheetBeforeBuild,
    FormSheetBeforeShow,
    ApplicationSheetShown,
    ApplicationSheetBeforeShow,
    ApplicationSheetBeforeBuild,
};

// The font the style sheet rows give every widget, and what setFont does
// for it.
const QString SHEET = u"QWidget { font-size: 18pt; }"_qs;

Q_DECLARE_METATYPE(Change)

class TestSelfSizing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void inheritedFontChangeLaysOutAsBuiltWithIt_data();
    void inheritedFontChangeLaysOutAsBuiltWithIt();

private:
    QFont m_appFont = QApplication::font();
};

void TestSelfSizing::cleanup()
{
    qApp->setStyleSheet(QString());
    QApplication::setFont(m_appFont);
}

void TestSelfSizing::inheritedFontChangeLaysOutAsBuiltWithIt_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("the form's font") << Change::FormFont << u"selfsizing_form_font"_qs;
    QTest::newRow("the application's font") << Change::ApplicationFont << u"selfsizing_application_font"_qs;
    QTest::newRow("a style sheet on the shown form") << Change::FormSheetShown << u"selfsizing_form_sheet"_qs;
    QTest::newRow("a style sheet on the form before its controls are built")
        << Change::FormSheetBeforeBuild << u"selfsizing_form_sheet_built"_qs;
    QTest::newRow("a style sheet on the built form before it is shown")
        << Change::FormSheetBeforeShow << u"selfsizing_form_sheet_before_show"_qs;
    QTest::newRow("a style sheet on the application once the form is shown")
        << Change::ApplicationSheetShown << u"selfsizing_application_sheet"_qs;
    QTest::newRow("a style sheet on the application once the form is built, before it is shown")
        << Change::ApplicationSheetBeforeShow << u"selfsizing_application_sheet_before_show"_qs;
    QTest::newRow("a style sheet on the application before the form is built")
        << Change::ApplicationSheetBeforeBuild << u"selfsizing_application_sheet_built"_qs;
}

// A form built in code whose font changes lays every control out as the same
// form built with the new font given by setFont: titles, units, captions and
// choices at their new sizes, box widths as set. A control with its own font
// settings keeps them under setFont. A style sheet's size wins over them, as
// over any font a program sets in Qt; Qt passes their family on to none of
// the control's parts the style sheet has styled before the settings came,
// so that control is compared only where its font came after its parts'.
void TestSelfSizing::inheritedFontChangeLaysOutAsBuiltWithIt()
{
    QFETCH(Change, change);
    QFETCH(QString, screenshot);
    const bool sheet = change != Change::FormFont && change != Change::ApplicationFont;
    const bool sheetBeforeShow = change == Change::FormSheetBeforeBuild || change == Change::FormSheetBeforeShow
                                 || change == Change::ApplicationSheetBeforeShow
                                 || change == Change::ApplicationSheetBeforeBuild;
    const bool sheetBeforeBuild = change == Change::FormSheetBeforeBuild || change == Change::ApplicationSheetBeforeBuild;
    QStringList compared = CONTROLS;
    if (sheetBeforeBuild)
        compared.removeOne(u"ownFont"_qs);
    QFont larger = QApplication::font();
    if (sheet) {
        larger.setPointSize(18);
    } else {
        larger.setFamily(u"IPAGothic"_qs);
        larger.setPointSize(2 * QApplication::font().pointSize());
        larger.setBold(true);
    }

    // The form built with the new font, shown and read before any change,
    // which for the application would reach it too.
    std::unique_ptr<QWidget> built;
    if (change == Change::ApplicationFont) {
        QApplication::setFont(larger);
        built = buildForm(nullptr);
    } else {
        built = buildForm(&larger, {}, sheet ? 18 : 9);
    }
    built->show();
    QVERIFY(QTest::qWaitForWindowExposed(built.get()));
    QCoreApplication::processEvents();
    const QStringList expected = shownLayout(built.get(), compared);
    const QImage builtImage = built->grab().toImage();
    built.reset();
    QApplication::setFont(m_appFont);

    if (change == Change::ApplicationSheetBeforeBuild)
        qApp->setStyleSheet(SHEET);
    std::unique_ptr<QWidget> changed = buildForm(nullptr, change == Change::FormSheetBeforeBuild ? SHEET : QString());
    if (change == Change::FormSheetBeforeShow)
        changed->setStyleSheet(SHEET);
    else if (change == Change::ApplicationSheetBeforeShow)
        qApp->setStyleSheet(SHEET);
    changed->show();
    QVERIFY(QTest::qWaitForWindowExposed(changed.get()));
    QCoreApplication::processEvents();
    const QStringList before = shownLayout(changed.get(), compared);
    switch (change) {
    case Change::FormFont:
        changed->setFont(larger);
        break;
    case Change::ApplicationFont:
        QApplication::setFont(larger);
        break;
    case Change::FormSheetShown:
        changed->setStyleSheet(SHEET);
        break;
    case Change::ApplicationSheetShown:
        qApp->setStyleSheet(SHEET);
        break;
    default:
        break;
    }
    QTRY_COMPARE(shownLayout(changed.get(), compared), expected);
    if (!sheetBeforeShow)
        QVERIFY(shownLayout(changed.get(), compared) != before);

    auto *ownFont = changed->findChild<TEditEx *>(u"ownFont"_qs);
    QCOMPARE(ownFont->topTitleLabel->font().pointSize(), sheet ? 18 : 9);
    if (!sheetBeforeBuild)
        QCOMPARE(ownFont->topTitleLabel->font().family(), u"IPAGothic"_qs);
    QCOMPARE(changed->findChild<TEditEx *>(u"amount"_qs)->edit->width(), 90);

    QVERIFY(testsupport::saveScreenshot(sideBySide(changed->grab().toImage(), builtImage), screenshot + u".png"_qs));
}

QTEST_MAIN(TestSelfSizing)
#include "tst_selfsizing.moc"
