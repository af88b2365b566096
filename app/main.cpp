#include <cstdlib>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLocale>

#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/settings.h"
#include "platform/desktopplatform.h"

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string currentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Installed, the program keeps its files in the user's configuration
    // folder; the language files it ships lie in share/ beside bin/.
    const std::string dataFolder =
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("../share/vovudar-eviriru")))
            .toStdString();
    const std::optional<WorkingFolderChoice> work = chooseWorkingFolder(
        currentFolder(), environment("XDG_CONFIG_HOME"), environment("HOME"), dataFolder);
    // Should the folder be out of reach after all, the program works where it
    // was started, as it always could.
    if (work && work->usesConfigFolder && ::chdir(work->folder.c_str()) == 0 &&
        ::access(kSettingsFile, F_OK) != 0)
        writeFirstSettings(kSettingsFile, QLocale::system().name().toStdString());
    installQtTranslation(app, readLanguageFileName(kSettingsFile));
    useProgramFont();

    DesktopPlatform platform;
    MainWindow window(platform);
    app.setWindowIcon(window.windowIcon());
    window.scanAndShow();
    window.startVersionCheck();
    return app.exec();
}
