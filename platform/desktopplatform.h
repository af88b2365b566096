/*
 * Declares the Platform implementation the program runs with. Every pure virtual is overridden
 * here using Qt dialogs, message boxes, menus and desktop URL opening, while openWebPage stays
 * protected as in the base.
 */
#pragma once

#include "platform/platform.h"

// The real services, through Qt's dialogs and the desktop's handlers.
class DesktopPlatform : public Platform {
public:
    std::optional<std::string> chooseFolder(QWidget* parent, const QString& title,
                                            const std::string& startFolder) override;
    std::optional<std::string> chooseSaveFile(QWidget* parent, const QString& title,
                                              const QString& filter,
                                              const std::string& startFolder) override;
    void showMessage(QWidget* parent, Icon icon, const QString& title,
                     const QString& text) override;
    bool askYesNo(QWidget* parent, Icon icon, const QString& title, const QString& text) override;
    QAction* execMenu(QMenu& menu, const QPoint& globalPos) override;
    bool openFile(const std::string& path) override;

protected:
    // Protected, so callers reach it only through Platform::openUrl, after the scheme check.
    bool openWebPage(const std::string& url) override;
};
