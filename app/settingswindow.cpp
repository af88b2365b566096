/*
 * Builds the settings window, with three tabs for the language file, the hosting account and the
 * shown catalogue columns. Only Save acts on what the user set: it first applies the column ticks
 * to the replays and favourites lists, then writes the account and the chosen language to the
 * settings file. A failed write leaves the window open with a warning, and Escape or the close
 * button leave without saving. The window deletes itself on close.
 */
#include "app/settingswindow.h"

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include "app/cataloguelist.h"
#include "app/fileactions.h"
#include "base/charset.h"
#include "base/language.h"
#include "base/settings.h"
#include "platform/platform.h"
#include "ui/escape.h"
#include "ui/uitext.h"

namespace {

// The top-left corner the window asks for, before onScreen moves it onto the screen.
constexpr QPoint kScreenPlace(495, 158);
constexpr QSize kClientSize(261, 425);
constexpr int kFirstOfferedColumn = 1; // column 0 is never offered
// The table gets one row per offered column, so kCatalogueColumns - 1 rows in all.
constexpr int kLastOfferedColumn = kCatalogueColumns - 1;
// The width given to a hidden column (width 0) that is ticked again.
constexpr int kShownAgainWidth = 100;

// The window's top-left corner at `place`, moved just far enough that the
// window lies on the screen there.
QPoint onScreen(QPoint place, QSize size) {
    // Falls back to the primary screen when no screen holds the point, and keeps the point
    // unchanged when there is no screen at all.
    QScreen* screen = QGuiApplication::screenAt(place);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return place;
    const QRect area = screen->availableGeometry();
    // QRect's right() is inclusive, hence the + 1. For example, with an area from 0 to 1919 and x
    // = 1800 for a width of 261, min(1800, 1920 - 261) gives 1659. When the window is wider than
    // the area, max wins and the left edge stays visible.
    const int x = std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

// What the user typed, back to the program's bytes; the stored bytes when the
// field still shows them, so that nothing changes by passing through the display.
std::string fieldBytes(const QLineEdit* field, const std::string& stored) {
    // The field is compared with the displayed form of the stored bytes. An untouched field so
    // returns those bytes exactly, instead of their round trip through utf8ToCp1251.
    if (field->text() == uiText(stored))
        return stored;
    return utf8ToCp1251(field->text().toStdString());
}

} // namespace

SettingsWindow::SettingsWindow(const Context& context)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint)
    , m_context(context) {
    // Deleted on close, so any pointer kept to the window must be a guarding one such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(uiText(m_context.texts.text(Text::SettingsTitle)));
    resize(kClientSize);
    move(onScreen(kScreenPlace, kClientSize));
    // Escape leaves without saving, as the window's close button does.
    closeOnEscape(this, [this] { close(); });

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("settingsTabWidget"));
    tabs->setGeometry(1, 3, 255, 395);
    // addTab hands each page to the tab widget, which owns it from then on.
    auto addPage = [&](const QString& name, Text caption) {
        auto* page = new QWidget;
        page->setObjectName(name);
        // Text 109 also leads into a path elsewhere and may end in ": ".
        QString text = uiText(m_context.texts.text(caption)).trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        tabs->addTab(page, text);
        return page;
    };
    buildLanguageTab(addPage(QStringLiteral("languageTabPage"), Text::LanguageTab));
    buildAccountTab(addPage(QStringLiteral("accountTabPage"), Text::HostingService));
    buildColumnsTab(addPage(QStringLiteral("columnsTabPage"), Text::ColumnsTab));

    auto* saveButton = new QPushButton(uiText(m_context.texts.text(Text::Save)), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setGeometry(156, 401, 100, 20);
    connect(saveButton, &QPushButton::clicked, this, &SettingsWindow::save);
}

