#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Watches one folder tree for replays that appear, change or go, through
// inotify (a directory watch also tells of writes to the files in it, which
// QFileSystemWatcher does not pass on). A replay is reported once it has been
// quiet for a while: the game writes it during the battle, and a half-written
// file must not be shown. Subfolders are watched as they appear.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches `folder` (ending with "/") and its subfolders, dropping what
    // was watched before; an empty text watches nothing.
    void watch(const std::string& folder);
    const std::string& folder() const { return m_root; }

    // How long a replay must be left alone before it is reported.
    void setQuietMs(int ms) { m_quietMs = ms; }
    // Watches this watcher may add at most, below the system's own limit;
    // the window test meets the limit through it.
    void setMaxWatches(int count) { m_maxWatches = count; }
    int watchCount() const { return static_cast<int>(m_folders.size()); }

signals:
    void replayReady(const std::string& path); // new or changed, and quiet since
    void replayGone(const std::string& path);
    void folderGone(const std::string& folder); // everything below it has gone
    // The system refused a watch: replays in some folders will not show
    // until the next scan. Emitted once per watch() at most.
    void watchLimitReached();

private:
    void start(bool reportReplays);
    void readEvents();
    void addTree(const std::string& folder, bool reportReplays);
    void dropTree(const std::string& folder);
    void touch(const std::string& path);
    void reportQuiet();
    void stop();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::string m_root;
    std::unordered_map<int, std::string> m_folders; // watch descriptor to folder
    std::map<std::string, qint64> m_pending;        // replay path to its last event
    QElapsedTimer m_clock;
    QTimer m_tick;
    int m_quietMs = 2000;
    int m_maxWatches = -1;
    bool m_limitReported = false;
};
