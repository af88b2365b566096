#include "platform/desktopplatform.h"
#include "ui/uitext.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace {

QMessageBox::Icon messageIcon(Platform::Icon icon) {
    switch (icon) {
    case Platform::Icon::Warning:
        return QMessageBox::Warning;
    case Platform::Icon::Error:
        return QMessageBox::Critical;
    case Platform::Icon::Information:
        return QMessageBox::Information;
    case Platform::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Where a dialog opens: the folder asked for while it exists, else the home
// folder (not the working folder, which holds only the program's own files).
QString startIn(const std::string& folder) {
    QString shown = uiPath(folder);
    if (!folder.empty() && QDir(shown).exists())
        return shown;
    return QDir::homePath();
}

// A box as narrow as a short text leaves the window manager too little room
// for the title, which it then cuts ("A… on"). The box is made wide enough
// for the title in a title bar's larger font, beside the frame's buttons.
void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

std::optional<std::string> DesktopPlatform::chooseFolder(QWidget* parent, const QString& title,
                                                         const std::string& startFolder) {
    const QString folder = QFileDialog::getExistingDirectory(parent, title, startIn(startFolder));
    if (folder.isEmpty())
        return std::nullopt;
    std::string bytes = pathFromUi(folder);
    if (bytes.back() != '/')
        bytes += '/';
    return bytes;
}

std::optional<std::string> DesktopPlatform::chooseSaveFile(QWidget* parent, const QString& title,
                                                           const QString& filter,
                                                           const std::string& startFolder) {
    const QString file = QFileDialog::getSaveFileName(parent, title, startIn(startFolder), filter);
    if (file.isEmpty())
        return std::nullopt;
    return pathFromUi(file);
}

void DesktopPlatform::showMessage(QWidget* parent, Icon icon, const QString& title,
                                  const QString& text) {
    QMessageBox box(messageIcon(icon), title, text, QMessageBox::Ok, parent);
    fitTitle(box);
    box.exec();
}

bool DesktopPlatform::askYesNo(QWidget* parent, Icon icon, const QString& title,
                               const QString& text) {
    QMessageBox box(messageIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

QAction* DesktopPlatform::execMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

bool DesktopPlatform::openFile(const std::string& path) {
    const QString name = uiPath(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}

bool DesktopPlatform::openWebPage(const std::string& url) {
    return QDesktopServices::openUrl(
        QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}
