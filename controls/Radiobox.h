#pragma once

#include "Quilletexport.h"
#include "Selfsizing.h"
#include "Tabblock.h"
#include "Tguicominf.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QRadioButton;

namespace Quillet {

class TMultipulEdit;

// The controls of one choice. The box owns them, through the block of
// choices that holds them (see TRadioBox); the record is a plain value copied
// in and out. Every control carries the choice index as its tag.
struct ST_RadioBtnInf {
    QRadioButton *radioBtn = nullptr;
    QLabel *captionLabel = nullptr;
    TMultipulEdit *inputValEdit = nullptr; // direct-input choices only
    QLabel *unitLabel = nullptr;           // direct-input choices only
};

// A panel of choices, each a radio button and a caption, in a column or a
// row. Unavailable choices are disabled; a direct-input choice carries a value
// edit and a unit label, the edit enabled only while the choice is selected.
// The owner hears of a new selection through clicked() and of a changed value
// through doubleClicked(), the panel events the owner already listens to.
// The choices' controls are not children of the box itself but of its blocks,
// plain children that each hold a run of choices and draw nothing; positions
// in the box are found by mapping through them (QWidget::mapTo).
class QUILLET_EXPORT TRadioBox : public SelfSizing<QFrame>
{
    Q_OBJECT
    // A form file holds every published value other than 0, dtVertical or
    // the empty list: the initial font and spacings too.
    Q_CLASSINFO("FormFileDefault", "0")
    Q_PROPERTY(int GUIFontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QColor GUIFontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString GUIFontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool GUIFontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool GUIFontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool GUIFontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(bool GUIFontStrikeOut READ fontStrikeOut WRITE setFontStrikeOut)
    Q_PROPERTY(int GUIVSpace READ vSpace WRITE setVSpace)
    Q_PROPERTY(int GUIHSpace READ hSpace WRITE setHSpace)
    Q_PROPERTY(int GUIInterval READ interval WRITE setInterval)
    Q_PROPERTY(TGUIComInf::TDirectionType GUIDirectionType READ directionType WRITE setDirectionType)
    Q_PROPERTY(QStringList GUIItems READ items WRITE setItems)

public:
    explicit TRadioBox(QWidget *parent = nullptr);
    ~TRadioBox() override;

    // Building and access.
    void setItems(const QStringList &items);
    // The same choices as setItems builds, but the buttons and captions of
    // positions that stay are kept and set again rather than made anew: for
    // an owner that refills the box on every pick.
    void resetItems(const QStringList &items);
    QStringList items() const { return m_items; }
    // The caption list itself; the selector empties it before it rebuilds.
    QStringList &itemList() { return m_items; }
    void clear();
    void addItem(const ST_RadioBtnInf &item);
    void setItem(int index, const ST_RadioBtnInf &item);
    int getCount() const { return int(radioBtnInfs.size()); }
    ST_RadioBtnInf getItem(int index, bool &found) const;
    void begin() { m_cursor = 0; }
    void next() { ++m_cursor; }
    bool isEnd() const { return m_cursor >= getCount(); }
    // The record at the iteration position, unchecked: only while !isEnd().
    ST_RadioBtnInf getItem() const { return radioBtnInfs.at(m_cursor); }

    // Settings that lay the choices out again.
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);
    QString fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    bool fontBold() const { return m_fontBold; }
    void setFontBold(bool on);
    bool fontItalic() const { return m_fontItalic; }
    void setFontItalic(bool on);
    bool fontUnderline() const { return m_fontUnderline; }
    void setFontUnderline(bool on);
    bool fontStrikeOut() const { return m_fontStrikeOut; }
    void setFontStrikeOut(bool on);
    TObjectStyle objectStyle() const { return m_objectStyle; }
    void setObjectStyle(TObjectStyle style);
    int vSpace() const { return m_vSpace; }
    void setVSpace(int space);
    int hSpace() const { return m_hSpace; }
    void setHSpace(int space);
    int interval() const { return m_interval; }
    void setInterval(int interval);
    TDirectionType directionType() const { return m_directionType; }
    void setDirectionType(TDirectionType direction);
    void setLevel(int level);

    // Settings that only store; they act at the next build, layout or selection.
    QString unavailableList() const { return m_unavailable; }
    void setUnavailable(const QString &list) { m_unavailable = list; }
    QString directInputList() const { return m_directInput; }
    void setDirectInput(const QString &list) { m_directInput = list; }
    QString refCaption() const { return m_refCaption; }
    void setRefCaption(const QString &text) { m_refCaption = text; }
    QString refUnit() const { return m_refUnit; }
    void setRefUnit(const QString &text) { m_refUnit = text; }
    bool maxCapWidthMode() const { return m_maxCapWidthMode; }
    void setMaxCapWidthMode(bool on) { m_maxCapWidthMode = on; }
    bool noEventMode() const { return m_noEventMode; }
    void setNoEventMode(bool on) { m_noEventMode = on; }
    void setLevelTermination(bool on) { levelTermination = on; }
    QColor selectFontColor() const { return m_selectFontColor; }
    void setSelectFontColor(const QColor &color) { m_selectFontColor = color; }
    void setInputIndex(int index) { inputIndex = index; }
    void setDefaultVal(const QStringList &values) { m_defaultVals = values; }
    void setInputValUnit(const QStringList &units) { m_inputValUnits = units; }
    void setAlignStyle(const QStringList &styles) { m_alignStyles = styles; }
    void setInputStyle(const QStringList &styles) { m_inputStyles = styles; }

