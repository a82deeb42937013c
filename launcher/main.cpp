// Halvern, the launcher: started by the update checker as its run copy.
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
        Halvern::TMainForm mainForm;
        mainForm.setVisible(false);
        app->setShowMainForm(false);
        // Every road ends with a termination request; after an exception display
        // none was made, and a launcher without a window must not linger.
        if (!app->terminateRequested())
            app->terminate();
        app->run();
    } catch (...) {
        app->showException(std::current_exception());
    }
    return 0;
}
