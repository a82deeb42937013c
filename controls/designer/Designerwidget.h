#pragma once

#include "controls/Palette.h"

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace Quillet {

// One palette entry as Qt Designer sees it: the page is its widget-box group,
// the registered factory creates it.
class DesignerWidget : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit DesignerWidget(const PaletteEntry &entry, QObject *parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    // On a form in Designer, a control with a design mode (setDesigning) is
    // put in it.
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;
    // The element the widget box drops: for a control that measures its form
    // values against 0, with every initial value that is not 0, so that
    // Designer saves them and a saved form comes back as Designer showed it;
    // an empty radio box or selector at a size one can see and grab.
    QString domXml() const override;

    // The object name a new widget gets on a form: "Quillet::TRadioBox"
    // gives "radioBox", "CArdelRadioGroup" "ardelRadioGroup".
    static QString objectNameFor(const QString &className);

private:
    PaletteEntry m_entry;
    bool m_initialized = false;
    // Made once, from a control made for it.
    mutable QString m_domXml;
    // Designer's form editor; none where a form loader uses the plugin at run time.
    QDesignerFormEditorInterface *m_core = nullptr;
};

} // namespace Quillet
