/*
 * Lets a test use Qt WebEngine headless: environment defaults set before the application starts, a
 * trial page load that decides whether to skip, and a blocking JavaScript call. Both calls spin a
 * local QEventLoop that a single-shot timer bounds.
 */
#include "WebEngineSupport.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace testsupport {

void prepareWebEngine()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
}

QString webEngineUnavailable(const QUrl &url, int ms)
{
    QWebEngineView view;
    view.resize(200, 100);
    view.show();
    // -1 means no loadFinished yet, 0 a failed load and 1 a loaded page; a time-out leaves -1 and
    // yields the time-out message.
    int result = -1;
    QEventLoop loop;
    QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        result = ok ? 1 : 0;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    view.load(url);
    loop.exec();
    if (result == 1)
        return {};
    return result == 0 ? QStringLiteral("Qt WebEngine could not load a page from the local test server")
                       : QStringLiteral("Qt WebEngine did not finish loading a page within %1 ms").arg(ms);
}

QVariant runScript(QWebEngineView *view, const QString &script, int ms)
{
    QVariant value;
    bool done = false;
    QEventLoop loop;
    // The script's callback may arrive after this function has returned; the QPointer is then
    // null, so the callback touches neither `value` nor `done`.
    QPointer<QEventLoop> guard(&loop);
    view->page()->runJavaScript(script, [&value, &done, guard](const QVariant &result) {
        if (!guard)
            return;
        value = result;
        done = true;
        guard->quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // After a time-out the result is an invalid QVariant.
    return done ? value : QVariant();
}

} // namespace testsupport
