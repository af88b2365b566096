#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "app/mainwindow.h"
#include "base/keyfile.h"
#include "card/cardwindow.h"
#include "cli/demo.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"

// The battle card as the main window opens and closes it.
class CardWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_folder.make());
        m_platform = FakePlatform();
    }
    void cleanup() { m_folder.release(); }

    void f3OpensOneCard();
    void cardThatCannotShowRearmsKey();
    void cardClosingStoresPrice_data();
    void cardClosingStoresPrice();

private:
    GuiWorkingFolder m_folder;
    FakePlatform m_platform;
};

void CardWindowTest::f3OpensOneCard() {
    QVERIFY(m_folder.prepare(6, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    const int finished = rowOfKind(list, ReplayKind::Finished);
    QVERIFY(finished >= 0);
    auto countCards = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CardWindow*>(w) && w->isVisible())
                ++n;
        return n;
    };

    // No current row: nothing.
    QTest::keyClick(list.view(), Qt::Key_F3);
    QCOMPARE(countCards(), 0);

    list.selectRows({finished});
    QTest::keyPress(list.view(), Qt::Key_F3);
    QCOMPARE(countCards(), 1);
    QVERIFY(!window->isEnabled());
    QVERIFY(!window->isCardKeyArmed());
    CardWindow* card = window->cardWindow();
    QCOMPARE(card->windowTitle(), english(Text::CardTitle));

    // While the card is open, F3 opens no second card.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(list.view(), &press);
    QCOMPARE(countCards(), 1);

    QTest::keyClick(card, Qt::Key_Escape);
    QTRY_COMPARE(countCards(), 0);
    QVERIFY(window->isEnabled());
    QVERIFY(window->isCardKeyArmed());

    // The key still held after the card closed repeats: no new card.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(list.view(), &repeat);
    QCOMPARE(countCards(), 0);

    // The Card button opens one too.
    window->findChild<QToolButton*>(QStringLiteral("replaysCardButton"))->click();
    QCOMPARE(countCards(), 1);
    window->cardWindow()->close();
    QTRY_COMPARE(countCards(), 0);
    QVERIFY(window->isEnabled());
}

void CardWindowTest::cardThatCannotShowRearmsKey() {
    QVERIFY(m_folder.prepare(3, 1));
    DemoBattle junk;
    junk.kind = DemoKind::NotReplay;
    junk.notReplayStyle = 1;
    QVERIFY(writeDemoReplay(m_folder.replays + "junk.krvreplay", junk));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    const int notReplay = rowOfKind(list, ReplayKind::NotReplay);
    const int finished = rowOfKind(list, ReplayKind::Finished);
    QVERIFY(notReplay >= 0 && finished >= 0);

    list.selectRows({notReplay});
    QTest::keyClick(list.view(), Qt::Key_F3);
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].text, english(Text::NotReplay));
    QVERIFY(!window->cardWindow());
    QVERIFY(window->isEnabled());
    QVERIFY(window->isCardKeyArmed());

    // A file that went away since the scan: text 71 and the path.
    const std::string path = paths(list)[static_cast<size_t>(finished)];
    QVERIFY(QFile::remove(QString::fromStdString(path)));
    QVERIFY(!window->openCard(kReplays, finished));
    QCOMPARE(m_platform.messages.size(), size_t(2));
    QCOMPARE(m_platform.messages[1].text,
             english(Text::ReplayUnreadable) + QString::fromStdString(path));
    QVERIFY(window->isEnabled());
}

void CardWindowTest::cardClosingStoresPrice_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" when nothing is stored
    QTest::newRow("whole number") << "350"
                                  << "350";
    QTest::newRow("leading whole number 0") << "0.5"
                                            << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("number with a tail") << "12 gold"
                                        << "12 gold";
}

void CardWindowTest::cardClosingStoresPrice() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QVERIFY(m_folder.prepare(6, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    const int finished = rowOfKind(list, ReplayKind::Finished);
    QVERIFY(window->openCard(kReplays, finished));
    CardWindow* card = window->cardWindow();
    const std::string vehicle = card->vehicleCode();
    QVERIFY(!vehicle.empty());
    card->findChild<QLineEdit*>(QStringLiteral("priceLineEdit"))->setText(typed);
    card->close();
    QVERIFY(window->isEnabled());
    KeyFile settings;
    keyFileOpen(settings, kSettingsFile);
    QCOMPARE(QString::fromStdString(keyFileLookup(settings, "cenasnaryda", vehicle, "")), stored);
}

QTEST_MAIN(CardWindowTest)
#include "cardwindow_test.moc"
