#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

#include "platform/platform.h"

// Answers dialogs from queues and records what the program showed and opened.
// An empty queue answers like a cancelled dialog (nothing, or No).
class FakePlatform : public Platform {
public:
    struct Message {
        Icon icon;
        QString title;
        QString text;
        bool question;
    };

    std::deque<std::optional<std::string>> nextFolders;
    std::deque<std::optional<std::string>> nextSaveFiles;
    std::deque<bool> nextAnswers;
    QString nextMenuChoice;   // text of the item to pick, in any submenu
    bool openSucceeds = true; // what openFile answers: a handler took the file
    // Runs while a message box would be open, as the event loop does then.
    std::function<void()> whileMessageShown;

    std::vector<Message> messages;
    std::vector<QString> dialogTitles;
    std::vector<std::string> dialogFolders; // the folder each dialog opened in
    std::vector<std::string> openedFiles;
    std::vector<std::string> openedUrls; // those Platform::openUrl let through
    std::vector<QStringList> menus;      // each shown menu: "submenu/item" entries

    std::optional<std::string> chooseFolder(QWidget*, const QString& title,
                                            const std::string& startFolder) override {
        dialogTitles.push_back(title);
        dialogFolders.push_back(startFolder);
        return take(nextFolders);
    }
    std::optional<std::string> chooseSaveFile(QWidget*, const QString& title, const QString&,
                                              const std::string& startFolder) override {
        dialogTitles.push_back(title);
        dialogFolders.push_back(startFolder);
        return take(nextSaveFiles);
    }
    void showMessage(QWidget*, Icon icon, const QString& title, const QString& text) override {
        messages.push_back({icon, title, text, false});
        if (whileMessageShown)
            whileMessageShown();
    }
    bool askYesNo(QWidget*, Icon icon, const QString& title, const QString& text) override {
        messages.push_back({icon, title, text, true});
        if (nextAnswers.empty())
            return false;
        const bool answer = nextAnswers.front();
        nextAnswers.pop_front();
        return answer;
    }
    QAction* execMenu(QMenu& menu, const QPoint&) override {
        QStringList entries;
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (!action->menu())
                continue;
            for (QAction* item : action->menu()->actions()) {
                entries << action->text() + QStringLiteral("/") + item->text();
                if (item->text() == nextMenuChoice)
                    chosen = item;
            }
        }
        menus.push_back(entries);
        return chosen;
    }
    bool openFile(const std::string& path) override {
        openedFiles.push_back(path);
        return openSucceeds;
    }

protected:
    // Reached only through Platform::openUrl, which refuses what no browser may open.
    bool openWebPage(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }

private:
    static std::optional<std::string> take(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty())
            return std::nullopt;
        std::optional<std::string> answer = queue.front();
        queue.pop_front();
        return answer;
    }
};
