/*
 * Tests the About window of MainWindow through QtTest. Each test gets a fresh working folder, and
 * the version document comes from an optional LocalServer. start writes the chosen language file
 * into the settings before the main window starts. openAbout clicks the about button, then waits
 * for the window to exist and for its fade-in to end. The tests cover the update message for each
 * version, language and failure case, plus the window's look. They also check the disabled main
 * window and busy cursor during the download, that input is ignored while a fade runs, the project
 * link, and closing by window manager, Space or Escape.
 */
#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/aboutwindow.h"
#include "app/mainwindow.h"
#include "app/settingswindow.h"
#include "base/keyfile.h"
#include "base/version.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"
#include "tests/local_server.h"

namespace {

// LAST is a placeholder filled in by document(). The message rows show that a newer lastversion
// selects msj or EngMsj, while the current version selects msj2 or msjENG, with '^' in msj2 shown
// as a line break.
const std::string kDocument = R"({"lastversion":LAST,"msj":"Russian new","EngMsj":"English new",)"
                              R"("msj2":"Russian^current","msjENG":"English current"})";

// Replaces the first "LAST", which is four characters long, with the number; for example,
// document(7) yields {"lastversion":7,...}.
std::string document(int lastVersion) {
    std::string text = kDocument;
    text.replace(text.find("LAST"), 4, std::to_string(lastVersion));
    return text;
}

// Each visible top-level widget named aboutWindow adds the bool value 1, so the result is how many
// About windows are on screen.
int visibleAboutWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QStringLiteral("aboutWindow") && widget->isVisible();
    return count;
}

} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void message_data();
    void message();
    void looksAsDesigned();
    void downloadKeepsTheProgramRunning();
    void inputIsIgnoredWhileFading();
    void linkOpensTheProgramPage();
    void windowManagerCloseEnablesTheMainWindow();
    void keyboardCloses();

private:
    // The main window with the version document served by `server` (none:
    // nothing listens), the About window opened and faded in.
    std::unique_ptr<MainWindow> start(const LocalServer* server,
                                      const std::string& languageFile = "eng.lng");
    AboutWindow* openAbout(MainWindow& window);
    static void closeAbout(MainWindow& window);

    // The folder is made in init and released in cleanup, so no test sees another's settings.
    GuiWorkingFolder m_folder;
    // Reset in init so that openedUrls starts empty for each test.
    FakePlatform m_platform;
};

void AboutWindowTest::init() {
    QVERIFY(m_folder.make());
    m_platform = FakePlatform();
}

void AboutWindowTest::cleanup() {
    m_folder.release();
}

std::unique_ptr<MainWindow> AboutWindowTest::start(const LocalServer* server,
                                                   const std::string& languageFile) {
    // Without a server, the update host is kClosedHost as well, so the download fails; this gives
    // the "unreachable" row.
    if (!m_folder.prepare(1, 1, kClosedHost, server ? server->hostText() : kClosedHost))
        return nullptr;
    // Lang is written under the filepath group before startMainWindow, so the main window starts
    // in that language. A failed write returns null, which the callers' QVERIFY reports.
    KeyFile settings;
    keyFileOpen(settings, kSettingsFile);
    keyFileSelectGroup(settings, "filepath");
    keyFileWriteText(settings, "Lang", languageFile);
    if (!keyFileClose(settings))
        return nullptr;
    return startMainWindow(m_platform);
}

AboutWindow* AboutWindowTest::openAbout(MainWindow& window) {
    window.findChild<QToolButton*>(QStringLiteral("aboutButton"))->click();
    // The long wait covers the version download, which runs before the About window exists.
    if (!QTest::qWaitFor([&] { return window.aboutWindow() != nullptr; }, 40000))
        return nullptr;
    AboutWindow* about = window.aboutWindow();
    // The fade-in wait uses QTest's default timeout; if the fade has not ended by then, the result
    // is null.
    return QTest::qWaitFor([&] { return !about->isFading(); }) ? about : nullptr;
}

void AboutWindowTest::closeAbout(MainWindow& window) {
    // This only clicks; the window fades out first, so callers must wait for aboutWindow() to
    // become null.
    window.aboutWindow()->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
}

