// Start-up: the command line, the application, the one main window, the message loop.
#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (command.action == CommandLine::Action::Refuse) {
        std::fprintf(stderr, "vyl: %s\n%s", command.error.c_str(), ViewerUsage());
        return 2;
    }
    if (command.action == CommandLine::Action::Help) {
        std::fputs(ViewerUsage(), stdout);
        return 0;
    }
    // Qt sees no argument of ours: its own options were refused above.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    platform::InitApplication(app);
    try {
        TForm1 form;
        form.CentreOnScreen();
        form.show();
        // Opened from the running loop, so that a message about the file stands over the window.
        if (command.map)
            QTimer::singleShot(0, &form, [&form, &command] {
                platform::Guarded([&] { form.OpenFromCommandLine(*command.map); });
            });
        app.exec();
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
    return 0;
}
