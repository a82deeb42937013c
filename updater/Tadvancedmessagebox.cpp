/*
 * Builds a message-box dialog lazily: the constructor sets only flags, font and size, and
 * ensureControls makes the group box, icon, memo and button panels on the first showing or the
 * first use of a TFormPart. Every window activation runs FormActivate, which reads boxType to draw
 * the icon, give the buttons their kinds, apply the caller's captions and centre the button row.
 * Three button panels sit side by side in ButtonsPanel; an event filter on them repacks the row
 * when one is shown or hidden, and resizeEvent recentres it. Answer buttons end the dialog through
 * their modal results, Escape clicks the visible cancel button, and close requests from the window
 * system are ignored.
 */
#include "Tadvancedmessagebox.h"

#include <platform/Application.h>
#include <platform/MessageBox.h>

#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Nimbrel {

TAdvancedMessageBox *AdvancedMessageBox = nullptr;

namespace {

// Height of ButtonsPanel and of each of its three panels; autoSizeButtonsPanel keeps it when it
// resizes the row.
const int PanelHeight = 57;
const int IconSize = 32;
// The icon is painted this many pixels in from the top left of its canvas.
const int IconOffset = 8;

QWidget *plainPanel(QWidget *parent, const QString &name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    return panel;
}

// Each answer button sits at the given left and 8 down in its panel, 120 by 37; setKind gives it
// caption, glyph and result.
TBitBtn *answerButton(QWidget *panel, const QString &name, int left, TBitBtn::TBitBtnKind kind)
{
    auto *button = new TBitBtn(panel);
    button->setObjectName(name);
    button->setGeometry(left, 8, 120, 37);
    button->setKind(kind);
    return button;
}

} // namespace

// Only the MB_TYPEMASK bits count. MB_YESNO gives Yes and No and hides the third panel; an
// unlisted type gives three bkCustom, so OkBtn keeps its kind and the other two panels hide.
TBoxButtons BoxButtonsFor(unsigned style)
{
    using B = TBitBtn;
    switch (style & platform::mb::MB_TYPEMASK) {
    case platform::mb::MB_OK:
        return {B::bkOK, B::bkCustom, B::bkCustom};
    case platform::mb::MB_OKCANCEL:
        return {B::bkOK, B::bkCancel, B::bkCustom};
    case platform::mb::MB_ABORTRETRYIGNORE:
        return {B::bkAbort, B::bkRetry, B::bkIgnore};
    case platform::mb::MB_YESNOCANCEL:
        return {B::bkYes, B::bkNo, B::bkCancel};
    case platform::mb::MB_YESNO:
        return {B::bkYes, B::bkNo, B::bkCustom};
    case platform::mb::MB_RETRYCANCEL:
        return {B::bkRetry, B::bkCancel, B::bkCustom};
    default:
        return {B::bkCustom, B::bkCustom, B::bkCustom};
    }
}

// Only the icon bits count: MB_YESNO | MB_ICONQUESTION gives the question icon.
QStyle::StandardPixmap BoxIconFor(unsigned style)
{
    switch (style & platform::mb::MB_ICONMASK) {
    case platform::mb::MB_ICONHAND:
        return QStyle::SP_MessageBoxCritical;
    case platform::mb::MB_ICONQUESTION:
        return QStyle::SP_MessageBoxQuestion;
    case platform::mb::MB_ICONEXCLAMATION:
        return QStyle::SP_MessageBoxWarning;
    case platform::mb::MB_ICONASTERISK:
        return QStyle::SP_MessageBoxInformation;
    default:
        // Qt's own window icon stands for the default application icon.
        return QStyle::SP_TitleBarMenuButton;
    }
}

TAdvancedMessageBox::TAdvancedMessageBox(QWidget *owner)
    // No system menu and no close box: the answer buttons close it.
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , taskBar(this)
{
    setObjectName(QStringLiteral("AdvancedMessageBox"));
    setWindowTitle(QStringLiteral("AdvancedMessageBox"));
    QFont font(QStringLiteral("メイリオ"));
    font.setPixelSize(11);
    setFont(font);
    resize(684, 300);
    // Set here so that each activation reruns the setup through event(); a caller who replaces
    // OnActivate replaces that setup too.
    OnActivate = [this](QObject *sender) { FormActivate(sender); };
}