void AboutWindowTest::message_data() {
    QTest::addColumn<std::string>("reply"); // empty: nothing listens
    QTest::addColumn<std::string>("language");
    QTest::addColumn<std::string>("shown");

    // newer advertises one version above the program's own, and current advertises exactly the
    // program's version.
    const std::string newer = httpReply("200 OK", document(kProgramVersionNumber + 1));
    const std::string current = httpReply("200 OK", document(kProgramVersionNumber));
    QTest::newRow("newer, rus.lng")
        << newer << std::string("rus.lng") << std::string("Russian new");
    QTest::newRow("newer, other") << newer << std::string("eng.lng") << std::string("English new");
    QTest::newRow("current, rus.lng, ^ breaks the line")
        << current << std::string("rus.lng") << std::string("Russian\ncurrent");
    QTest::newRow("current, other")
        << current << std::string("eng.lng") << std::string("English current");
    QTest::newRow("unreachable") << std::string() << std::string("eng.lng")
                                 << english(Text::UpdateServerUnreachable).toStdString();
    // A 404 with an HTML body is expected to leave the message box empty.
    QTest::newRow("not JSON") << httpReply("404 Not Found", "<html>gone</html>")
                              << std::string("eng.lng") << std::string();
    // A 400-character message must appear whole, showing that it is not cut at 128 bytes.
    const std::string longMessage(400, 'm');
    QTest::newRow("over 128 bytes")
        << httpReply("200 OK", R"({"lastversion":1,"msjENG":")" + longMessage + R"("})")
        << std::string("eng.lng") << longMessage;
}

void AboutWindowTest::message() {
    QFETCH(std::string, reply);
    QFETCH(std::string, language);
    QFETCH(std::string, shown);

    std::unique_ptr<LocalServer> server;
    // An empty reply leaves no server, so start points the main window at the closed host.
    if (!reply.empty())
        server = std::make_unique<LocalServer>(LocalServer::Options{headersArrived, {{reply}}});
    auto window = start(server.get(), language);
    QVERIFY(window);
    AboutWindow* about = openAbout(*window);
    QVERIFY(about);
    QCOMPARE(about->findChild<QPlainTextEdit*>(QStringLiteral("messagePlainTextEdit"))
                 ->toPlainText()
                 .toStdString(),
             shown);
    // rfind with position 0 is a prefix test: the request must begin with this request line.
    if (server)
        QVERIFY(server->request().rfind("GET /version.txt HTTP/1.1\r\n", 0) == 0);
}

void AboutWindowTest::looksAsDesigned() {
    auto window = start(nullptr);
    QVERIFY(window);
    AboutWindow* about = openAbout(*window);
    QVERIFY(about);
    QCOMPARE(about->size(), QSize(350, 180));
    QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about->windowTitle(), english(Text::AboutTip));
    QCOMPARE(about->palette().color(QPalette::Window), QColor(0, 0, 0));
    QCOMPARE(about->geometry().center(), window->frameGeometry().center());
    // Full opacity confirms that the fade-in ran to its end.
    QCOMPARE(about->alpha(), 255);

    auto* name = about->findChild<QLabel*>(QStringLiteral("nameLabel"));
    QCOMPARE(name->text(),
             QStringLiteral("KRV Vovudar Eviriru ") + QLatin1String(kProgramVersionText));
    QCOMPARE(name->font().family(), QStringLiteral("Arial"));
    QCOMPARE(name->font().pointSize(), 12);
    QVERIFY(name->font().bold());
    QCOMPARE(name->palette().color(QPalette::WindowText), QColor(111, 174, 47));
    auto* description = about->findChild<QLabel*>(QStringLiteral("descriptionLabel"));
    QCOMPARE(description->text(), english(Text::ProgramDescription));
    QCOMPARE(description->font().pointSize(), 8);
    auto* messageBox = about->findChild<QPlainTextEdit*>(QStringLiteral("messagePlainTextEdit"));
    QVERIFY(messageBox->isReadOnly());
    QCOMPARE(messageBox->palette().color(QPalette::Text), QColor(255, 255, 255));
    QCOMPARE(messageBox->palette().color(QPalette::Base), QColor(0, 0, 0));
    QVERIFY(!about->findChild<QLabel*>(QStringLiteral("creditLabel"))->text().isEmpty());

    // The version notice's tooltip stays on the button.
    QCOMPARE(window->findChild<QToolButton*>(QStringLiteral("aboutButton"))->toolTip(),
             english(Text::AboutTip));
}

