#include "app/progresswindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "app/fileactions.h"
#include "app/language.h"
#include "app/scan.h"

namespace {

void serveWindowSystem() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

std::vector<ReplaySummary> scanWithProgress(const std::string& folder, ReplayContext& context,
                                            const LanguageTable& texts) {
    const QSize size(608, 100);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("scanProgressWidget"));
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowTitle(uiText(texts.text(82)));
    window.setFixedSize(size);

    auto* folderLabel = new QLabel(uiText(texts.text(83) + folder), &window);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setGeometry(10, 10, 310, 20);
    auto* fileLabel = new QLabel(&window);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setGeometry(10, 36, 580, 20);
    auto* bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("scanProgressBar"));
    bar->setGeometry(7, 60, 580, 20);
    bar->setRange(0, countFiles(folder));
    bar->setValue(0);

    if (const QWidget* active = QApplication::activeWindow()) {
        const QRect frame = active->frameGeometry();
        window.move(frame.x() + (frame.width() - size.width()) / 2,
                    frame.y() + (frame.height() - size.height()) / 2);
    } else {
        window.move(332, 329);
    }
    window.show();
    serveWindowSystem();

    std::vector<ReplaySummary> rows =
        scanCatalogue(folder, context, [&](int readSoFar, const std::string& path) {
            fileLabel->setText(uiText(path));
            bar->setValue(readSoFar);
            serveWindowSystem();
        });
    window.close();
    return rows;
}
