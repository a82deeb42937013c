#pragma once

#include "Quilletexport.h"
#include "Labelledpanel.h"

#include <QStringList>

class QListWidget;

namespace Quillet {

// The labelled panel whose box is a list; it has no last title. itemIndex
// follows the item the user clicks (or moves to with the keys).
class QUILLET_EXPORT TListBoxEx : public TLabelledPanel
{
    Q_OBJECT
    Q_PROPERTY(QString GUITopTitle READ topTitle WRITE setTopTitle)
    Q_PROPERTY(int GUIFontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QColor GUIFontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString GUIFontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool GUIFontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool GUIFontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool GUIFontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(bool GUIFontStrikeOut READ fontStrikeOut WRITE setFontStrikeOut)
    Q_PROPERTY(Quillet::TMultipulEdit::TImeMode GUIIMEMode READ imeMode WRITE setImeMode)
    Q_PROPERTY(TGUIComInf::TObjectStyle GUIObjectStyle READ objectStyle WRITE setObjectStyle)
    Q_PROPERTY(int GUIBoxHeight READ boxHeight WRITE setBoxHeight)
    Q_PROPERTY(int GUIBoxWidth READ boxWidth WRITE setBoxWidth)
    Q_PROPERTY(QStringList GUIItems READ items WRITE setItems)
    Q_PROPERTY(TGUIComInf::TPanelStyle GUIPanelStyle READ panelStyle WRITE setPanelStyle)
    Q_PROPERTY(int GUICapMargin READ capMargin WRITE setCapMargin)

public:
    explicit TListBoxEx(QWidget *parent = nullptr);
    ~TListBoxEx() override;

    int boxHeight() const { return boxHeightSetting(); }
    void setBoxHeight(int height);

    QStringList items() const { return m_items; }
    // Replaces the items (their texts alone) and hands them to the box.
    void setItems(const QStringList &items);
    // The item list itself, as a form loader fills it before Loaded.
    QStringList &itemList() { return m_items; }
    // Stores any index; the box shows what it can.
    void setItemIndex(int index);

    void setListBoxObjects() { arrangeObjects(); }
    void Resize() override;

    // The list's click handler.
    void ClickEvent(QObject *sender);

    QListWidget *listBox = nullptr;
    int itemIndex = -1;

protected:
    void layOut() override { setListBoxObjects(); }
    void loadItems() override;

private:
    QStringList m_items;
};

} // namespace Quillet

namespace Listboxex {
// Puts TListBoxEx on the palette page "Quillet".
QUILLET_EXPORT void Register();
} // namespace Listboxex