void SettingsWindow::buildLanguageTab(QWidget* page) {
    auto* label = new QLabel(uiText(m_context.texts.text(Text::LanguageLabel)), page);
    label->setObjectName(QStringLiteral("languageLabel"));
    label->setGeometry(25, 15, 195, 20);

    m_languages = new QComboBox(page);
    m_languages->setObjectName(QStringLiteral("languageComboBox"));
    m_languages->setGeometry(25, 35, 195, 20);
    // Names are the file system's bytes; the item keeps them for Save.
    for (const std::string& name : languageFileNames(QDir::currentPath().toStdString()))
        m_languages->addItem(uiPath(name), QByteArray::fromStdString(name));
    // findData gives -1 when the stored file is not among those found. The box then has no
    // selection, and Save writes an empty language.
    m_languages->setCurrentIndex(
        m_languages->findData(QByteArray::fromStdString(m_context.languageFile)));

    // Nothing else tells that the table read at start stays in force.
    auto* note = new QLabel(uiText(m_context.texts.text(Text::LanguageAtNextStart)), page);
    note->setObjectName(QStringLiteral("languageNoteLabel"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setGeometry(25, 62, 195, 60);
}

void SettingsWindow::buildAccountTab(QWidget* page) {
    auto* frame = new QGroupBox(QLatin1String(kHostingSiteName), page);
    frame->setObjectName(QStringLiteral("accountGroupBox"));
    frame->setGeometry(10, 10, 225, 80);

    // The labels and fields lie over the frame, placed on the page as the
    // frame's own margins would not put them.
    auto label = [&](const QString& name, Text text, const QRect& geometry) {
        auto* widget = new QLabel(uiText(m_context.texts.text(text)), page);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
    };
    label(QStringLiteral("loginLabel"), Text::Login, QRect(20, 30, 50, 20));
    label(QStringLiteral("passwordLabel"), Text::Password, QRect(20, 60, 50, 20));

    // Kept so that fieldBytes can tell an untouched field and return these bytes unchanged.
    const Account account = readAccount(m_context.settingsPath);
    m_storedLogin = account.login;
    m_storedPassword = account.password;
    m_login = new QLineEdit(uiText(account.login), page);
    m_login->setObjectName(QStringLiteral("loginLineEdit"));
    m_login->setGeometry(80, 27, 120, 20);
    m_password = new QLineEdit(uiText(account.password), page);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(80, 57, 120, 20);
}

void SettingsWindow::buildColumnsTab(QWidget* page) {
    // One row for each offered column, with a single column holding its tick box.
    m_columns = new QTableWidget(kLastOfferedColumn - kFirstOfferedColumn + 1, 1, page);
    m_columns->setObjectName(QStringLiteral("columnsTableWidget"));
    m_columns->setGeometry(5, 5, 240, 360);
    m_columns->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Gadget_1")));
    m_columns->horizontalHeader()->hide();
    m_columns->verticalHeader()->hide();
    m_columns->verticalHeader()->setDefaultSectionSize(m_columns->fontMetrics().height() + 4);
    m_columns->setColumnWidth(0, 240);
    m_columns->setShowGrid(true);
    m_columns->setSelectionMode(QAbstractItemView::SingleSelection);
    m_columns->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = kFirstOfferedColumn; column <= kLastOfferedColumn; ++column) {
        auto* item = new QTableWidgetItem(uiText(columnTitle(m_context.texts, column)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Only the replays list decides the tick, even though Save sets both lists.
        item->setCheckState(m_context.replays.columnWidth(column) != 0 ? Qt::Checked
                                                                       : Qt::Unchecked);
        m_columns->setItem(column - kFirstOfferedColumn, 0, item);
    }
}

void SettingsWindow::save() {
    for (int column = kFirstOfferedColumn; column <= kLastOfferedColumn; ++column) {
        const bool ticked =
            m_columns->item(column - kFirstOfferedColumn, 0)->checkState() == Qt::Checked;
        // A ticked column that is shown keeps its width in each list.
        if (ticked && m_context.replays.columnWidth(column) != 0)
            continue;
        const int width = ticked ? kShownAgainWidth : 0;
        m_context.replays.setColumnWidth(column, width);
        m_context.favourites.setColumnWidth(column, width);
    }

    const Account account{fieldBytes(m_login, m_storedLogin),
                          fieldBytes(m_password, m_storedPassword)};
    const int chosen = m_languages->currentIndex();
    // A negative index means nothing is selected, which stores an empty language.
    const std::string language =
        chosen < 0 ? std::string() : m_languages->itemData(chosen).toByteArray().toStdString();
    // The column widths are already applied by this point, and a failed write does not undo them.
    if (!writeAccountAndLanguage(m_context.settingsPath, account, language)) {
        // The window stays open with what the user entered, to try again.
        m_context.platform.showMessage(
            this, Platform::Icon::Warning, uiText(m_context.texts.text(Text::Attention)),
            uiText(m_context.texts.text(Text::SettingsNotSaved)) + uiPath(m_context.settingsPath));
        return;
    }
    // Reached only after the write succeeded.
    close();
}
