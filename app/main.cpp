#include <QApplication>

#include "app/mainwindow.h"
#include "platform/desktopplatform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DesktopPlatform platform;
    MainWindow window(platform);
    app.setWindowIcon(window.windowIcon());
    window.scanAndShow();
    window.startVersionCheck();
    return app.exec();
}
