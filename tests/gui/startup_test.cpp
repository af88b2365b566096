/*
 * Tests the startup steps: choosing the working folder, copying installed language files into a
 * configuration folder, writing first settings from a locale, and installing Qt's own translation.
 * Each test runs in a fresh temporary directory, which init fills with two installed language
 * files under share/, and every path is built from that root through path(). chooseWorkingFolder
 * takes the current folder, the configuration base, the home folder and the installed language
 * folder, and returns an optional choice whose folder and flags the tests inspect. QtTest runs
 * each _data slot before its test slot to supply the rows.
 */
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "app/startup.h"
#include "base/settings.h"
#include "tests/gui/guifixture.h"

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void folderWithTheProgramsFilesIsKept_data();
    void folderWithTheProgramsFilesIsKept();
    void configurationFolderIsMadeAndFilled();
    void configurationFolderFollowsTheEnvironment_data();
    void configurationFolderFollowsTheEnvironment();
    void firstSettingsFollowTheLocale_data();
    void firstSettingsFollowTheLocale();
    void qtTextsFollowTheLanguageFile();

private:
    // m_root ends with a slash, so names are given without a leading one; path("share/") gives
    // "<temp>/share/".
    std::string path(const std::string& name) const { return m_root + name; }

    // Recreated by each init. Replacing it destroys the previous QTemporaryDir, which removes its
    // directory, so no test sees another test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::string m_root;
    std::string m_data; // the language files as installed
};

void StartupTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path().toStdString() + "/";
    m_data = path("share/");
    QVERIFY(QDir().mkpath(QString::fromStdString(m_data)));
    // Both files use CRLF line ends and differ only in their text, so a copy can be matched byte
    // for byte against its source.
    writeFile(m_data + "eng.lng", "[text]\r\ntxt1 = one\r\n");
    writeFile(m_data + "rus.lng", "[text]\r\ntxt1 = odin\r\n");
}

void StartupTest::folderWithTheProgramsFilesIsKept_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("kept");
    // The settings file or any .lng file is enough to keep the current folder; any other file
    // leaves it for the configuration folder.
    QTest::newRow("Settings.ini") << "Settings.ini" << true;
    QTest::newRow("a language file") << "my.lng" << true;
    QTest::newRow("anything else") << "notes.txt" << false;
}

void StartupTest::folderWithTheProgramsFilesIsKept() {
    QFETCH(QString, file);
    QFETCH(bool, kept);
    const std::string current = path("current");
    QVERIFY(QDir().mkpath(QString::fromStdString(current)));
    // The file is empty, so only its name can decide the choice.
    writeFile(current + "/" + file.toStdString(), "");
    // The configuration base is passed here with a trailing slash and in the next test without
    // one; both are expected to give the same subfolder.
    const auto choice = chooseWorkingFolder(current, path("config/"), path("home"), m_data);
    QVERIFY(choice);
    QCOMPARE(choice->usesConfigFolder, !kept);
    QCOMPARE(choice->folder, kept ? current + "/" : path("config/vovudar-eviriru/"));
    // A kept folder gets no language files it did not have.
    QCOMPARE(exists(current + "/eng.lng"), false);
}

