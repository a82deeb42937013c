// Nimbrel, the update checker.
#include "Tmainform.h"

#include <platform/Application.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application::prepare(argc, argv);
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::Application *app = platform::Application::instance();
    try {
        app->setMainFormOnTaskBar(true);
        Nimbrel::TMainForm mainForm;
        mainForm.setVisible(false);
        app->setShowMainForm(false);
        app->terminate();
        app->run();
    } catch (...) {
        app->showException(std::current_exception());
    }
    return 0;
}
