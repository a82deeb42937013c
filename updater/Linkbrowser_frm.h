#pragma once

#include <platform/Form.h>

#include <QString>

class QFrame;
class QPushButton;
class QWebEngineView;

namespace Nimbrel {

// The notice browser: shows the page a version notice links to until the
// user closes it.
class TLinkBrowser_Form : public platform::Form
{
    Q_OBJECT
    Q_PROPERTY(QString url READ GetURL WRITE SetURL)
public:
    explicit TLinkBrowser_Form(QWidget *owner = nullptr);
    ~TLinkBrowser_Form() override;

    void SetURL(const QString &text) { url = text; }
    QString GetURL() const { return url; }

    // Whether the browser opens `address` at all: web pages only, never a
    // local file or another scheme a notice file could name.
    static bool IsWebAddress(const QString &address);

    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *Close_Btn = nullptr;
    QPushButton *Back_Btn = nullptr;
    QPushButton *Forward_Btn = nullptr;
    QPushButton *Update_Btn = nullptr;
    QWebEngineView *WebBrowser = nullptr;

public Q_SLOTS:
    void Close_BtnClick();
    void Back_BtnClick();
    void Forward_BtnClick();
    void Update_BtnClick();

protected:
    void FormShow() override;

private:
    QString url;
};

} // namespace Nimbrel

// The notice browser is a module of its own, loaded only when a notice's link
// is opened: Qt WebEngine alone takes longer to load than the rest of the
// update checker's start-up. The notice dialog finds this entry point by name.
// Shows `url` in the browser over `owner` and returns once it is closed.
extern "C" Q_DECL_EXPORT void ShowLinkBrowser(QWidget *owner, const QString &url);
