/*
 * GUI tests for the settings window opened from the main window's settings button, each starting a
 * fresh main window over a working folder that init rebuilds and cleanup releases. The helpers
 * find child widgets by object name, so every test drives the real buttons, fields and the column
 * table rather than calling window methods. Results are checked three ways: through widget state,
 * through the settings file read back from disk, and through the messages the fake platform
 * records.
 */
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "app/mainwindow.h"
#include "app/settingswindow.h"
#include "base/keyfile.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"

// Each private slot runs as a test, with init before it and cleanup after it; a slot ending in
// _data supplies rows for the slot of the same name.
class SettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensBesideTheMainWindowOnce();
    void languageChoice_data();
    void languageChoice();
    void saveStoresAccountAndLanguage();
    void columnWidthRules();
    void closeWithoutSaveChangesNothing_data();
    void closeWithoutSaveChangesNothing();
    void unwritableSettingsAreReported();

private:
    SettingsWindow* open(MainWindow& window);
    static QTableWidget* columns(SettingsWindow* settings);
    static void tick(SettingsWindow* settings, int column, bool on);
    static void save(SettingsWindow* settings);

    // Holds the working folder that the settings file and language files are created in.
    GuiWorkingFolder m_folder;
    // Records the message boxes the program shows, so tests can assert on icon, title and text.
    FakePlatform m_platform;
};

void SettingsWindowTest::init() {
    QVERIFY(m_folder.make());
    // Reset so that messages recorded by an earlier test do not leak into this one.
    m_platform = FakePlatform();
    QVERIFY(m_folder.prepare(3, 2));
}

void SettingsWindowTest::cleanup() {
    m_folder.release();
}

// Returns whatever the main window reports as its settings window after the click, which is null
// if none is open.
SettingsWindow* SettingsWindowTest::open(MainWindow& window) {
    window.findChild<QToolButton*>(QStringLiteral("settingsButton"))->click();
    return window.settingsWindow();
}

QTableWidget* SettingsWindowTest::columns(SettingsWindow* settings) {
    return settings->findChild<QTableWidget*>(QStringLiteral("columnsTableWidget"));
}

