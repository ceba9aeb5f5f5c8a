#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line_info.h"
#include "app/kuren_app.h"
#include "app/ui_language.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display and touch no working folder.
    kuren::StartRequest request =
        kuren::FindStartRequest(std::vector<std::string>(argv + 1, argv + argc));
    if (request != kuren::StartRequest::Run) {
        std::fputs(kuren::StartRequestText(request).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("kuren");
    // Lets the desktop match the window to the installed entry and its icon.
    QApplication::setDesktopFileName("kuren");
    // Qt has removed the options that were its own; the rest are kuren's.
    std::vector<std::string> args(argv + 1, argv + argc);
    kuren::InstallUiLanguage(
        kuren::ChooseUiLanguage(kuren::FindLanguageOption(args), QLocale::system().uiLanguages()));
    kuren::CKurenApp app(std::move(args));
    app.InitInstance();
    return 0;
}
