// The smallest Qt Widgets program of ours that shows a box: it starts as the
// programs do and asks one question through the application object, which
// records it when NIMBREL_BOX_RECORD is set. The yardstick of bench_startup.
#include <platform/Application.h>
#include <platform/MessageBox.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application::prepare(argc, argv);
    QApplication qtApp(argc, argv);
    platform::Application::instance()->messageBox(QStringLiteral("続けますか？"), QStringLiteral("確認"),
                                                  platform::mb::MB_YESNO | platform::mb::MB_ICONINFORMATION);
    return 0;
}
