#include "Linkbutton_frm.h"

#include "Linkbrowser_frm.h"

#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/MessageBox.h>

#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <dlfcn.h>
#include <unistd.h>

namespace Nimbrel {

namespace {

QFont tahoma(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

const QString TLinkButton_Form::Question = QStringLiteral("Morvane本体を終了し更新を実行しますか？");

TLinkButton_Form::TLinkButton_Form(QWidget *owner)
    : Form(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LinkButton_Form"));
    setWindowTitle(QStringLiteral("タイトル"));
    setFont(tahoma(11));
    // A single border: the notice keeps its size.
    setFixedSize(399, 266);

    Memo_Panel = newPanel(QStringLiteral("Memo_Panel"), this);
    Memo_Panel->setFixedHeight(81);
    // The message cannot take the focus before the mouse is over the dialog.
    Memo_Panel->setEnabled(false);
    LinkBtn_Panel = newPanel(QStringLiteral("LinkBtn_Panel"), this);
    Panel3 = newPanel(QStringLiteral("Panel3"), this);
    Panel3->setFixedHeight(90);

    panels = new QVBoxLayout(this);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(Memo_Panel);
    panels->addWidget(LinkBtn_Panel, 1);
    panels->addWidget(Panel3);

    Text_Memo = new QPlainTextEdit(QStringLiteral("メッセージ"), Memo_Panel);
    Text_Memo->setObjectName(QStringLiteral("Text_Memo"));
    Text_Memo->setReadOnly(true);
    Text_Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text_Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text_Memo->setCursorWidth(0); // no text caret in a message
    Text_Memo->viewport()->installEventFilter(this);
    auto *memoLayout = new QVBoxLayout(Memo_Panel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(Text_Memo);

    Link_Btn = new QPushButton(QStringLiteral("ボタン名"), LinkBtn_Panel);
    Link_Btn->setObjectName(QStringLiteral("Link_Btn"));
    Link_Btn->setGeometry(80, 20, 233, 51);
    connect(Link_Btn, &QPushButton::clicked, this, &TLinkButton_Form::Link_BtnClick);

    Label1 = new QLabel(Question, Panel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(tahoma(13, true));
    Label1->move(48, 16);
    Label1->adjustSize();

    // The form never changes size, so the buttons' right and bottom anchors
    // keep them where they are placed.
    Update_Btn = new QPushButton(QStringLiteral("更新する"), Panel3);
    Update_Btn->setObjectName(QStringLiteral("Update_Btn"));
    Update_Btn->setFont(tahoma(13, true));
    Update_Btn->setGeometry(16, 46, 165, 35);
    connect(Update_Btn, &QPushButton::clicked, this, [this] { done(ResultUpdate); });

    Close_Btn = new QPushButton(QStringLiteral("今は更新しない"), Panel3);
    Close_Btn->setObjectName(QStringLiteral("Close_Btn"));
    Close_Btn->setGeometry(216, 46, 165, 35);
    connect(Close_Btn, &QPushButton::clicked, this, [this] { done(ResultLater); });

    setTabOrder(Link_Btn, Update_Btn);
    setTabOrder(Update_Btn, Close_Btn);
}

TLinkButton_Form::~TLinkButton_Form() = default;

void TLinkButton_Form::SetTitle(const QString &text)
{
    setWindowTitle(text);
}

QString TLinkButton_Form::ExpandLineBreaks(const QString &text)
{
    static const QString escape = QStringLiteral("\\r\\n");
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(escape); at >= 0; at = text.indexOf(escape, from)) {
        result += QStringView(text).mid(from, at - from);
        result += QStringLiteral("\r\n");
        from = at + escape.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

void TLinkButton_Form::SetMessage(const QString &text)
{
    Text_Memo->setPlainText(ExpandLineBreaks(text));
}

void TLinkButton_Form::SetButtonText(const QString &text)
{
    Link_Btn->setText(text);
}

void TLinkButton_Form::FormShow()
{
    if (url.isEmpty()) {
        // The message takes the link button's space.
        LinkBtn_Panel->hide();
        Memo_Panel->setMinimumHeight(0);
        Memo_Panel->setMaximumHeight(QWIDGETSIZE_MAX);
        panels->setStretchFactor(Memo_Panel, 1);
    }
    centreOnWorkArea();
    raise();
}

void TLinkButton_Form::FormMouseEnter()
{
    Memo_Panel->setEnabled(true);
}

void TLinkButton_Form::Text_MemoMouseDown()
{
    Text_Memo->setCursorWidth(0);
}

namespace {
using ShowLinkBrowserEntry = decltype(&ShowLinkBrowser);

// The browser module's entry point, loaded on first use and kept. It lies
// beside the program (the program's run path names that folder); a build's
// programs also find it in the build. Null with `error` set when it cannot
// be loaded.
ShowLinkBrowserEntry linkBrowserEntry(QString *error)
{
    static ShowLinkBrowserEntry entry = nullptr;
    if (entry)
        return entry;
    // Called from the program's own code, so its run path applies.
    void *module = ::dlopen("libnimbrel_linkbrowser.so", RTLD_NOW | RTLD_LOCAL);
    if (module)
        entry = reinterpret_cast<ShowLinkBrowserEntry>(::dlsym(module, "ShowLinkBrowser"));
    if (!entry)
        *error = QString::fromLocal8Bit(::dlerror());
    return entry;
}

// Chromium, under the browser, ends the whole process when it starts as root
// with its sandbox on. Qt's variable or Chromium's own switch turns it off.
bool BrowserRefusesThisUser()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    const QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    return !flags.contains(QLatin1String("--no-sandbox"));
}
} // namespace

void TLinkButton_Form::Link_BtnClick()
{
    if (BrowserRefusesThisUser()) {
        // The page stays closed; the notice and its question remain.
        platform::Application::instance()->messageBox(
            QStringLiteral("管理者 (root) の権限で実行しているため、お知らせのページを開けません。\r\nページのアドレス: ") + url,
            QStringLiteral("お知らせのページ"), platform::mb::MB_OK | platform::mb::MB_ICONWARNING | platform::mb::MB_TOPMOST);
        return;
    }
    QString error;
    const ShowLinkBrowserEntry showLinkBrowser = linkBrowserEntry(&error);
    if (!showLinkBrowser) {
        platform::Application::instance()->showException(platform::Exception(error));
        return;
    }
    lower();
    showLinkBrowser(this, url);
    // Topmost again, without hiding the window (which would end this dialog).
    if (QWindow *window = windowHandle())
        window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    raise();
    activateWindow();
}

void TLinkButton_Form::reject()
{
    done(ResultCancel);
}

void TLinkButton_Form::enterEvent(QEnterEvent *event)
{
    Form::enterEvent(event);
    FormMouseEnter();
}

bool TLinkButton_Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text_Memo->viewport() && event->type() == QEvent::MouseButtonPress)
        Text_MemoMouseDown();
    return Form::eventFilter(watched, event);
}

} // namespace Nimbrel
