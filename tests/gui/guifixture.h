#pragma once

// What every window test needs: a fresh working folder that is the current
// folder, the English texts, demo replay folders and a started main window.
// Each test class holds one GuiWorkingFolder and calls make() in init() and
// release() in cleanup().

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "app/cataloguelist.h"
#include "app/mainwindow.h"
#include "base/charset.h"
#include "base/language.h"
#include "base/settings.h"
#include "cli/demo.h"
#include "replay/replayfile.h"

inline constexpr CatalogueKind kReplays = CatalogueKind::Replays;
inline constexpr CatalogueKind kFavourites = CatalogueKind::Favourites;

// A port on which nothing listens, so the version check never leaves the machine.
inline constexpr char kClosedHost[] = "127.0.0.1:1";

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool exists(const std::string& path) {
    return QFile::exists(QString::fromStdString(path));
}

// A text of the English language file, as a widget shows it.
inline QString english(Text id) {
    static const LanguageTable table = loadLanguageTable(VV_SOURCE_DIR "/lang/eng.lng");
    return QString::fromStdString(cp1251ToUtf8(table.text(id)));
}

inline std::vector<std::string> paths(const CatalogueList& list) {
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(list.rowCount()));
    for (int row = 0; row < list.rowCount(); ++row)
        result.push_back(list.row(row).record.columns[ColFilePath]);
    return result;
}

inline int rowOfKind(const CatalogueList& list, ReplayKind kind) {
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.row(row).kind == kind)
            return row;
    return -1;
}

// The filter box over a list's column, and typing into it as a user does
// (an empty text clears the box).
inline QLineEdit* filterEdit(CatalogueList& list, int column) {
    QLineEdit* edit = list.findChild<QLineEdit*>(QStringLiteral("filter%1LineEdit").arg(column));
    Q_ASSERT(edit);
    return edit;
}

inline void typeFilter(CatalogueList& list, int column, const QString& text) {
    QLineEdit* edit = filterEdit(list, column);
    edit->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        return;
    }
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; })) {
        QTest::keyClicks(edit, text);
        return;
    }
    // QTest types only Latin-1; other letters go in as the keyboard sends them.
    for (const QChar letter : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

class GuiWorkingFolder {
public:
    // A new empty folder, made the current folder. False when it could not be made.
    bool make() {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid() || !QDir::setCurrent(m_dir->path()))
            return false;
        work = m_dir->path().toStdString() + "/";
        replays = work + "replays/";
        favourites = work + "favourites/";
        return true;
    }
    void release() {
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    // The English language file, both folders with demo replays, and
    // Settings.ini naming them, with online hosts that answer nothing unless given.
    bool prepare(int replayCount = 12, int favouriteCount = 4,
                 const std::string& uploadHost = kClosedHost,
                 const std::string& versionHost = kClosedHost) {
        if (!QFile::copy(QStringLiteral(VV_SOURCE_DIR "/lang/eng.lng"), QStringLiteral("eng.lng")))
            return false;
        if (!writeDemoFolder(replays, replayCount, 1).ok ||
            !writeDemoFolder(favourites, favouriteCount, 2).ok)
            return false;
        writeFile(kSettingsFile, "[filepath]\r\nLang = eng.lng\r\npath_repl = " + replays +
                                     "\r\npath_izbr = " + favourites +
                                     "\r\n[online]\r\nVersionHost = " + versionHost +
                                     "\r\nUploadHost = " + uploadHost + "\r\n");
        return true;
    }

    std::string work;
    std::string replays;
    std::string favourites;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Waits until the window's scans are done and their rows in place.
inline bool waitForScans(MainWindow& window) {
    return QTest::qWaitFor([&window] { return !window.isScanning(); }, 60000);
}

// The main window over the working folder, scanned and shown, as at start.
inline std::unique_ptr<MainWindow> startMainWindow(Platform& platform) {
    auto window = std::make_unique<MainWindow>(platform);
    window->scanAndShow();
    waitForScans(*window);
    return window;
}
