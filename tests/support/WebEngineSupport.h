#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

class QWebEngineView;

namespace testsupport {

// Lets Qt WebEngine run in a headless test as any user (no sandbox, no GPU),
// unless the environment already says otherwise. Call before the application
// object exists (a test's initMain()).
void prepareWebEngine();

// Loads `url` into a throw-away view. Empty when the page loaded; otherwise
// why WebEngine cannot show pages here, for a skip message.
QString webEngineUnavailable(const QUrl &url, int ms = 30000);

// Runs `script` in the view's page and returns its result (invalid on time-out).
QVariant runScript(QWebEngineView *view, const QString &script, int ms = 10000);

} // namespace testsupport
