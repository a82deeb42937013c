#pragma once

#include "Quilletexport.h"
#include "Guifont.h"
#include "Panelbevel.h"
#include "Selfsizing.h"
#include "Tabblock.h"
#include "Tguicominf.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CStructFormatManager;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quillet {

class CRadioBoxUnit;
class TRadioBox;

// What the selector's layout pass reads of one level: the measured sizes of
// its caption label and radio box, and where the caption goes.
struct SelectLevelMetrics {
    QSize label;
    QSize box;
    TObjectStyle objectStyle = TGUIComInf::osTop;
};

// Where the layout pass puts one level. boxWidth differs from the measured
// width only where a caption above its box is wider than the box.
struct SelectLevelPlacement {
    QPoint label;
    QPoint box;
    int boxWidth = 0;
};

struct SelectLayout {
    QList<SelectLevelPlacement> levels;
    QSize panel;
};

// The selector's edge margin.
inline constexpr int SELECT_MARGIN = 3;

// The layout pass as arithmetic on measured sizes: levels one below the other
// (dtVertical) or side by side, each with its caption beside (osDefault) or
// above (osTop) its box, capMargin between caption and box and blockSpace
// between levels; the panel is sized around them.
QUILLET_EXPORT SelectLayout layoutRadioSelect(const QList<SelectLevelMetrics> &levels, TDirectionType direction, int capMargin,
                               int blockSpace);

