#pragma once

#include <optional>
#include <string>

class QMenu;
class QAction;
class QPoint;
class QString;
class QWidget;

// The desktop services the windows call: dialogs, message boxes, popup menus
// and the shell's "open". Window code asks this interface; the program uses
// DesktopPlatform and the window tests a fake that answers from a queue, so no
// test ever shows a dialog or starts another program.
//
// Paths cross this boundary as the file system's bytes (QFile::encodeName),
// since the lists hold real paths.
class Platform {
public:
    enum class Icon { None, Warning, Error, Information };

    virtual ~Platform() = default;

    // The chosen folder ending with "/", nothing when cancelled. The chooser
    // opens in `startFolder` (the home folder when it is empty or gone).
    virtual std::optional<std::string> chooseFolder(QWidget* parent, const QString& title,
                                                    const std::string& startFolder) = 0;
    // The chosen file name, nothing when cancelled. `filter` as Qt writes it,
    // e.g. "Excel file (*.xls)"; the dialog opens in `startFolder` as above.
    virtual std::optional<std::string> chooseSaveFile(QWidget* parent, const QString& title,
                                                      const QString& filter,
                                                      const std::string& startFolder) = 0;
    // A message box with an OK button.
    virtual void showMessage(QWidget* parent, Icon icon, const QString& title,
                             const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, Icon icon, const QString& title,
                          const QString& text) = 0;
    // Shows the popup menu at a screen position; the action chosen, or null.
    virtual QAction* execMenu(QMenu& menu, const QPoint& globalPos) = 0;
    // Opens a file with the program registered for it; does not wait.
    virtual bool openFile(const std::string& path) = 0;
    // Opens a web address in the browser; does not wait. Only http and https
    // addresses are opened (false for any other): they come from replays and
    // remote replies, and the shell would open a local file or start a
    // program just as readily.
    bool openUrl(const std::string& url);

protected:
    // openUrl for an address that passed its check.
    virtual bool openWebPage(const std::string& url) = 0;
};
