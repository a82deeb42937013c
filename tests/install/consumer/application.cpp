// An application built against the installed library: it makes a selector
// itself, and loads a form with every control through Qt's form loader, which
// takes the controls from the installed Designer plugin. Both must be the
// application's own classes.
#include <controls/Cardelradiogroup.h>
#include <controls/Comboboxex.h>
#include <controls/Cradioboxunit.h>
#include <controls/Dateedit.h>
#include <controls/Dateeditex.h>
#include <controls/Editex.h>
#include <controls/Listboxex.h>
#include <controls/Multipuledit.h>
#include <controls/Palette.h>
#include <controls/Radiobox.h>
#include <controls/Radioselect.h>
#include <controls/Tcomboboxfilter.h>
#include <controls/Tcomboboxhistory.h>
#include <platform/Exception.h>
#include <platform/ImageList.h>

#include <QFile>
#include <QHash>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtUiTools/QUiLoader>

#include <functional>
#include <memory>

using namespace Quillet;

namespace {

using Cast = std::function<QObject *(QObject *)>;

template<typename Class>
Cast castTo()
{
    return [](QObject *object) -> QObject * { return qobject_cast<Class *>(object); };
}

// Every control class on the library's palette, and the cast an application makes to it.
const QHash<QString, Cast> &casts()
{
    static const QHash<QString, Cast> table = {
        {u"Quillet::TRadioSelect"_qs, castTo<TRadioSelect>()},
        {u"Quillet::TRadioBox"_qs, castTo<TRadioBox>()},
        {u"Quillet::TMultipulEdit"_qs, castTo<TMultipulEdit>()},
        {u"Quillet::TDateEditEx"_qs, castTo<TDateEditEx>()},
        {u"Quillet::TEditEx"_qs, castTo<TEditEx>()},
        {u"Quillet::TListBoxEx"_qs, castTo<TListBoxEx>()},
        {u"Quillet::TComboBoxEx"_qs, castTo<TComboBoxEx>()},
        {u"TComboBoxFilter"_qs, castTo<TComboBoxFilter>()},
        {u"TComboBoxHistory"_qs, castTo<TComboBoxHistory>()},
        {u"CArdelRadioGroup"_qs, castTo<CArdelRadioGroup>()},
        {u"TDateEdit"_qs, castTo<TDateEdit>()},
    };
    return table;
}

QWidget *childOfClass(QWidget *form, const QString &className)
{
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children)
        if (QString::fromLatin1(child->metaObject()->className()) == className)
            return child;
    return nullptr;
}

} // namespace

class Application : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void selectorPicksAChoice();
    void formControlsAreTheApplicationsClasses_data();
    void formControlsAreTheApplicationsClasses();
    void applicationCallsTheLoadedControls();

private:
    std::unique_ptr<QWidget> m_form;
};

void Application::initTestCase()
{
    QUiLoader loader;
    QVERIFY2(loader.availableWidgets().contains(u"Quillet::TRadioSelect"_qs),
             "the Quillet Designer plugin is not on the plugin path");
    QFile file(QStringLiteral(CONSUMER_FORM));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_form.reset(loader.load(&file));
    QVERIFY2(m_form, qPrintable(loader.errorString()));
}

void Application::selectorPicksAChoice()
{
    QWidget window;
    window.resize(500, 300);
    auto *select = new TRadioSelect(&window);
    select->setItems({u"<attr>"_qs, u"<lv0 bcpt=\"区分\">"_qs, u"<lv1 bcpt=\"種類\">"_qs, u"</attr>"_qs,
                      u"<rg0 cap=\"木材\">"_qs, u"<rg1 cap=\"杉\">"_qs, u"</rg1>"_qs, u"<rg1 cap=\"檜\">"_qs,
                      u"</rg1>"_qs, u"</rg0>"_qs, u"<rg0 cap=\"金属\">"_qs, u"<rg1 cap=\"鉄\">"_qs, u"</rg1>"_qs,
                      u"<rg1 cap=\"銅\">"_qs, u"</rg1>"_qs, u"<rg1 cap=\"錫\">"_qs, u"</rg1>"_qs, u"</rg0>"_qs});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(select->getCount(), 2);
    TRadioBox *top = select->getItem(0)->radioBox;
    TRadioBox *below = select->getItem(1)->radioBox;
    QCOMPARE(top->items(), QStringList({u"木材"_qs, u"金属"_qs}));
    QCOMPARE(below->items(), QStringList({u"杉"_qs, u"檜"_qs}));

    QSignalSpy picks(select, &TRadioSelect::clicked);
    bool found = false;
    const ST_RadioBtnInf metal = top->getItem(1, found);
    QVERIFY(found);
    QTest::mouseClick(metal.radioBtn, Qt::LeftButton);
    QCOMPARE(picks.count(), 1);
    QCOMPARE(top->itemIndex, 1);
    QCOMPARE(below->items(), QStringList({u"鉄"_qs, u"銅"_qs, u"錫"_qs}));
}

void Application::formControlsAreTheApplicationsClasses_data()
{
    QTest::addColumn<QString>("className");
    RegisterLibrary();
    for (const PaletteEntry &entry : RegisteredComponents())
        if (!IsQtClass(entry.className))
            QTest::newRow(qPrintable(entry.className)) << entry.className;
}

void Application::formControlsAreTheApplicationsClasses()
{
    QFETCH(QString, className);
    QVERIFY2(casts().contains(className), "a control of the palette this application does not know yet");
    QWidget *control = childOfClass(m_form.get(), className);
    QVERIFY2(control, "the form has no control of this class");
    QVERIFY2(casts().value(className)(control), "the loaded control is of another copy of the library");
}

void Application::applicationCallsTheLoadedControls()
{
    auto *history = m_form->findChild<TComboBoxHistory *>(u"comboBoxHistory"_qs);
    QVERIFY(history);
    history->setEditText(u"山田"_qs);
    history->registHistory();
    QCOMPARE(history->indexOf(u"山田"_qs), 0);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    history->saveToFile(u"history.txt"_qs, folder.path());
    QVERIFY(QFile::exists(folder.filePath(u"history.txt"_qs)));
    // The library's errors are the application's exception types.
    QVERIFY_THROWS_EXCEPTION(platform::EFCreateError,
                             history->saveToFile(u"history.txt"_qs, folder.filePath(u"missing/folder"_qs)));

    auto *group = m_form->findChild<CArdelRadioGroup *>(u"ardelRadioGroup"_qs);
    QVERIFY(group);
    platform::ImageList images(16, 16);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    QCOMPARE(images.add(picture), 0);
    group->setImageList(&images);
    QCOMPARE(group->getImageList(), &images);
    group->setImageList(nullptr);
}

QTEST_MAIN(Application)
#include "application.moc"
