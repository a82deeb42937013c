#pragma once

#include "Quilletexport.h"
#include "Guifont.h"
#include "Multipuledit.h"
#include "Panelbevel.h"
#include "Selfsizing.h"
#include "Tguicominf.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace Quillet {

// The inset m the layout keeps inside a panel style's bevels.
QUILLET_EXPORT int panelInset(TPanelStyle style);

// What the layout of a labelled panel reads: its settings and the measured
// sizes of the top title, the box and the last title (if the panel has one).
struct LabelledLayoutInput {
    TObjectStyle objectStyle = TGUIComInf::osDefault;
    int inset = 0;
    int capMargin = 0;
    int unitMargin = 0;
    QSize topTitle;
    QSize box;
    bool hasLastTitle = true;
    QSize lastTitle;
};

// Where the layout puts the children, and the panel's size around them.
struct LabelledLayout {
    QPoint topTitle;
    QPoint box;
    QPoint lastTitle;
    QSize panel;
};

// Caption, box and unit in one row (osDefault), or the caption above the box
// (osTop).
QUILLET_EXPORT LabelledLayout labelledLayout(const LabelledLayoutInput &input);

// The frame the labelled panels share: a panel holding a caption label (the
// top title), an input box and, except in the list, a label after the box
// (the last title, for a unit). The panel copies its font settings to itself
// so the children inherit them, and after every change lays the children out
// and fits itself around them (the size a Qt layout holding it keeps; from its
// creation it hints the size its fields lay it out to). In its window's tab
// order the panel is one stop, its box (its focus proxy). The members publish
// their own properties.
class QUILLET_EXPORT TLabelledPanel : public SelfSizing<QWidget>
{
    Q_OBJECT
    // A form file holds every published value other than 0 (false, the first
    // enumerator, the empty text): the initial font, input-method mode,
    // margins and box size too, since they are not 0.
    Q_CLASSINFO("FormFileDefault", "0")

public:
    ~TLabelledPanel() override;

    QString topTitle() const { return m_topTitle; }
    void setTopTitle(const QString &title);
    QString lastTitle() const { return m_lastTitle; }
    void setLastTitle(const QString &title);
    int fontSize() const { return m_font.size; }
    void setFontSize(int size);
    QColor fontColor() const { return m_font.color; }
    void setFontColor(const QColor &color);
    QString fontName() const { return m_font.name; }
    void setFontName(const QString &name);
    bool fontBold() const { return m_font.bold; }
    void setFontBold(bool on);
    bool fontItalic() const { return m_font.italic; }
    void setFontItalic(bool on);
    bool fontUnderline() const { return m_font.underline; }
    void setFontUnderline(bool on);
    bool fontStrikeOut() const { return m_font.strikeOut; }
    void setFontStrikeOut(bool on);
    TMultipulEdit::TImeMode imeMode() const { return m_imeMode; }
    // Sets the box's input-method mode; no layout.
    void setImeMode(TMultipulEdit::TImeMode mode);
    TObjectStyle objectStyle() const { return m_objectStyle; }
    void setObjectStyle(TObjectStyle style);
    int boxWidth() const { return m_boxWidth; }
    void setBoxWidth(int width);
    TPanelStyle panelStyle() const { return m_panelStyle; }
    void setPanelStyle(TPanelStyle style);
    int capMargin() const { return m_capMargin; }
    void setCapMargin(int margin);
    int unitMargin() const { return m_unitMargin; }
    void setUnitMargin(int margin);

    // Copies the font settings into the panel's font and text colour.
    void setFontAttribute();
    TBevelCut bevelInner() const { return m_bevels.inner; }
    TBevelCut bevelOuter() const { return m_bevels.outer; }

    // After the settings were loaded from a form: size the box, fill it and
    // lay out.
    virtual void Loaded();
    // The panel was resized from outside (by the program, not by a Qt layout
    // or splitter holding it): the box's new size becomes the setting, and
    // the panel fits itself around it.
    virtual void Resize();

    // Read directly by users of the panel.
    QLabel *topTitleLabel = nullptr;
    QLabel *lastTitleLabel = nullptr; // not in the list panel
    bool settingObjects = false;

protected:
    explicit TLabelledPanel(QWidget *parent);

    // Construction steps after the member has made its box: the box's common
    // settings, then the labels, then the fields read from the box.
    void adoptBox(QWidget *box, bool withLastTitle, bool stretchDown);

    // The member's layout routine.
    virtual void layOut() = 0;
    // The shared layout; every member's routine runs it.
    void arrangeObjects();
    // Loaded's middle step: the items read from the form go into the box.
    virtual void loadItems() {}

    int boxHeightSetting() const { return m_boxHeight; }
    void storeBoxHeight(int height) { m_boxHeight = height; }
    void applyBoxSize();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void fontChanged() override;

private:
    // Before the first layout: the size the children will need once laid out.
    void fitUnarrangedSize();
    // The size the box takes from the settings.
    QSize boxSize() const;
    // The layout of titles and a box of these sizes under the settings.
    LabelledLayout layoutFor(const QSize &topTitle, const QSize &box, const QSize &lastTitle) const;

    QWidget *m_box = nullptr;
    // The children were laid out at least once.
    bool m_arranged = false;
    // The list's box also follows the panel's bottom edge; the others keep
    // the height their font gives them.
    bool m_stretchDown = false;
    QSize m_knownSize;

    QString m_topTitle;
    QString m_lastTitle;
    GuiFont m_font;
    TMultipulEdit::TImeMode m_imeMode = TMultipulEdit::imDontCare;
    TObjectStyle m_objectStyle = TGUIComInf::osDefault;
    int m_boxWidth = 0;
    int m_boxHeight = 0;
    TPanelStyle m_panelStyle = TGUIComInf::psNormal;
    PanelBevels m_bevels;
    int m_capMargin;
    int m_unitMargin;
};

} // namespace Quillet
