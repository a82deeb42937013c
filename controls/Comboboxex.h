#pragma once

#include "Quilletexport.h"
#include "Labelledpanel.h"

#include <QStandardItemModel>
#include <QStringList>

class QComboBox;

namespace Quillet {

// The labelled panel whose box is a drop-down list. itemIndex follows the
// user's choice. ItemsEx is the item collection of a hidden extended combo
// box that nothing shows: items put there never reach the visible list.
class QUILLET_EXPORT TComboBoxEx : public TLabelledPanel
{
    Q_OBJECT
    Q_PROPERTY(QString GUITopTitle READ topTitle WRITE setTopTitle)
    Q_PROPERTY(QString GUILastTitle READ lastTitle WRITE setLastTitle)
    Q_PROPERTY(int GUIFontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QColor GUIFontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString GUIFontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool GUIFontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool GUIFontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool GUIFontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(bool GUIFontStrikeOut READ fontStrikeOut WRITE setFontStrikeOut)
    Q_PROPERTY(Quillet::TMultipulEdit::TImeMode GUIIMEMode READ imeMode WRITE setImeMode)
    Q_PROPERTY(TGUIComInf::TObjectStyle GUIObjectStyle READ objectStyle WRITE setObjectStyle)
    Q_PROPERTY(int GUIBoxWidth READ boxWidth WRITE setBoxWidth)
    Q_PROPERTY(QStringList GUIItems READ items WRITE setItems)
    Q_PROPERTY(TGUIComInf::TPanelStyle GUIPanelStyle READ panelStyle WRITE setPanelStyle)
    Q_PROPERTY(int GUICapMargin READ capMargin WRITE setCapMargin)
    Q_PROPERTY(int GUIUnitMargin READ unitMargin WRITE setUnitMargin)
    // Edited in place through the reader; the writer does nothing. Not for
    // Designer: its property editor has no editor for a model.
    Q_PROPERTY(QStandardItemModel *ItemsEx READ itemsEx WRITE SetItemsEx DESIGNABLE false)

public:
    explicit TComboBoxEx(QWidget *parent = nullptr);
    ~TComboBoxEx() override;

    QStringList items() const { return m_items; }
    // Replaces the items (their texts alone) and hands them to the box.
    void setItems(const QStringList &items);
    // The item list itself, as a form loader fills it before Loaded.
    QStringList &itemList() { return m_items; }
    // Stores any index; the box shows what it can.
    void setItemIndex(int index);

    QStandardItemModel *itemsEx() const { return ItemsEx; }
    void SetItemsEx(QStandardItemModel *) {}

    void setComboBoxObjects() { arrangeObjects(); }

    // The combo's change handler: the user chose an item.
    void ChangeEvent(QObject *sender);

    QComboBox *comboBox = nullptr;
    int itemIndex = -1;
    // Owned by the panel, never shown, no parent.
    QComboBox *extendedComboBox = nullptr;
    QStandardItemModel *ItemsEx = nullptr;

protected:
    void layOut() override { setComboBoxObjects(); }
    void loadItems() override;

private:
    QStringList m_items;
};

} // namespace Quillet

namespace Comboboxex {
// Puts the platform's extended combo box on the palette page "Quillet",
// and the labelled combo panel beside it.
QUILLET_EXPORT void Register();
} // namespace Comboboxex
