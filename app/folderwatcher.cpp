#include "app/folderwatcher.h"

#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "base/paths.h"
#include "catalogue/scan.h"

namespace {

// Writes (IN_MODIFY) are reported for the files of a watched folder; the
// others tell of files and folders that appear, go or are renamed.
constexpr uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;
constexpr int kTickMs = 250;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent) {
    m_clock.start();
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &FolderWatcher::reportQuiet);
}

FolderWatcher::~FolderWatcher() {
    stop();
}

void FolderWatcher::stop() {
    // The notifier may be the one whose signal is being served.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch with it
    m_fd = -1;
    m_folders.clear();
    m_pending.clear();
    m_tick.stop();
}

void FolderWatcher::watch(const std::string& folder) {
    m_root = folder;
    m_limitReported = false;
    start(false);
}

void FolderWatcher::start(bool reportReplays) {
    stop();
    if (m_root.empty())
        return;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_limitReported = true;
        emit watchLimitReached(); // too many watching programs: none for us
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    addTree(m_root, reportReplays);
}

void FolderWatcher::addTree(const std::string& folder, bool reportReplays) {
    if (m_fd < 0)
        return;
    const bool capped = m_maxWatches >= 0 && watchCount() >= m_maxWatches;
    const int wd = capped ? -1 : inotify_add_watch(m_fd, folder.c_str(), kWatchMask);
    if (wd < 0) {
        // Over the limit the rest of the tree goes unwatched; a folder that
        // went meanwhile needs no watch.
        if ((capped || errno == ENOSPC) && !m_limitReported) {
            m_limitReported = true;
            emit watchLimitReached();
        }
        return;
    }
    m_folders[wd] = folder;

    // Read the folder whole and close it before going down, as the scan does.
    std::vector<std::string> subfolders;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info {};
                if (lstat(path.c_str(), &info) == 0)
                    type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            // Links to folders are not followed, as in the scan.
            if (type == DT_DIR)
                subfolders.push_back(path + '/');
            else if (reportReplays && isReplayFileName(name))
                touch(path);
        }
        closedir(dir);
    }
    for (const std::string& subfolder : subfolders)
        addTree(subfolder, reportReplays);
}

void FolderWatcher::dropTree(const std::string& folder) {
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (isInFolder(it->second, folder)) {
            inotify_rm_watch(m_fd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_pending.lower_bound(folder);
         it != m_pending.end() && isInFolder(it->first, folder);)
        it = m_pending.erase(it);
}

void FolderWatcher::touch(const std::string& path) {
    m_pending[path] = m_clock.elapsed();
    if (!m_tick.isActive())
        m_tick.start();
}

void FolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
        if (size <= 0)
            break;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);

            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every replay is looked at again. One that
                // went meanwhile keeps its row until the next scan.
                start(true);
                return;
            }
            const auto found = m_folders.find(event->wd);
            if (found == m_folders.end())
                continue;
            const std::string folder = found->second;
            if (event->mask & IN_IGNORED) {
                m_folders.erase(found);
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // A subfolder's parent tells of it by name; only the root
                // has no watched parent.
                if (folder == m_root) {
                    dropTree(folder);
                    emit folderGone(folder);
                }
                continue;
            }
            if (event->len == 0)
                continue;
            const std::string name(event->name); // padded with zeros
            const std::string path = folder + name;
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_MOVED_FROM | IN_DELETE)) {
                    dropTree(path + '/');
                    emit folderGone(path + '/');
                } else if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // Files may be in it before its watch is: all are looked at.
                    addTree(path + '/', true);
                }
                continue;
            }
            if (!isReplayFileName(name))
                continue;
            if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                m_pending.erase(path);
                emit replayGone(path);
            } else {
                touch(path);
            }
        }
    }
}

void FolderWatcher::reportQuiet() {
    const qint64 now = m_clock.elapsed();
    std::vector<std::string> ready;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (now - it->second >= m_quietMs) {
            ready.push_back(it->first);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pending.empty())
        m_tick.stop();
    for (const std::string& path : ready)
        emit replayReady(path);
}