// Takes a catalogue column number and subtracts one for the row, since the table has no row for
// column 0.
void SettingsWindowTest::tick(SettingsWindow* settings, int column, bool on) {
    columns(settings)->item(column - 1, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void SettingsWindowTest::save(SettingsWindow* settings) {
    settings->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
}

void SettingsWindowTest::opensBesideTheMainWindowOnce() {
    auto window = startMainWindow(m_platform);
    SettingsWindow* settings = open(*window);
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    // The main window stays enabled while settings are open, so the settings window is not modal.
    QVERIFY(window->isEnabled());
    QCOMPARE(settings->windowTitle(), english(Text::SettingsTitle));
    QCOMPARE(settings->size(), QSize(261, 425));
    QCOMPARE(settings->pos(), QPoint(495, 158));
    QVERIFY(settings->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(settings->windowFlags() & Qt::WindowMaximizeButtonHint));

    auto* tabs = settings->findChild<QTabWidget*>(QStringLiteral("settingsTabWidget"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), english(Text::LanguageTab));
    // The tab shows the hosting-service text cut short, with no trailing colon, so only a prefix
    // match is required.
    QVERIFY(english(Text::HostingService).startsWith(tabs->tabText(1)));
    QVERIFY(!tabs->tabText(1).endsWith(QLatin1Char(':')));
    QCOMPARE(tabs->tabText(2), english(Text::ColumnsTab));
    QCOMPARE(settings->findChild<QGroupBox*>(QStringLiteral("accountGroupBox"))->title(),
             QStringLiteral("ReelVault"));
    QCOMPARE(settings->findChild<QLineEdit*>(QStringLiteral("passwordLineEdit"))->echoMode(),
             QLineEdit::Password);

    // One entry per column 1 to 33, titled as the list's header; column 0 is
    // never offered.
    QTableWidget* list = columns(settings);
    QCOMPARE(list->rowCount(), kCatalogueColumns - 1);
    QCOMPARE(list->item(0, 0)->text(), english(Text::FirstColumnTitle));
    QCOMPARE(list->item(32, 0)->text(), english(Text::BattleTypeColumnTitle));
    QVERIFY(list->horizontalHeader()->isHidden());
    QVERIFY(list->showGrid());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);

    // A second click brings the same window to the front.
    settings->showMinimized();
    QCOMPARE(open(*window), settings);
    QVERIFY(!settings->isMinimized());
    // A bool adds as 0 or 1, so this counts the visible top-level widgets named settingsWindow.
    int settingsWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        settingsWindows +=
            widget->objectName() == QStringLiteral("settingsWindow") && widget->isVisible();
    QCOMPARE(settingsWindows, 1);
}

// The rows give the language files to create, the Lang value in force, the names the combo box
// must list in order, and the name it must select, which is also what save must write back.
void SettingsWindowTest::languageChoice_data() {
    using Names = std::vector<std::string>;
    QTest::addColumn<Names>("files");
    QTest::addColumn<std::string>("inForce");
    QTest::addColumn<Names>("offered");
    QTest::addColumn<std::string>("selected");

    // eng.lng is listed but not created by this row, so it must already be in the folder; the list
    // is sorted, b.lng first.
    QTest::newRow("in force") << Names{"rus.lng", "b.lng"} << std::string("eng.lng")
                              << Names{"b.lng", "eng.lng", "rus.lng"} << std::string("eng.lng");
    // Compared byte for byte: another letter case is another file.
    QTest::newRow("not among them") << Names{"rus.lng"} << std::string("Eng.lng")
                                    << Names{"eng.lng", "rus.lng"} << std::string();
    // An empty offered list makes the test delete eng.lng, leaving no language file at all.
    QTest::newRow("none at all") << Names{} << std::string("eng.lng") << Names{} << std::string();
}

void SettingsWindowTest::languageChoice() {
    using Names = std::vector<std::string>;
    QFETCH(Names, files);
    QFETCH(std::string, inForce);
    QFETCH(Names, offered);
    QFETCH(std::string, selected);

    KeyFile settings;
    keyFileOpen(settings, kSettingsFile);
    keyFileSelectGroup(settings, "filepath");
    keyFileWriteText(settings, "Lang", inForce);
    // The write only takes effect once the key file is closed, and it has to succeed before the
    // main window starts and reads it.
    QVERIFY(keyFileClose(settings));
    for (const std::string& file : files)
        writeFile(file, "[text]\r\n");
    // Removing eng.lng here ensures that the empty row really has no language files to offer.
    if (offered.empty())
        QVERIFY(QFile::remove(QStringLiteral("eng.lng")));

    auto window = startMainWindow(m_platform);
    SettingsWindow* settingsWindow = open(*window);
    auto* choice = settingsWindow->findChild<QComboBox*>(QStringLiteral("languageComboBox"));
    Names shown;
    for (int i = 0; i < choice->count(); ++i)
        shown.push_back(choice->itemText(i).toStdString());
    QCOMPARE(shown, offered);
    QCOMPARE(choice->currentText().toStdString(), selected);

    save(settingsWindow);
    // Saving closes the window, possibly after a delay, so this polls until the main window no
    // longer reports one.
    QTRY_VERIFY(!window->settingsWindow());
    // An empty selection is written back as an empty Lang value.
    QCOMPARE(readLanguageFileName(kSettingsFile), selected);
}

void SettingsWindowTest::saveStoresAccountAndLanguage() {
    writeFile("rus.lng", "[text]\r\n");
    // The login and password stored here must show up in the fields once the window opens.
    QVERIFY(writeAccount(kSettingsFile, {"pilot", "old"}));
    auto window = startMainWindow(m_platform);
    SettingsWindow* settings = open(*window);
    auto* login = settings->findChild<QLineEdit*>(QStringLiteral("loginLineEdit"));
    auto* password = settings->findChild<QLineEdit*>(QStringLiteral("passwordLineEdit"));
    QCOMPARE(login->text(), QStringLiteral("pilot"));
    QCOMPARE(password->text(), QStringLiteral("old"));

    // Non-ASCII characters check that the password is converted on save rather than stored as
    // UTF-8.
    password->setText(QStringLiteral("new \u043f\u0430\u0440\u043e\u043b\u044c"));
    settings->findChild<QComboBox*>(QStringLiteral("languageComboBox"))
        ->setCurrentText(QStringLiteral("rus.lng"));
    save(settings);
    QTRY_VERIFY(!window->settingsWindow());
    const Account account = readAccount(kSettingsFile);
    QCOMPARE(account.login, std::string("pilot"));
    // Stored in the program's code page, as every text.
    QCOMPARE(account.password, std::string("new \xEF\xE0\xF0\xEE\xEB\xFC"));
    QCOMPARE(readLanguageFileName(kSettingsFile), std::string("rus.lng"));
    QVERIFY(window->isEnabled());
    // A successful save shows no message at all.
    QVERIFY(m_platform.messages.empty());
}

void SettingsWindowTest::columnWidthRules() {
    auto window = startMainWindow(m_platform);
    CatalogueList& replays = window->list(kReplays);
    CatalogueList& favourites = window->list(kFavourites);
    // Each list gets a different width, and column 0 is set on both, so the test can tell whether
    // saving overwrites widths it should leave alone.
    replays.setColumnWidth(ColDateTime, 30);
    favourites.setColumnWidth(ColDateTime, 45);
    replays.setColumnWidth(0, 60);
    favourites.setColumnWidth(0, 0);

    SettingsWindow* settings = open(*window);
    // ColFilePath starts ticked, meaning it is shown.
    QCOMPARE(columns(settings)->item(ColFilePath - 1, 0)->checkState(), Qt::Checked);
    tick(settings, ColFilePath, false);
    save(settings);
    QTRY_VERIFY(!window->settingsWindow());
    // Unticking hides the column in both lists by setting its width to 0.
    QCOMPARE(replays.columnWidth(ColFilePath), 0);
    QCOMPARE(favourites.columnWidth(ColFilePath), 0);
    // A ticked column that is shown keeps each list's width; column 0 is left alone.
    QCOMPARE(replays.columnWidth(ColDateTime), 30);
    QCOMPARE(favourites.columnWidth(ColDateTime), 45);
    QCOMPARE(replays.columnWidth(0), 60);
    QCOMPARE(favourites.columnWidth(0), 0);

    settings = open(*window);
    QCOMPARE(columns(settings)->item(ColFilePath - 1, 0)->checkState(), Qt::Unchecked);
    tick(settings, ColFilePath, true);
    save(settings);
    QTRY_VERIFY(!window->settingsWindow());
    // Ticking it again gives 100 in both lists rather than any earlier width, because the stored
    // width was 0.
    QCOMPARE(replays.columnWidth(ColFilePath), 100);
    QCOMPARE(favourites.columnWidth(ColFilePath), 100);
}

void SettingsWindowTest::closeWithoutSaveChangesNothing_data() {
    // Selects between closing the window directly and pressing Escape inside a field.
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("window closed") << false;
    QTest::newRow("Escape in a field") << true;
}

void SettingsWindowTest::closeWithoutSaveChangesNothing() {
    QFETCH(bool, byEscape);
    auto window = startMainWindow(m_platform);
    // The raw file bytes are captured before any edit so that any rewrite at all, even an
    // identical one, would show up as a difference.
    const std::string before = readFile(kSettingsFile);
    SettingsWindow* settings = open(*window);
    tick(settings, ColFilePath, false);
    settings->findChild<QLineEdit*>(QStringLiteral("loginLineEdit"))
        ->setText(QStringLiteral("other"));
    // An index of -1 leaves no language selected, which is the change most likely to be written if
    // close saved.
    settings->findChild<QComboBox*>(QStringLiteral("languageComboBox"))->setCurrentIndex(-1);
    if (byEscape) {
        auto* login = settings->findChild<QLineEdit*>(QStringLiteral("loginLineEdit"));
        settings->activateWindow();
        // The key event only reaches the field once the window is active, so the test waits for
        // that before focusing and pressing Escape.
        QVERIFY(QTest::qWaitForWindowActive(settings));
        login->setFocus();
        QTest::keyClick(login, Qt::Key_Escape);
    } else {
        settings->close();
    }
    QTRY_VERIFY(!window->settingsWindow());
    QCOMPARE(readFile(kSettingsFile), before);
    // 100 is the starting ColFilePath width in both lists, so neither list was touched.
    QCOMPARE(window->list(kReplays).columnWidth(ColFilePath), 100);
    QCOMPARE(window->list(kFavourites).columnWidth(ColFilePath), 100);
}

void SettingsWindowTest::unwritableSettingsAreReported() {
    auto window = startMainWindow(m_platform);
    SettingsWindow* settings = open(*window);
    tick(settings, ColFilePath, false);
    // Settings.ini cannot be replaced once a folder stands in its place.
    QVERIFY(QFile::remove(QLatin1String(kSettingsFile)));
    // With a directory under the settings file's name, the save cannot write it and must report
    // the failure.
    QVERIFY(QDir().mkdir(QLatin1String(kSettingsFile)));
    save(settings);

    // Exactly one warning is recorded, and its text ends with the settings file name.
    QCOMPARE(m_platform.messages.size(), size_t{1});
    QCOMPARE(m_platform.messages[0].icon, Platform::Icon::Warning);
    QCOMPARE(m_platform.messages[0].title, english(Text::Attention));
    QCOMPARE(m_platform.messages[0].text,
             english(Text::SettingsNotSaved) + QLatin1String(kSettingsFile));
    // The widths change all the same; the window stays open to try again.
    QCOMPARE(window->list(kReplays).columnWidth(ColFilePath), 0);
    QCOMPARE(window->list(kFavourites).columnWidth(ColFilePath), 0);
    // The same window pointer is still reported after the failed save.
    QCOMPARE(window->settingsWindow(), settings);
    QVERIFY(settings->isVisible());

    // Once the directory is gone, the same window saves again, closes, and writes the language it
    // still has selected.
    QVERIFY(QDir().rmdir(QLatin1String(kSettingsFile)));
    save(settings);
    QTRY_VERIFY(!window->settingsWindow());
    QCOMPARE(readLanguageFileName(kSettingsFile), std::string("eng.lng"));
}

// Creates the application object and runs every private slot of this class; the moc include below
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsWindowTest)
#include "settingswindow_test.moc"