void StartupTest::configurationFolderIsMadeAndFilled() {
    const std::string folder = path("config/vovudar-eviriru/");
    // path("current") is never created here, so the choice falls to the configuration folder.
    // Since that folder does not exist yet, the call counts as a first start.
    auto choice = chooseWorkingFolder(path("current"), path("config"), path("home"), m_data);
    QVERIFY(choice);
    QVERIFY(choice->firstStart);
    QCOMPARE(choice->folder, folder);
    QCOMPARE(readFile(folder + "eng.lng"), readFile(m_data + "eng.lng"));
    QCOMPARE(readFile(folder + "rus.lng"), readFile(m_data + "rus.lng"));
    // 0x0077 masks the group and other bits of QFileDevice::Permissions, so the folder must carry
    // permissions for its owner only.
    QCOMPARE(QFileInfo(QString::fromStdString(folder)).permissions() & 0x0077, 0);

    // Later starts: a file the user changed since stays; a newer installed one
    // replaces an older copy.
    writeFile(folder + "eng.lng", "[text]\r\ntxt1 = mine\r\n");
    // setFileTime needs the file open. Dating the copy back one day makes the installed file,
    // rewritten just after, clearly newer, even if both writes fall in the same second.
    QFile stale(QString::fromStdString(folder + "rus.lng"));
    QVERIFY(stale.open(QIODevice::ReadWrite));
    QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addDays(-1),
                              QFileDevice::FileModificationTime));
    stale.close();
    writeFile(m_data + "rus.lng", "[text]\r\ntxt1 = dva\r\n");
    // On this second call the folder already exists, so firstStart is false. Only the newer
    // installed rus.lng replaces its copy; eng.lng, written after its source, stays as the user
    // left it.
    choice = chooseWorkingFolder(path("current"), path("config"), path("home"), m_data);
    QVERIFY(choice);
    QVERIFY(!choice->firstStart);
    QCOMPARE(readFile(folder + "eng.lng"), std::string("[text]\r\ntxt1 = mine\r\n"));
    QCOMPARE(readFile(folder + "rus.lng"), std::string("[text]\r\ntxt1 = dva\r\n"));
}

void StartupTest::configurationFolderFollowsTheEnvironment_data() {
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected"); // "-" for none
    // {root} stands for the temporary directory, which is known only when the test runs, so the
    // test slot replaces it.
    QTest::newRow("XDG_CONFIG_HOME") << "{root}xdg"
                                     << "{root}home"
                                     << "{root}xdg/vovudar-eviriru/";
    QTest::newRow("unset: ~/.config") << ""
                                      << "{root}home"
                                      << "{root}home/.config/vovudar-eviriru/";
    // A relative XDG value falls back to the home folder. A home given with a trailing slash must
    // still yield a single slash before .config.
    QTest::newRow("relative: ignored") << "xdg"
                                       << "{root}home/"
                                       << "{root}home/.config/vovudar-eviriru/";
    // With neither value usable there is nowhere to make the folder, and "-" means no choice at
    // all.
    QTest::newRow("no home either") << ""
                                    << ""
                                    << "-";
}

void StartupTest::configurationFolderFollowsTheEnvironment() {
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    const QString root = QString::fromStdString(m_root);
    xdg.replace(QStringLiteral("{root}"), root);
    home.replace(QStringLiteral("{root}"), root);
    expected.replace(QStringLiteral("{root}"), root);
    const auto choice =
        chooseWorkingFolder(path("current"), xdg.toStdString(), home.toStdString(), m_data);
    // The "-" row checks for an empty optional and returns before anything is dereferenced.
    if (expected == QLatin1String("-")) {
        QVERIFY(!choice);
        return;
    }
    QVERIFY(choice);
    QCOMPARE(QString::fromStdString(choice->folder), expected);
    // Whichever folder is chosen, the installed language files must be copied into it.
    QVERIFY(exists(choice->folder + "eng.lng"));
}

void StartupTest::firstSettingsFollowTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    // Only the Russian locale picks rus.lng; English, any other language and the C locale all get
    // eng.lng.
    QTest::newRow("Russian") << "ru_RU"
                             << "rus.lng";
    QTest::newRow("English") << "en_GB"
                             << "eng.lng";
    QTest::newRow("other") << "de_DE"
                           << "eng.lng";
    QTest::newRow("C") << "C"
                       << "eng.lng";
}

void StartupTest::firstSettingsFollowTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, language);
    const std::string settings = path("Settings.ini");
    QVERIFY(writeFirstSettings(settings, locale.toStdString()));
    QCOMPARE(QString::fromStdString(readLanguageFileName(settings)), language);
    // The same 0x0077 mask as for the folder: the settings file may have no group or other
    // permissions.
    QCOMPARE(QFileInfo(QString::fromStdString(settings)).permissions() & 0x0077, 0);
}

void StartupTest::qtTextsFollowTheLanguageFile() {
    // eng.lng installs no translation and returns false; rus.lng installs one and returns true.
    QVERIFY(!installQtTranslation(*QCoreApplication::instance(), "eng.lng"));
    QVERIFY(installQtTranslation(*QCoreApplication::instance(), "rus.lng"));
    // The standard buttons' texts come from Qt's own translation.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
