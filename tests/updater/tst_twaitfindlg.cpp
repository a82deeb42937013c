// The wait dialog and the wait for the notice viewer, with a real stand-in
// program running as "Dududododire.exe".
#include <updater/Tmainform.h>
#include <updater/Twaitfindlg.h>

#include <platform/Application.h>
#include <platform/Processes.h>
#include <tests/support/TestSupport.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Nimbrel::TWaitFinDlg;

namespace {
// Scans the top-level widgets for a visible TWaitFinDlg and returns null when none is shown, so
// the tests can reach the dialog from a timer and also check that it has closed.
TWaitFinDlg *openWaitDialog()
{
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (auto *dialog = qobject_cast<TWaitFinDlg *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
} // namespace

// Each test calls the real wait, which holds control until it ends, so anything done to the dialog
// meanwhile is done from timers.
class TestTWaitFinDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void looksAsItShould();
    void cancelOnlyRaisesTheFlag();
    void waitEndsAtOnceWithoutViewer();
    void waitCancelledWhileViewerRuns();
    void waitEndsWhenViewerEnds();

private:
    void startViewer(const QStringList &args);
    std::unique_ptr<testsupport::Installation> m_inst;
};

// A viewer of the same name that is already running would change what the waits see in the process
// list, so the check happens before any test body runs.
void TestTWaitFinDlg::init()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    m_inst = std::make_unique<testsupport::Installation>();
    QVERIFY2(!platform::isProcessRunning(QStringLiteral("Dududododire.exe"), Qt::CaseInsensitive),
             "a notice viewer of that name runs on this machine");
}

void TestTWaitFinDlg::cleanup()
{
    m_inst.reset();
}

// Installs the viewer under the installation root and starts it, then waits until the process list
// shows it, so the wait under test never begins before the viewer exists.
void TestTWaitFinDlg::startViewer(const QStringList &args)
{
    const QString viewer = m_inst->root() + QStringLiteral("viewer/Dududododire.exe");
    m_inst->installFake(viewer);
    QVERIFY(platform::startProgram(viewer, args) > 0);
    QVERIFY(testsupport::waitFor([] { return Nimbrel::IsProcessRunning(QStringLiteral("dududododire.exe")); }));
}

void TestTWaitFinDlg::looksAsItShould()
{
    TWaitFinDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("更新"));
    QCOMPARE(dialog.size(), QSize(310, 73));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("お知らせの確認の終了をまっています。"));
    QCOMPARE(dialog.Label1->font().family(), QStringLiteral("Meiryo UI"));
    QCOMPARE(dialog.Label1->font().pixelSize(), 13);
    QCOMPARE(dialog.BtnCancel->text(), QStringLiteral("更新中止 （キャンセル）"));
    QVERIFY(!dialog.CancelFlag);
}

// Cancel only sets CancelFlag and leaves the dialog open, so closing it is left to the code that
// shows it.
void TestTWaitFinDlg::cancelOnlyRaisesTheFlag()
{
    TWaitFinDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
    QVERIFY(dialog.CancelFlag);
    QVERIFY(dialog.isVisible());
    // Neither Escape nor a close request ends it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QVERIFY(dialog.isVisible());
}

// With no viewer running, the wait returns true at once and the dialog is gone before the call
// returns, so a zero-interval timer records whether it was ever visible.
void TestTWaitFinDlg::waitEndsAtOnceWithoutViewer()
{
    bool shown = false;
    QTimer probe;
    // The result is ORed in, so a later tick that finds no dialog cannot clear a sighting.
    QObject::connect(&probe, &QTimer::timeout, [&] { shown = shown || openWaitDialog(); });
    probe.start(0);
    QVERIFY(Nimbrel::WaitDududododireEnd(nullptr));
    QVERIFY(shown); // shown for its one pass
    QVERIFY(!openWaitDialog());
}

void TestTWaitFinDlg::waitCancelledWhileViewerRuns()
{
    startViewer({QStringLiteral("--stay")});
    // Clicks cancel after 300 ms; if no dialog is visible then, nothing is clicked.
    QTimer::singleShot(300, [] {
        if (TWaitFinDlg *dialog = openWaitDialog())
            QTest::mouseClick(dialog->BtnCancel, Qt::LeftButton);
    });
    // A cancelled wait returns false, leaves the viewer running and closes the dialog.
    QVERIFY(!Nimbrel::WaitDududododireEnd(nullptr));
    QVERIFY(Nimbrel::IsProcessRunning(QStringLiteral("Dududododire.exe")));
    QVERIFY(!openWaitDialog());
}

void TestTWaitFinDlg::waitEndsWhenViewerEnds()
{
    // With --sleep=800 the viewer ends on its own, and the wait returns true only once its process
    // is gone.
    startViewer({QStringLiteral("--sleep=800")});
    QVERIFY(Nimbrel::WaitDududododireEnd(nullptr));
    QVERIFY(!Nimbrel::IsProcessRunning(QStringLiteral("Dududododire.exe")));
}

// Builds the QApplication that the dialogs need and runs each private slot as a test, calling init
// before and cleanup after each one.
QTEST_MAIN(TestTWaitFinDlg)
#include "tst_twaitfindlg.moc"