// The reply is held back by 600 ms. Meanwhile the main window must be disabled and show the busy
// cursor, yet a zero-delay timer must still fire, proving that the event loop turns.
void AboutWindowTest::downloadKeepsTheProgramRunning() {
    // The server answers late; meanwhile the event loop must keep running.
    LocalServer server(
        {headersArrived,
         {{httpReply("200 OK", document(kProgramVersionNumber)), std::chrono::milliseconds(600)}}});
    auto window = start(&server);
    QVERIFY(window);
    auto* button = window->findChild<QToolButton*>(QStringLiteral("aboutButton"));
    button->click();
    QVERIFY(!window->isEnabled());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!window->aboutWindow());
    // A second click while the download runs starts nothing.
    window->openAbout();

    QTRY_VERIFY_WITH_TIMEOUT(window->aboutWindow(), 40000);
    QVERIFY(!QApplication::overrideCursor());
    QTRY_VERIFY(!window->aboutWindow()->isFading());
    // Exactly one visible About window shows that the second openAbout call made no duplicate.
    QCOMPARE(visibleAboutWindows(), 1);
    // The main window stays disabled while the About window is shown, even though the busy cursor
    // is gone.
    QVERIFY(!window->isEnabled());

    closeAbout(*window);
    QTRY_VERIFY(!window->aboutWindow());
    QVERIFY(window->isEnabled());
    QCOMPARE(visibleAboutWindows(), 0);
}

void AboutWindowTest::inputIsIgnoredWhileFading() {
    // The settings window stays usable beside the About window, except
    // while a fade runs.
    auto window = start(nullptr);
    QVERIFY(window);
    window->openSettings();
    auto* save = window->settingsWindow()->findChild<QPushButton*>(QStringLiteral("saveButton"));
    window->findChild<QToolButton*>(QStringLiteral("aboutButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->aboutWindow(), 40000);
    AboutWindow* about = window->aboutWindow();
    // If the fade-in has already ended, the first check is skipped, because a click then could not
    // show that input is blocked.
    if (about->isFading()) {
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(about->isFading()); // else the click came too late to tell
        QVERIFY(window->settingsWindow());
    }
    QTRY_VERIFY(!about->isFading());

    // The close button fades the window out; clicks meanwhile go nowhere.
    auto* closeButton = about->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QTest::mouseClick(closeButton, Qt::LeftButton);
    // Closing starts a fade-out rather than closing at once. The save click during it must leave
    // the settings window open.
    QVERIFY(about->isFading());
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(window->settingsWindow());
    QTRY_VERIFY(!window->aboutWindow());
    QVERIFY(window->isEnabled());

    // Once the About window has gone, the same click saves and closes the settings window.
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!window->settingsWindow());
}

void AboutWindowTest::linkOpensTheProgramPage() {
    auto window = start(nullptr);
    QVERIFY(window);
    AboutWindow* about = openAbout(*window);
    QVERIFY(about);
    auto* link = about->findChild<QLabel*>(QStringLiteral("linkLabel"));
    QCOMPARE(link->text(), english(Text::ProjectPage));
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(57, 131, 253));
    // The local, scene and global positions are all (5, 5). Hovering turns the link red, and
    // leaving restores the link colour.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(link, &enter);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(57, 131, 253));

    QTest::mouseClick(link, Qt::LeftButton);
    // The URL goes through FakePlatform, which records it, and the About window stays open.
    QCOMPARE(m_platform.openedUrls, std::vector<std::string>{kProgramPageUrl});
    QCOMPARE(window->aboutWindow(), about);
}

void AboutWindowTest::windowManagerCloseEnablesTheMainWindow() {
    auto window = start(nullptr);
    QVERIFY(window);
    AboutWindow* about = openAbout(*window);
    QVERIFY(about);
    // No title bar, but a window manager may still ask; it leaves as the
    // close button does instead of leaving the main window disabled.
    about->close();
    QTRY_VERIFY(!window->aboutWindow());
    QVERIFY(window->isEnabled());
}

void AboutWindowTest::keyboardCloses() {
    auto window = start(nullptr);
    QVERIFY(window);
    // Both keys reuse one main window, so each close must leave the About window ready to open
    // again.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        AboutWindow* about = openAbout(*window);
        QVERIFY(about);
        // The window must be active before the key click for focus to reach the close button.
        QVERIFY(QTest::qWaitForWindowActive(about));
        // The close button has the focus, so Space presses it; Escape closes
        // the window whatever has the focus.
        auto* closeButton = about->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QTRY_COMPARE(QApplication::focusWidget(), closeButton);
        QTest::keyClick(closeButton, key);
        QTRY_VERIFY(!window->aboutWindow());
        QVERIFY(window->isEnabled());
    }
}

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(AboutWindowTest)
#include "aboutwindow_test.moc"
