#pragma once

#include <platform/Form.h>

#include <QString>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Nimbrel {

// The version notice: a title, a read-only message, an optional link button
// that opens the notice browser, and the question whether to update now.
// exec() returns 6 for "更新する", 7 for "今は更新しない" and 2 when the window
// is closed by its close box.
class TLinkButton_Form : public platform::Form
{
    Q_OBJECT
    Q_PROPERTY(QString url READ GetURL WRITE SetURL)
public:
    // Modal results, as the callers compare them.
    enum { ResultCancel = 2, ResultUpdate = 6, ResultLater = 7 };
    // The fixed question under the message.
    static const QString Question;

    explicit TLinkButton_Form(QWidget *owner = nullptr);
    ~TLinkButton_Form() override;

    // The page the link button opens; empty hides the link button on show.
    void SetURL(const QString &text) { url = text; }
    QString GetURL() const { return url; }
    void SetTitle(const QString &text);
    // The four characters \r\n (backslash r backslash n) become a line break.
    void SetMessage(const QString &text);
    void SetButtonText(const QString &text);

    // The message text with each backslash-r-backslash-n turned into CR LF.
    static QString ExpandLineBreaks(const QString &text);

    QFrame *Memo_Panel = nullptr;
    QFrame *LinkBtn_Panel = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *Link_Btn = nullptr;
    QPlainTextEdit *Text_Memo = nullptr;
    QPushButton *Close_Btn = nullptr;
    QPushButton *Update_Btn = nullptr;
    QLabel *Label1 = nullptr;

public Q_SLOTS:
    void Link_BtnClick();
    // The close box answers "cancel".
    void reject() override;

protected:
    void FormShow() override;
    void FormMouseEnter();
    void Text_MemoMouseDown();

    void enterEvent(QEnterEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString url;
    QVBoxLayout *panels = nullptr;
};

} // namespace Nimbrel
