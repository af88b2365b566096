#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/paths.h"
#include "base/settings.h"

namespace {

QString fromBytes(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool isWorkingFolder(const QDir& folder) {
    return folder.exists(QLatin1String(kSettingsFile)) ||
           !folder.entryList({QStringLiteral("*.lng")}, QDir::Files).isEmpty();
}

// Copies the language files that are missing in `target`, or older there than
// in `source`: an updated program brings its new texts, a file the user edited
// since stays as it is until then.
void copyLanguageFiles(const QDir& source, const QDir& target) {
    for (const QFileInfo& file : source.entryInfoList({QStringLiteral("*.lng")}, QDir::Files)) {
        const QString copy = target.filePath(file.fileName());
        const QFileInfo existing(copy);
        if (existing.exists() && existing.lastModified() >= file.lastModified())
            continue;
        // Beside the old copy first, so a failed copy never leaves half a file.
        const QString part = copy + QStringLiteral(".part");
        QFile::remove(part);
        if (QFile::copy(file.filePath(), part)) {
            QFile::remove(copy);
            QFile::rename(part, copy);
        }
    }
}

} // namespace

std::optional<WorkingFolderChoice> chooseWorkingFolder(const std::string& currentFolder,
                                                       const std::string& xdgConfigHome,
                                                       const std::string& home,
                                                       const std::string& dataFolder) {
    if (!currentFolder.empty() && isWorkingFolder(QDir(fromBytes(currentFolder))))
        return WorkingFolderChoice{withTrailingSeparator(currentFolder), false, false};
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base
    // directory rules say.
    std::string base;
    if (isValidFolder(xdgConfigHome))
        base = xdgConfigHome;
    else if (isValidFolder(home))
        base = withTrailingSeparator(home) + ".config";
    else
        return std::nullopt;
    const std::string folder = withTrailingSeparator(base) + kConfigFolderName + "/";
    QDir dir(fromBytes(folder));
    const bool firstStart = !dir.exists();
    if (firstStart && !QDir().mkpath(dir.path()))
        return std::nullopt;
    // The settings hold the upload account's password: the folder is the user's alone.
    if (firstStart)
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!dataFolder.empty())
        copyLanguageFiles(QDir(fromBytes(dataFolder)), dir);
    return WorkingFolderChoice{folder, true, firstStart};
}

bool writeFirstSettings(const std::string& settingsPath, const std::string& localeName) {
    const bool russian = localeName.rfind("ru", 0) == 0;
    const std::string bytes =
        std::string("[filepath]\r\nLang = ") + (russian ? "rus.lng" : "eng.lng") + "\r\n";
    return replaceFileContent(settingsPath, bytes, 0600);
}

bool installQtTranslation(QCoreApplication& app, const std::string& languageFile) {
    // The language files carry no language code; the names are the program's own.
    const QString name = QString::fromStdString(languageFile).toLower();
    QString locale;
    if (name == QLatin1String("rus.lng"))
        locale = QStringLiteral("ru");
    if (locale.isEmpty())
        return false;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void useProgramFont() {
    QFont font(QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSize(8);
    QApplication::setFont(font);
}
