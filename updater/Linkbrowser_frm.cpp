#include "Linkbrowser_frm.h"

#include <platform/HttpClient.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QQuickWindow>
#include <QUrl>
#include <QVBoxLayout>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace QtWebEngineCore {
// Qt WebEngine's own preparation, exported by its core library: makes the
// shared OpenGL context its views render through. Idempotent.
Q_DECL_IMPORT void initialize();
} // namespace QtWebEngineCore

namespace Nimbrel {

namespace {

QPushButton *navigationButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedWidth(75);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

// Qt WebEngine prepares itself only when it is loaded before the application
// object exists. This module is loaded later, when a notice's link is opened
// (loading it earlier would slow every start, and so would making the shared
// context while the application starts), so its preparation runs here, before
// the first view; without it the first view brings the program down. Qt warns
// on the way that it was not prepared before the application object.
void prepareWebEngine()
{
    // Its views render through Qt Quick, on a graphics interface it supports.
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan && api != QSGRendererInterface::Metal
        && api != QSGRendererInterface::Direct3D11)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QtWebEngineCore::initialize();
}

} // namespace

TLinkBrowser_Form::TLinkBrowser_Form(QWidget *owner)
    : Form(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LinkBrowser_Form"));
    setWindowTitle(QStringLiteral("お知らせブラウザ"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(784, 562);
    setSizeGripEnabled(false);

    Panel1 = newPanel(QStringLiteral("Panel1"), this);
    Panel1->setFixedHeight(41);
    Panel1->hide(); // nothing shows the navigation buttons
    Panel2 = newPanel(QStringLiteral("Panel2"), this);
    Panel3 = newPanel(QStringLiteral("Panel3"), this);
    Panel3->setFixedHeight(50);

    auto *panels = new QVBoxLayout(this);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(Panel1);
    panels->addWidget(Panel2, 1);
    panels->addWidget(Panel3);

    Back_Btn = navigationButton(QStringLiteral("Back_Btn"), QStringLiteral("<<戻る"), Panel1);
    Forward_Btn = navigationButton(QStringLiteral("Forward_Btn"), QStringLiteral("進む>>"), Panel1);
    Update_Btn = navigationButton(QStringLiteral("Update_Btn"), QStringLiteral("<更新>"), Panel1);
    auto *navigation = new QHBoxLayout(Panel1);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(0);
    navigation->addWidget(Back_Btn);
    navigation->addWidget(Forward_Btn);
    navigation->addWidget(Update_Btn);
    navigation->addStretch(1);
    connect(Back_Btn, &QPushButton::clicked, this, &TLinkBrowser_Form::Back_BtnClick);
    connect(Forward_Btn, &QPushButton::clicked, this, &TLinkBrowser_Form::Forward_BtnClick);
    connect(Update_Btn, &QPushButton::clicked, this, &TLinkBrowser_Form::Update_BtnClick);

    prepareWebEngine();
    WebBrowser = new QWebEngineView(Panel2);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // A page from the update server is trusted as its downloads are: the
    // browser knows only the system's CAs, not the extra one a private server
    // needs. Any other certificate fault still refuses the page.
    connect(WebBrowser->page(), &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        error.defer();
        QList<QByteArray> chain;
        for (const QSslCertificate &certificate : error.certificateChain())
            chain << certificate.toDer();
        bool trusted = false;
        if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid) {
            try {
                trusted = platform::HttpClient().trustsServer(chain, error.url().host());
            } catch (const platform::EHttpError &) {
                // No HTTP library: nothing vouches for the server.
            }
        }
        if (trusted)
            error.acceptCertificate();
        else
            error.rejectCertificate();
    });
    auto *page = new QVBoxLayout(Panel2);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(WebBrowser);

    // The close button keeps its distance to the right and bottom edges
    // (anchored right and bottom) when the window is resized. Margins count
    // from the panel's outer edge; the layout already leaves out the bevel.
    Close_Btn = new QPushButton(QStringLiteral("閉じる"), Panel3);
    Close_Btn->setObjectName(QStringLiteral("Close_Btn"));
    Close_Btn->setFixedSize(75, 37);
    Close_Btn->setAutoDefault(false);
    auto *bottom = new QHBoxLayout(Panel3);
    const int bevel = Panel3->frameWidth();
    bottom->setContentsMargins(0, 6 - bevel, 784 - 696 - 75 - bevel, 50 - 6 - 37 - bevel);
    bottom->addStretch(1);
    bottom->addWidget(Close_Btn, 0, Qt::AlignBottom);
    connect(Close_Btn, &QPushButton::clicked, this, &TLinkBrowser_Form::Close_BtnClick);
}

TLinkBrowser_Form::~TLinkBrowser_Form() = default;

bool TLinkBrowser_Form::IsWebAddress(const QString &address)
{
    const QUrl target = QUrl::fromUserInput(address);
    return target.isValid() && (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https"));
}

void TLinkBrowser_Form::FormShow()
{
    centreOnWorkArea();
    raise();
    if (IsWebAddress(url))
        WebBrowser->load(QUrl::fromUserInput(url));
}

void TLinkBrowser_Form::Close_BtnClick()
{
    close();
}

void TLinkBrowser_Form::Back_BtnClick()
{
    WebBrowser->back();
}

void TLinkBrowser_Form::Forward_BtnClick()
{
    WebBrowser->forward();
}

void TLinkBrowser_Form::Update_BtnClick()
{
    WebBrowser->reload();
}

} // namespace Nimbrel

void ShowLinkBrowser(QWidget *owner, const QString &url)
{
    Nimbrel::TLinkBrowser_Form browser(owner);
    browser.SetURL(url);
    // The browser lies above the notice while it is open.
    browser.raise();
    browser.exec();
}