// A cascading selector: one level per level of its structure text, each a
// caption and a radio box. Level 0 lists the top nodes of the text's tree;
// each lower level lists the children of the choice selected one level up,
// and a pick refills the levels below it.
//
// Until the program or its form gives it font settings, the selector and its
// levels show the font they inherit (the form's, the application's), before
// a pick and after it, as the other controls do.
//
// The selector tells its owner of a pick, once the levels below are refilled
// and laid out, through clicked(), and of a changed direct-input value through
// doubleClicked(): the panel events an owner listens to. Neither is raised
// while the selector sets its levels' selections itself.
class QUILLET_EXPORT TRadioSelect : public SelfSizing<QFrame>
{
    Q_OBJECT
    // A form file holds every published value other than 0 (false, the first
    // enumerator, the empty list): the initial font, box size and spacings too.
    Q_CLASSINFO("FormFileDefault", "0")
    Q_PROPERTY(int GUIFontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QColor GUIFontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString GUIFontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool GUIFontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool GUIFontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool GUIFontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(bool GUIFontStrikeOut READ fontStrikeOut WRITE setFontStrikeOut)
    Q_PROPERTY(int GUIBoxHeight READ boxHeight WRITE setBoxHeight)
    Q_PROPERTY(int GUIBoxWidth READ boxWidth WRITE setBoxWidth)
    Q_PROPERTY(TGUIComInf::TDirectionType GUIDirectionType READ directionType WRITE setDirectionType)
    Q_PROPERTY(QStringList GUIItems READ items WRITE setItems)
    Q_PROPERTY(TGUIComInf::TPanelStyle GUIPanelStyle READ panelStyle WRITE setPanelStyle)
    Q_PROPERTY(int GUIVSpace READ vSpace WRITE setVSpace)
    Q_PROPERTY(int GUIHSpace READ hSpace WRITE setHSpace)
    Q_PROPERTY(int GUIInterval READ interval WRITE setInterval)
    Q_PROPERTY(int GUICapMargin READ capMargin WRITE setCapMargin)
    Q_PROPERTY(int GUIBlockSpace READ blockSpace WRITE setBlockSpace)
    Q_PROPERTY(QColor GUISelectFontColor READ selectFontColor WRITE setSelectFontColor)

public:
    explicit TRadioSelect(QWidget *parent = nullptr);
    ~TRadioSelect() override;

    // The list of levels. getItem(i) moves the same cursor that begin/next walk.
    int getCount() const { return int(m_levels.size()); }
    int GetLevelCount() const { return getCount(); }
    CRadioBoxUnit *getItem(int index);
    void begin() { m_levelCursor = 0; }
    void next() { ++m_levelCursor; }
    bool isEnd() const { return m_levelCursor >= getCount(); }
    // The level at the cursor; only while !isEnd().
    CRadioBoxUnit *getItem() const { return m_levels.at(m_levelCursor); }
    void addItem(CRadioBoxUnit *unit);
    void clear();
    void Clear() { clear(); }

    // Building the levels from the structure text.
    CRadioBoxUnit *createRadioBox(int level);
    QStringList items() const { return m_items; }
    void setItems(const QStringList &value);
    // The structure text itself, filled in place the way a form file fills
    // it; Loaded() then builds from it.
    QStringList &itemList() { return m_items; }
    // The load step, once a form has set every property: builds the levels
    // from a text filled in place, or sizes the empty level 0 by GUIBoxHeight
    // and GUIBoxWidth, and lays out. It runs by itself when the selector is
    // first polished (before it first shows) or first picked in, whichever
    // comes first; until then the relayed settings do not reach levels built
    // from a structure text, as they would not reach levels a form builds
    // after its properties.
    void Loaded();
    bool loading() const { return m_loading; }
    bool setInitRadioBoxObjects();
    // The initial fill: position 0 requested at every level.
    void setLevelItems();
    // The cascade: refills every level below the box's level.
    void setLevelItems(TRadioBox *box);
    void setNoEventMode(bool on);
    void makeItemIndex();

    // The per-level lists, built from a parent node.
    QTreeWidgetItem *createLevelCaptionList(int index, QString &text) const;
    QTreeWidgetItem *createLevelCaptionList(QTreeWidgetItem *parent, int index, QString &text) const;
    QString createUnavailableList(QTreeWidgetItem *parent) const;
    QString createDirectInputItemList(QTreeWidgetItem *parent) const;
    QStringList createDefaultValList(QTreeWidgetItem *parent) const;
    QStringList createInputValUnitList(QTreeWidgetItem *parent) const;
    QStringList createAlignStyleList(QTreeWidgetItem *parent) const;
    QStringList createInputStyleList(QTreeWidgetItem *parent) const;

    // Handlers hooked to the levels' boxes and to the selector's own entry and exit.
    void ClickEvent(QObject *sender);
    void ChangedEvent(QObject *sender);
    void EnterEvent(QObject *sender);
    void ExitEvent(QObject *sender);

    // Run when the keyboard focus enters or leaves the selector (itself or a
    // control inside it). They start as EnterEvent and ExitEvent; assigning
    // another handler replaces them.
    using TNotifyEvent = std::function<void(QObject *sender)>;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Layout and appearance.
    void setRadioSelectObjects();
    void setFontAttribute();
    void setMaxCapWidthInfo(CRadioBoxUnit *unit, int level);
    // The selector's size is its own business: a resize notifies nobody.
    void Resize() {}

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
    int boxHeight() const { return m_boxHeight; }
    void setBoxHeight(int height) { m_boxHeight = height; }
    int boxWidth() const { return m_boxWidth; }
    void setBoxWidth(int width) { m_boxWidth = width; }
    TDirectionType directionType() const { return m_directionType; }
    void setDirectionType(TDirectionType direction);
    TPanelStyle panelStyle() const { return m_panelStyle; }
    void setPanelStyle(TPanelStyle style);
    int vSpace() const { return m_vSpace; }
    void setVSpace(int space);
    int hSpace() const { return m_hSpace; }
    void setHSpace(int space);
    int interval() const { return m_interval; }
    void setInterval(int interval);
    int capMargin() const { return m_capMargin; }
    void setCapMargin(int margin);
    int blockSpace() const { return m_blockSpace; }
    void setBlockSpace(int space);
    QColor selectFontColor() const { return m_selectFontColor; }
    void setSelectFontColor(const QColor &color);

    TBevelCut bevelInner() const { return m_bevels.inner; }
    TBevelCut bevelOuter() const { return m_bevels.outer; }
    // The panel caption; the layout pass empties it.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // Reachable with Tab. The selector stands in its window's tab order as
    // one block, itself and its levels' choices; the focus it takes itself
    // is held by its focus proxy, an invisible child.
    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool on);

    // While the selector is being designed its fills select nothing. Called
    // by the Designer plugin on the controls it creates.
    bool designing() const { return m_designing; }
    Q_INVOKABLE void setDesigning(bool on);

    // Results and access.
    void setItemIndex(const QString &text);
    void setValA(const QString &value) { setVal(0, value); }
    void setValB(const QString &value) { setVal(1, value); }
    void setValC(const QString &value) { setVal(2, value); }
    void setValD(const QString &value) { setVal(3, value); }
    void setValE(const QString &value) { setVal(4, value); }
    void setValF(const QString &value) { setVal(5, value); }
    void setValG(const QString &value) { setVal(6, value); }
    void setValH(const QString &value) { setVal(7, value); }
    void setValI(const QString &value) { setVal(8, value); }
    void setValJ(const QString &value) { setVal(9, value); }
    void setValK(const QString &value) { setVal(10, value); }
    void setValL(const QString &value) { setVal(11, value); }
    void setValM(const QString &value) { setVal(12, value); }
    void setValN(const QString &value) { setVal(13, value); }
    void setValO(const QString &value) { setVal(14, value); }
    void setValP(const QString &value) { setVal(15, value); }
    void setValQ(const QString &value) { setVal(16, value); }
    void setValR(const QString &value) { setVal(17, value); }
    void setValS(const QString &value) { setVal(18, value); }
    void setValT(const QString &value) { setVal(19, value); }
    void setValU(const QString &value) { setVal(20, value); }
    void setValV(const QString &value) { setVal(21, value); }
    void setValW(const QString &value) { setVal(22, value); }
    void setValX(const QString &value) { setVal(23, value); }
    void setValY(const QString &value) { setVal(24, value); }
    void setValZ(const QString &value) { setVal(25, value); }
    void setLevelSet(int level);
    QString GetGUIValues() const;
    void setInputVal(const QString &value);
    void setInputIndex(int index);
    void setInputMode(int mode) { inputMode = mode; }
    QString GetGUICaption(unsigned level) const;
    QString GetGUISelectedItem(unsigned level) const;
    bool setItemsIfNotEquals(const QStringList &strings);