    // Selection, frame and value.
    void setItemIndex(int index);
    void setClickEventProc(int index);
    void drawCaptionBoundsRect(int index, bool show);
    void ViewFocusRect(bool show);
    void SetFocusEdit();
    void setInputVal(const QString &value);

    // Internal steps.
    void setRadioBoxObjects();
    void setFontAttribute();
    static bool isInList(int index, const QString &list);

    // The panel caption; any resize clears it, so the box never shows one.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // Handlers hooked to the children.
    void RadioClickEvent(QObject *sender);
    void LabelClickEvent(QObject *sender);
    void InputValChangeEvent(QObject *sender);
    void ResizeEvent();

    // Read directly by the selector.
    QList<ST_RadioBtnInf> radioBtnInfs;
    int itemIndex = -1;
    int level = -1;
    int inputIndex = -1;
    QString inputVal;
    bool levelTermination = false;

    // The frame around the selected caption.
    QWidget *focusFrameWidget() const { return m_focusFrame; }

    // An arrow key (the keypad's as well) for the selected choice, taken as
    // its radio button takes it: the next available choice that way is
    // picked. False, with nothing done, for any other key or without a
    // selection.
    bool stepSelection(const QKeyEvent *event);

    // Checks or unchecks a choice's radio button the way a click would: a newly
    // checked button unchecks its siblings, joins the tab order and runs
    // RadioClickEvent. Used by the buttons themselves and by the selection.
    void setRadioChecked(QRadioButton *button, bool checked);

    // The tag (choice index) a control of a choice carries; -1 without one.
    static int tagOf(const QObject *control);

    // The choices' controls that can take the focus, in tab order: each
    // choice's radio button, then its value edit.
    QList<QWidget *> tabControls() const;

Q_SIGNALS:
    // A new selection (a radio button's click while events are on), or a
    // click on the panel itself.
    void clicked();
    // A value edit's text changed (even in no-event mode), or a double click
    // on the panel itself.
    void doubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void fontChanged() override;

private:
    void buildItems(const QStringList &items, bool reuse);
    // Empties the list, keeping the box's own button and caption of the
    // first `count` positions (returned in order) and dropping the rest.
    QList<ST_RadioBtnInf> takeReusableItems(qsizetype count);
    void dropControls(const QList<QWidget *> &controls);
    // The block of the box that holds the controls of the choice at `index`,
    // made when first needed; every block holds CHOICES_PER_BLOCK positions.
    QWidget *blockFor(int index);
    // Drops the blocks after the first `keep`, with what they still hold.
    void dropBlocks(qsizetype keep);
    // Puts the choices' controls in the window's tab order right behind the
    // box, which stands there as one stop: its checked choice.
    void keepTabOrder();
    // Puts a shown focus frame round the selected caption as laid out now.
    void followSelectedCaption();
    // Gives the keyboard to the checked choice, unless one of its controls
    // holds it already.
    void focusCheckedChoice();
    QColor panelFontColor() const;
    void setCaptionColor(QLabel *label, const QColor &color);

    // First of the box's children. The panel never takes the focus itself:
    // Tab into it goes to the checked choice, and with none it is passed over.
    TabBlock m_tabBlock;
    int m_cursor = 0;
    QWidget *m_focusFrame = nullptr;
    QList<QWidget *> m_blocks;
    int m_fontSize;
    QColor m_fontColor;
    QString m_fontName;
    bool m_fontBold = false;
    bool m_fontItalic = false;
    bool m_fontUnderline = false;
    bool m_fontStrikeOut = false;
    TObjectStyle m_objectStyle = TGUIComInf::osDefault;
    int m_vSpace;
    int m_hSpace;
    int m_interval;
    TDirectionType m_directionType = TGUIComInf::dtVertical;
    QStringList m_items;
    QString m_unavailable;
    QString m_refCaption;
    QString m_refUnit;
    bool m_maxCapWidthMode = false;
    bool m_noEventMode = false;
    QString m_directInput;
    QStringList m_defaultVals;
    QStringList m_inputValUnits;
    QStringList m_alignStyles;
    QStringList m_inputStyles;
    QColor m_selectFontColor;
    QString m_caption;
    bool m_pressed = false;
};

} // namespace Quillet

namespace Radiobox {
// Puts TRadioBox on the palette page "Quillet".
QUILLET_EXPORT void Register();
} // namespace Radiobox
