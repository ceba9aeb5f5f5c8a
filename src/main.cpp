#include <QApplication>
#include <string>
#include <vector>

#include "app/kuren_app.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("kuren");
    // Qt has removed the options that were its own; the rest are kuren's.
    std::vector<std::string> args(argv + 1, argv + argc);
    kuren::CKurenApp app(std::move(args));
    app.InitInstance();
    return 0;
}