    // Every selection path the structure text allows, as "0,2,1".
    void BeginCombiList();
    void NextCombiList();
    bool IsEndCombiList() const;
    QString GetCombiList() const;
    QString GetCombiList(int index) const;
    int GetCombiCount() const;

    // Read directly by the application; changed through the writers above.
    QString itemIndexText;
    QString inputVal;
    int inputMode = 0;
    int inputIndex = -1;
    int levelSet = -1;

    // The hidden structure tree and its reader.
    QTreeWidget *treeView() const { return m_treeView; }
    CStructFormatManager *formatManager() const { return m_formatManager.get(); }

Q_SIGNALS:
    // ClickEvent ran: a level's choice was picked, or its box was clicked.
    void clicked();
    // A direct-input value changed (ChangedEvent ran).
    void doubleClicked();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void fontChanged() override;

private:
    void setVal(int letter, const QString &value);
    CRadioBoxUnit *levelAt(int level) const { return level >= 0 && level < getCount() ? m_levels.at(level) : nullptr; }
    // Hands a level the per-choice lists of a parent's children (empty lists
    // without a parent).
    void handLists(TRadioBox *box, QTreeWidgetItem *parent);
    // Gives a level the children of `parent` (the top nodes when topLevel),
    // selects `position` (keeping it where it exists) and returns the node of
    // the selected choice, or null. A level with no children to list is emptied.
    QTreeWidgetItem *fillLevel(TRadioBox *box, QTreeWidgetItem *parent, bool topLevel, int position,
                               bool showFrame);
    void emptyLevel(TRadioBox *box);
    // After a cascade: inputMode, inputIndex and inputVal describe the last
    // level's new choice.
    void followLastLevel();
    // Marks the levels below `level` for repainting as one area.
    void invalidateLevelsBelow(int level);
    void relayFont(const std::function<void(TRadioBox *, QLabel *)> &relay);
    // A pick's re-application of the first ten writers' values.
    void reapplySettings();
    // The seven font settings, given to one level where it lacks them.
    void reapplyFont(TRadioBox *box, QLabel *label);
    // The levels the relaying writers reach now.
    QList<CRadioBoxUnit *> relayLevels() const;
    void focusChanged(QWidget *old, QWidget *now);
    // Puts the levels' choices into the window's tab order right behind the
    // selector, level by level in the order they are shown.
    void keepTabOrder();

    // First of the selector's children; its head holds the focus for the
    // selector itself.
    TabBlock m_tabBlock;
    QList<CRadioBoxUnit *> m_levels;
    int m_levelCursor = 0;
    GuiFont m_font;
    // The program or the form set a font setting. Until then the selector and
    // its levels show the font they inherit, and a pick leaves it so.
    bool m_fontGiven = false;
    int m_boxHeight = 0;
    int m_boxWidth = 0;
    TDirectionType m_directionType = TGUIComInf::dtVertical;
    QStringList m_items;
    TPanelStyle m_panelStyle = TGUIComInf::psNormal;
    int m_vSpace;
    int m_hSpace;
    int m_interval;
    int m_capMargin;
    QStringList m_vals;
    int m_blockSpace;
    QColor m_selectFontColor;
    QStringList m_captionList;
    QTreeWidget *m_treeView = nullptr;
    std::unique_ptr<CStructFormatManager> m_formatManager;

    PanelBevels m_bevels;
    QString m_caption;
    bool m_tabStop = false;
    bool m_designing = false;
    // Before the load step; the levels were built from a structure text; the
    // text they were built from, and how many builds there were.
    bool m_loading = true;
    bool m_levelsFromText = false;
    QStringList m_builtItems;
    int m_builds = 0;
    QWidget *m_repaintArea = nullptr;
    // The level of the box the last pick was made in; -1 before any.
    int m_lastPicked = -1;
};

} // namespace Quillet

namespace Radioselect {
// Puts TRadioSelect on the palette page "Quillet".
QUILLET_EXPORT void Register();
} // namespace Radioselect