void TAdvancedMessageBox::ensureControls()
{
    // The flag is set before any control exists, so a TFormPart read during building returns its
    // current pointer instead of re-entering; the code below therefore reaches parts through
    // m_part or local pointers.
    if (m_controlsMade)
        return;
    m_controlsMade = true;

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    // Any size goes, as for the form this comes from; the buttons are centred by FormResize.
    formLayout->setSizeConstraint(QLayout::SetNoConstraint);

    auto *groupBox = new QGroupBox(QStringLiteral("メッセージ"), this);
    GroupBox1.m_part = groupBox;
    groupBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QHBoxLayout(groupBox);
    groupLayout->setSpacing(0);

    QWidget *iconPanel = plainPanel(groupBox, QStringLiteral("IconPanel"));
    IconPanel.m_part = iconPanel;
    iconPanel->setFixedWidth(51);
    iconPanel->setAutoFillBackground(true);
    QPalette iconPalette = iconPanel->palette();
    // The icon panel takes the Base colour, the background of the memo beside it.
    iconPalette.setColor(QPalette::Window, iconPalette.color(QPalette::Base));
    iconPanel->setPalette(iconPalette);
    auto *iconImage = new QLabel(iconPanel);
    IconImage.m_part = iconImage;
    iconImage->setObjectName(QStringLiteral("IconImage"));
    iconImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *iconLayout = new QVBoxLayout(iconPanel);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(iconImage);

    auto *memo = new QPlainTextEdit(groupBox);
    MessageMemo.m_part = memo;
    memo->setObjectName(QStringLiteral("MessageMemo"));
    memo->setFrameShape(QFrame::NoFrame);
    memo->setReadOnly(true);
    // No wrapping and both scroll bars always on: long lines scroll sideways instead of breaking.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(iconPanel);
    groupLayout->addWidget(memo, 1);

    QWidget *panel1 = plainPanel(this, QStringLiteral("Panel1"));
    Panel1.m_part = panel1;
    panel1->setFixedHeight(60);
    formLayout->addWidget(groupBox, 1);
    formLayout->addWidget(panel1);

    auto *copyBtn = new TBitBtn(panel1);
    CopyBtn.m_part = copyBtn;
    copyBtn->setObjectName(QStringLiteral("CopyBtn"));
    copyBtn->setGeometry(12, 12, 41, 33);
    copyBtn->setText(QStringLiteral("Copy"));
    copyBtn->setToolTip(QStringLiteral("クリップボードにコピー"));
    // CopyBtn is given no kind, so its modal result stays 0 and copying leaves the dialog open.
    connect(copyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(CopyBtn); });

    QWidget *buttonsPanel = plainPanel(panel1, QStringLiteral("ButtonsPanel"));
    ButtonsPanel.m_part = buttonsPanel;
    // 453 is the three panel widths 150 + 150 + 153; autoSizeButtonsPanel then sets the width to
    // what is visible.
    buttonsPanel->setGeometry(140, 4, 453, PanelHeight);
    OkPanel.m_part = plainPanel(buttonsPanel, QStringLiteral("OkPanel"));
    OkPanel.m_part->resize(150, PanelHeight);
    CancelPanel.m_part = plainPanel(buttonsPanel, QStringLiteral("CancelPanel"));
    CancelPanel.m_part->resize(150, PanelHeight);
    ThirdPanel.m_part = plainPanel(buttonsPanel, QStringLiteral("ThirdPanel"));
    ThirdPanel.m_part->resize(153, PanelHeight);
    OkBtn.m_part = answerButton(OkPanel.m_part, QStringLiteral("OkBtn"), 8, TBitBtn::bkOK);
    CancelBtn.m_part = answerButton(CancelPanel.m_part, QStringLiteral("CancelBtn"), 10, TBitBtn::bkCancel);
    // ThirdBtn starts as a Cancel button as well; SetupButtons later gives it its kind or hides
    // its panel.
    ThirdBtn.m_part = answerButton(ThirdPanel.m_part, QStringLiteral("ThirdBtn"), 14, TBitBtn::bkCancel);
    // The panel sizes itself to the panels it shows, left to right.
    for (QWidget *panel : {OkPanel.m_part, CancelPanel.m_part, ThirdPanel.m_part})
        panel->installEventFilter(this);
    autoSizeButtonsPanel();
    memo->clear();
}

TAdvancedMessageBox::~TAdvancedMessageBox()
{
    if (OnDestroy)
        OnDestroy(this);
}

void TAdvancedMessageBox::FormActivate(QObject *)
{
    // Captions follow setKind, which overwrites the text; FormResize follows SetupButtons, since
    // hiding panels narrows ButtonsPanel.
    DrawBoxIcon(boxType);
    SetupButtons(boxType);
    ApplyButtonCaptions();
    FormResize(this);
    MessageMemo->setFocus();
}

void TAdvancedMessageBox::DrawBoxIcon(unsigned style)
{
    // The canvas is at least 40 by 40 (offset 8 plus icon 32), larger if the label is.
    const QSize size = IconImage->size().expandedTo(QSize(IconOffset + IconSize, IconOffset + IconSize));
    QPixmap canvas(size);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // this->style() is needed because the parameter named style hides the member function.
    const QIcon icon = this->style()->standardIcon(BoxIconFor(style), nullptr, this);
    icon.paint(&painter, QRect(IconOffset, IconOffset, IconSize, IconSize));
    painter.end();
    IconImage->setPixmap(canvas);
}

void TAdvancedMessageBox::SetupButtons(unsigned style)
{
    const TBoxButtons kinds = BoxButtonsFor(style);
    if (kinds.ok != TBitBtn::bkCustom)
        OkBtn->setKind(kinds.ok);
    // A panel hidden once stays hidden: nothing here shows one again.
    if (kinds.cancel != TBitBtn::bkCustom)
        CancelBtn->setKind(kinds.cancel);
    else
        CancelPanel->hide();
    if (kinds.third != TBitBtn::bkCustom)
        ThirdBtn->setKind(kinds.third);
    else
        ThirdPanel->hide();
}

void TAdvancedMessageBox::ApplyButtonCaptions()
{
    // An empty caption keeps the text setKind gave.
    if (!okCaption.isEmpty())
        OkBtn->setText(okCaption);
    if (!cancelCaption.isEmpty())
        CancelBtn->setText(cancelCaption);
    if (!thirdCaption.isEmpty())
        ThirdBtn->setText(thirdCaption);
}

void TAdvancedMessageBox::FormResize(QObject *)
{
    // A form never shown has no buttons to centre yet.
    if (!m_controlsMade)
        return;
    // With the form 684 wide and a 453-wide row, left is (684 - 453) / 2 = 115; a form narrower
    // than the row gives a negative left.
    ButtonsPanel->move(CentredLeft(width(), ButtonsPanel->width()), ButtonsPanel->y());
}

void TAdvancedMessageBox::CopyBtnClick(QObject *)
{
    QGuiApplication::clipboard()->setText(MessageMemo->toPlainText());
    // Topmost like this form: a plain box would open under it and block it unseen.
    platform::Application::instance()->messageBox(QStringLiteral("クリップボードにメッセージをコピーしました。"),
                                                  QStringLiteral("メッセージをコピー"),
                                                  platform::mb::MB_OK | platform::mb::MB_TOPMOST);
}

void TAdvancedMessageBox::setVisible(bool visible)
{
    // The controls exist before Qt shows the dialog, so the first showing already has them.
    if (visible)
        ensureControls();
    QDialog::setVisible(visible);
}

bool TAdvancedMessageBox::event(QEvent *e)
{
    // This fires on every activation, not only the first showing, so the setup is redone each time
    // the form comes to the front.
    if (e->type() == QEvent::WindowActivate && OnActivate)
        OnActivate(this);
    else if (e->type() == QEvent::WindowDeactivate && OnDeactivate)
        OnDeactivate(this);
    return QDialog::event(e);
}

bool TAdvancedMessageBox::eventFilter(QObject *watched, QEvent *e)
{
    // Show and hide of a panel within its parent move the later panels along and resize the row.
    if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
        autoSizeButtonsPanel();
    return QDialog::eventFilter(watched, e);
}

void TAdvancedMessageBox::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    FormResize(this);
}

void TAdvancedMessageBox::keyPressEvent(QKeyEvent *e)
{
    // Escape presses the visible Cancel button, if there is one; with none it does nothing.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // The first visible button with the flag wins, in the order OK, Cancel, Third: for
        // MB_YESNOCANCEL that is No, since bkNo also sets Cancel.
        for (TBitBtn *button : {OkBtn, CancelBtn, ThirdBtn}) {
            if (button->cancel() && button->isVisibleTo(this)) {
                button->click();
                break;
            }
        }
        // Escape is always taken here, so QDialog's own reject never runs.
        return;
    }
    QDialog::keyPressEvent(e);
}

void TAdvancedMessageBox::closeEvent(QCloseEvent *e)
{
    // The form has no close box; a close request from outside is not an answer.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TAdvancedMessageBox::autoSizeButtonsPanel()
{
    int left = 0;
    for (QWidget *panel : {OkPanel.m_part, CancelPanel.m_part, ThirdPanel.m_part}) {
        // isHidden, not isVisible, so panels count by their own state even while the form itself
        // is not shown.
        if (!panel || panel->isHidden())
            continue;
        panel->move(left, 0);
        left += panel->width();
    }
    // For Yes and No alone the row becomes 150 + 150 = 300 wide.
    ButtonsPanel.m_part->resize(left, PanelHeight);
}

} // namespace Nimbrel
