/*
 * Drives the main window through key presses, button clicks and direct calls that open and close
 * the battle card. It then checks the card's fields, rosters, colours and layout, and the shell
 * price that closing the card writes to the settings key file. Each test gets a fresh working
 * folder in init, and a FakePlatform that records message boxes and opened addresses instead of
 * showing them. Tests that need one known battle go through openKnownCard, which writes that
 * replay beside generated ones, starts the window and opens the replay's row. While a card is open
 * the main window is disabled; once the card closes, the window is enabled and the card key is
 * armed again.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "app/mainwindow.h"
#include "base/keyfile.h"
#include "card/cardwindow.h"
#include "card/rostermodel.h"
#include "cli/demo.h"
#include "replay/battledetail.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"

// The battle card as the main window opens and closes it.
class CardWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh FakePlatform per test, so the counts of recorded messages and opened addresses start
    // at zero in every test.
    void init() {
        QVERIFY(m_folder.make());
        m_platform = FakePlatform();
    }
    void cleanup() { m_folder.release(); }

    void f3OpensOneCard();
    void cardThatCannotShowRearmsKey();
    // Qt Test runs cardClosingStoresPrice once for each row this slot adds.
    void cardClosingStoresPrice_data();
    void cardClosingStoresPrice();
    void cardShowsTheBattle();
    void rosterColoursHoverAndLinks();
    void onlyWebAddressesReachTheBrowser();
    void escapeStoresPriceForTheNextScan();
    void resizeScalesTheLowerBoxes();
    void unstorableVehicleCodeStoresNothing();

private:
    // Writes the known battle into the replays folder, starts the main window
    // and opens the battle's card.
    CardWindow* openKnownCard(std::unique_ptr<MainWindow>& window);

    // Holds the replays folder and the settings file; it is made in init and released in cleanup.
    GuiWorkingFolder m_folder;
    // Collects message boxes in messages and addresses in openedUrls, which the tests read back.
    FakePlatform m_platform;
};

void CardWindowTest::f3OpensOneCard() {
    QVERIFY(m_folder.prepare(6, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    // A finished replay row is needed; the check below fails the test when none was generated.
    const int finished = rowOfKind(list, ReplayKind::Finished);
    QVERIFY(finished >= 0);
    // Counts only visible top-level CardWindow widgets, so a card that is hidden or already closed
    // does not count.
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
    // keyPress without a release leaves F3 down; the auto-repeat press sent after the card closes
    // relies on that.
    QTest::keyPress(list.view(), Qt::Key_F3);
    QCOMPARE(countCards(), 1);
    // While the card is open, the main window is disabled and the card key disarmed.
    QVERIFY(!window->isEnabled());
    QVERIFY(!window->isCardKeyArmed());
    CardWindow* card = window->cardWindow();
    QCOMPARE(card->windowTitle(), english(Text::CardTitle));

    // While the card is open, F3 opens no second card.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    // sendEvent delivers the press straight to the list's view; the count staying at one shows
    // that no second card opened.
    QApplication::sendEvent(list.view(), &press);
    QCOMPARE(countCards(), 1);

    // QTRY_ polls because the card's closing and the window's re-enabling may need turns of the
    // event loop.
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
    // Closing with close() instead of Escape also enables the main window again.
    window->cardWindow()->close();
    QTRY_COMPARE(countCards(), 0);
    QVERIFY(window->isEnabled());
}

void CardWindowTest::cardThatCannotShowRearmsKey() {
    QVERIFY(m_folder.prepare(3, 1));
    // Written as something other than a replay, so its row gets ReplayKind::NotReplay.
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
    // F3 on such a row shows exactly one Information message with the NotReplay text, opens no
    // card, and leaves the window enabled and the key armed.
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].title, QStringLiteral("Information"));
    QCOMPARE(m_platform.messages[0].text, english(Text::NotReplay));
    QVERIFY(!window->cardWindow());
    QVERIFY(window->isEnabled());
    QVERIFY(window->isCardKeyArmed());

    // A file that went away since the scan: text 71 and the path.
    const std::string path = paths(list)[static_cast<size_t>(finished)];
    QVERIFY(QFile::remove(QString::fromStdString(path)));
    // For a file deleted after the scan, openCard returns false and the message is the
    // unreadable-replay text followed by the path.
    QVERIFY(!window->openCard(kReplays, finished));
    QCOMPARE(m_platform.messages.size(), size_t(2));
    QCOMPARE(m_platform.messages[1].text,
             english(Text::ReplayUnreadable) + QString::fromStdString(path));
    QVERIFY(window->isEnabled());
}

// Each row pairs the text in the price field with what the settings file holds for the vehicle
// afterwards; "0.5" leads with 0 and stores nothing, while "12 gold" is stored as typed.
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

// setText puts text into the field without going through key input, so "12 gold" gets in; closing
// the card then decides what is written.
void CardWindowTest::cardClosingStoresPrice() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QVERIFY(m_folder.prepare(6, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    const int finished = rowOfKind(list, ReplayKind::Finished);
    QVERIFY(window->openCard(kReplays, finished));
    CardWindow* card = window->cardWindow();
    // The price is stored under this vehicle code, so an empty code would make the lookup below
    // meaningless.
    const std::string vehicle = card->vehicleCode();
    QVERIFY(!vehicle.empty());
    card->findChild<QLineEdit*>(QStringLiteral("shellPriceLineEdit"))->setText(typed);
    card->close();
    QVERIFY(window->isEnabled());
    // Read back from the file on disk after the close, with an empty string as the default when no
    // entry exists.
    KeyFile settings;
    keyFileOpen(settings, kSettingsFile);
    QCOMPARE(QString::fromStdString(keyFileLookup(settings, "cenasnaryda", vehicle, "")), stored);
}

namespace {

// Builds one roster entry, with alive as a 0 or 1 flag. Every entry gets nation korhund and code
// KH05_Kurnak unless the caller overrides them, as knownBattle does for the player.
DemoVehicle vehicle(int32_t id, const std::string& name, int32_t team, int32_t alive,
                    const std::string& clan = "") {
    DemoVehicle v;
    v.id = id;
    v.name = name;
    v.team = team;
    v.isAlive = alive;
    v.clanAbbrev = clan;
    v.nation = "korhund";
    v.vehicleCode = "KH05_Kurnak";
    return v;
}

// A fallen teammate, a foe destroyed, one spotted and damaged, one whose name
// needs encoding in an address.
DemoBattle knownBattle() {
    DemoBattle b;
    b.playerName = "Hero";
    b.mapName = "08_frostvale";
    b.gameplayType = "standoff";
    b.gameplayID = "standoff";
    b.playerNation = "merova";
    b.playerVehicleCode = "MR05_Sudrak";
    b.dateTime = "28.02.2099 21:05:09"; // newest: the first row of the list
    // Hero, Mate and Pal are on team 1 and fill the left roster; FoeA and Foe&B are on team 2 and
    // fill the right. Mate and FoeA have alive 0.
    b.vehicles = {vehicle(101, "Hero", 1, 1, "ABC"), vehicle(102, "Mate", 1, 0),
                  vehicle(103, "Pal", 1, 1), vehicle(201, "FoeA", 2, 0),
                  vehicle(202, "Foe&B", 2, 1, "XYZ")};
    // The player's entry carries the player's own nation and vehicle instead of the helper's
    // defaults.
    b.vehicles[0].nation = "merova";
    b.vehicles[0].vehicleCode = "MR05_Sudrak";
    b.isWinner = 1;
    // Credits 20000 less repair 3000 gives the card's net credits of 17000; 9 hits out of 12 shots
    // read as 12/9 (75%).
    b.credits = 20000;
    b.repair = 3000;
    b.shots = 12;
    b.hits = 9;
    // FoeA (201) is destroyed and damaged, Foe&B (202) damaged and spotted. The damaged box still
    // lists only Foe&B, so a destroyed foe is not listed there again.
    b.killed = {201};
    b.damaged = {201, 202};
    b.spotted = {202};
    b.epicAchievements = {1};
    return b;
}

// Linear search of the name column by exact text; returns -1 when no row matches, so callers check
// for >= 0.
int rowNamed(const RosterModel& model, const std::string& name) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.row(row)[static_cast<size_t>(model.nameColumn())].text == name)
            return row;
    return -1;
}

// An unset role gives an empty QVariant, and converting that yields an invalid QColor.
QColor colourAt(const RosterModel& model, int row, int column, int role) {
    return model.data(model.index(row, column), role).value<QColor>();
}

// Splits a packed 0xRRGGBB value into bytes: 0x123456 becomes red 0x12, green 0x34 and blue 0x56.
QColor rgb(Rgb value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// A move carries no pressed buttons, a press carries the left one. Events go to the viewport,
// where an item view receives its mouse input.
void sendMouse(QTableView* view, QEvent::Type type, const QPoint& at) {
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

QString fieldText(CardWindow* card, const char* name) {
    auto* field = card->findChild<QLineEdit*>(QLatin1String(name) + QStringLiteral("LineEdit"));
    return field ? field->text() : QStringLiteral("<none>");
}

} // namespace

// Returns nullptr when the folder, the replay write, the row lookup or openCard fails, and callers
// turn that into a failure. The window comes back through the reference so it outlives the call.
CardWindow* CardWindowTest::openKnownCard(std::unique_ptr<MainWindow>& window) {
    if (!m_folder.prepare(3, 1) ||
        !writeDemoReplay(m_folder.replays + "known.krvreplay", knownBattle()))
        return nullptr;
    window = startMainWindow(m_platform);
    const std::vector<std::string> listed = paths(window->list(kReplays));
    // The row index is the known file's position in paths(), which follows row order.
    const auto at = std::find(listed.begin(), listed.end(), m_folder.replays + "known.krvreplay");
    if (at == listed.end() || !window->openCard(kReplays, static_cast<int>(at - listed.begin())))
        return nullptr;
    return window->cardWindow();
}

void CardWindowTest::cardShowsTheBattle() {
    std::unique_ptr<MainWindow> window;
    CardWindow* card = openKnownCard(window);
    QVERIFY(card);
    QCOMPARE(card->windowTitle(), english(Text::CardTitle));
    QCOMPARE(card->size(), QSize(800, 600));
    // Player name followed by the clan of vehicle 101, ABC, in brackets.
    QCOMPARE(fieldText(card, "player"), QStringLiteral("Hero[ABC]"));
    QCOMPARE(fieldText(card, "result"), english(Text::Victory));
    QCOMPARE(fieldText(card, "shots"), QStringLiteral("12/9 (75%)"));
    // 20000 less 3000; a shell price of 0 adds no ammunition cost.
    QCOMPARE(fieldText(card, "netCredits"), QStringLiteral("17000"));
    auto* price = card->findChild<QLineEdit*>(QStringLiteral("shellPriceLineEdit"));
    QCOMPARE(price->geometry(), QRect(505, 45, 90, 15));
    QCOMPARE(price->toolTip(), english(Text::ShellPriceTip));
    QVERIFY(!price->isReadOnly());
    QVERIFY(card->findChild<QLineEdit*>(QStringLiteral("dateLineEdit"))->isReadOnly());
    // A bool adds as 0 or 1, so this counts every bold label on the card.
    int bold = 0;
    for (QLabel* label : card->findChildren<QLabel*>())
        bold += label->font().bold();
    QCOMPARE(bold, 4);
    QCOMPARE(card->findChild<QGroupBox*>(QStringLiteral("destroyedGroupBox"))->title(),
             english(Text::Destroyed));

    // Headers mirrored, the alive column hidden, survivors first.
    RosterModel* left = card->roster(RosterSide::Left);
    RosterModel* right = card->roster(RosterSide::Right);
    // Column 2 is the title two texts after FirstColumnTitle on the left, and Clan on the right,
    // because the two rosters mirror their columns.
    QCOMPARE(left->headerData(2, Qt::Horizontal).toString(),
             english(textAfter(Text::FirstColumnTitle, 2))); // text 20
    QCOMPARE(left->headerData(3, Qt::Horizontal).toString(), english(Text::Clan));
    QCOMPARE(right->headerData(2, Qt::Horizontal).toString(), english(Text::Clan));
    QCOMPARE(right->headerData(5, Qt::Horizontal).toString(), english(Text::RosterNumber));
    QVERIFY(card->rosterView(RosterSide::Left)->isColumnHidden(1));
    QVERIFY(card->rosterView(RosterSide::Right)->isColumnHidden(4));
    QCOMPARE(card->rosterView(RosterSide::Left)->columnWidth(2), 110);
    // The three team-1 vehicles; Mate, the fallen one, is last because survivors come first.
    QCOMPARE(left->rowCount(), 3);
    QCOMPARE(left->data(left->index(2, 2)).toString(), QStringLiteral("Mate"));
    QCOMPARE(right->data(right->index(0, 3)).toString(), QStringLiteral("Foe&B"));
    // Masked with AlignHCenter because the role may carry vertical flags as well.
    QCOMPARE(left->data(left->index(0, 5), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHCenter,
             Qt::AlignHCenter);

    // For as long as it lives, the tester fails the test on any inconsistent signal the left model
    // sends during the sort below.
    QAbstractItemModelTester tester(left, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A header click sorts by that column; the first one ascending.
    card->rosterView(RosterSide::Left)->horizontalHeader()->sectionClicked(2);
    // Ascending by name gives Hero, Mate, Pal, so survivors-first no longer holds once the user
    // sorts.
    QCOMPARE(left->data(left->index(0, 2)).toString(), QStringLiteral("Hero"));
    QCOMPARE(left->data(left->index(2, 2)).toString(), QStringLiteral("Pal"));

    auto* splitter = card->findChild<QSplitter*>(QStringLiteral("rosterSplitter"));
    QCOMPARE(splitter->geometry(), QRect(10, 125, 780, 235));
    QCOMPARE(splitter->handleWidth(), 7);
    // The left pane starts 400 pixels wide, and the resize test scales from this value.
    QCOMPARE(splitter->sizes().value(0), 400);

    auto* destroyed = card->findChild<QTableWidget*>(QStringLiteral("destroyedView"));
    // One destroyed foe, FoeA, the only id in killed.
    QCOMPARE(destroyed->rowCount(), 1);
    QCOMPARE(destroyed->item(0, 1)->text(), QStringLiteral("FoeA"));
    QCOMPARE(destroyed->item(0, 0)->background().color(), rgb(kDestroyedBackground));
    auto* damaged = card->findChild<QTableWidget*>(QStringLiteral("damagedView"));
    QCOMPARE(damaged->rowCount(), 1);
    QCOMPARE(damaged->item(0, 1)->text(), QStringLiteral("Foe&B"));
    auto* achievements = card->findChild<QTableWidget*>(QStringLiteral("achievementsView"));
    QCOMPARE(achievements->rowCount(), 1);
    // One row, titled with the text one after FirstAchievement, for epic achievement 1.
    QCOMPARE(achievements->item(0, 0)->text(), english(textAfter(Text::FirstAchievement, 1)));
    card->close();
}

void CardWindowTest::rosterColoursHoverAndLinks() {
    std::unique_ptr<MainWindow> window;
    CardWindow* card = openKnownCard(window);
    QVERIFY(card);
    RosterModel& left = *card->roster(RosterSide::Left);
    RosterModel& right = *card->roster(RosterSide::Right);
    const int hero = rowNamed(left, "Hero");
    const int mate = rowNamed(left, "Mate");
    const int foeB = rowNamed(right, "Foe&B");
    QVERIFY(hero >= 0 && mate >= 0 && foeB >= 0);
    // The player's row has its own background. Fallen Mate has grey text in plain columns, but his
    // name column keeps the link colour.
    QCOMPARE(colourAt(left, hero, 4, Qt::BackgroundRole), rgb(kPlayerBackground));
    QCOMPARE(colourAt(left, mate, 4, Qt::ForegroundRole), rgb(kGreyText));
    QCOMPARE(colourAt(left, mate, 2, Qt::ForegroundRole), rgb(kLinkText));
    QCOMPARE(colourAt(right, foeB, 1, Qt::BackgroundRole), rgb(kDamagedBackground));
    // No foreground at all for the player's column 4, so the view's default text colour applies
    // there.
    QVERIFY(!left.data(left.index(hero, 4), Qt::ForegroundRole).isValid());

    // The pointer along the name column: the cell under it red, the one left blue.
    QTableView* view = card->rosterView(RosterSide::Left);
    // visualRect is in viewport coordinates, which is what sendMouse expects.
    auto centre = [&](int row, int column) {
        return view->visualRect(left.index(row, column)).center();
    };
    sendMouse(view, QEvent::MouseMove, centre(hero, 2));
    QCOMPARE(colourAt(left, hero, 2, Qt::ForegroundRole), rgb(kHoverText));
    sendMouse(view, QEvent::MouseMove, centre(mate, 2));
    QCOMPARE(colourAt(left, hero, 2, Qt::ForegroundRole), rgb(kLinkText));
    QCOMPARE(colourAt(left, mate, 2, Qt::ForegroundRole), rgb(kHoverText));
    // Mate's clan cell is outside the name column, so no name is hovered and Mate's name goes back
    // to the link colour.
    sendMouse(view, QEvent::MouseMove, centre(mate, 3));
    QCOMPARE(colourAt(left, mate, 2, Qt::ForegroundRole), rgb(kLinkText));

    // A click on a clan cell opens nothing; on a name, the player's page.
    sendMouse(view, QEvent::MouseButtonPress, centre(mate, 3));
    QVERIFY(m_platform.openedUrls.empty());
    // A press alone opens the address: first Mate on the left, then Foe&B on the right.
    sendMouse(view, QEvent::MouseButtonPress, centre(mate, 2));
    QTableView* rightView = card->rosterView(RosterSide::Right);
    sendMouse(rightView, QEvent::MouseButtonPress,
              rightView->visualRect(right.index(foeB, 3)).center());
    const QString base = english(Text::PlayerLinkBase);
    QCOMPARE(m_platform.openedUrls.size(), size_t(2));
    QCOMPARE(QString::fromStdString(m_platform.openedUrls[0]), base + QStringLiteral("Mate"));
    // The & in Foe&B is percent-encoded as %26 in the address.
    QCOMPARE(QString::fromStdString(m_platform.openedUrls[1]), base + QStringLiteral("Foe%26B"));
    card->close();
}

// Calls the fake platform's openUrl directly. Only the http and https addresses, in either letter
// case, are handed on. A leading space, other schemes, plain text and the empty string are
// refused, and nothing is recorded for them.
void CardWindowTest::onlyWebAddressesReachTheBrowser() {
    // A player link is whatever the replay and the language file make of it;
    // the platform seam hands only web pages to the browser.
    const std::pair<const char*, bool> cases[] = {
        {"http://stats.example/p/Bob", true},
        {"HTTPS://stats.example/p/Bob", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" http://stats.example/p/Bob", false},
        {"n/a", false},
        {"", false},
    };
    for (const auto& [url, opens] : cases) {
        // Cleared every round, so the size check counts only this case's address.
        m_platform.openedUrls.clear();
        QCOMPARE(m_platform.openUrl(url), opens);
        QCOMPARE(m_platform.openedUrls.size(), size_t(opens ? 1 : 0));
    }
}

void CardWindowTest::escapeStoresPriceForTheNextScan() {
    std::unique_ptr<MainWindow> window;
    CardWindow* card = openKnownCard(window);
    QVERIFY(card);
    // A vehicle with no stored price starts at 0.
    QCOMPARE(fieldText(card, "shellPrice"), QStringLiteral("0"));
    auto* price = card->findChild<QLineEdit*>(QStringLiteral("shellPriceLineEdit"));
    price->setFocus();
    // selectAll, so the typing replaces the 0 instead of appending to it.
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("1x5")); // only digits are typed
    QCOMPARE(price->text(), QStringLiteral("15"));
    // Escape closes the card and stores the price, as close() does.
    QTest::keyClick(price, Qt::Key_Escape);
    QTRY_VERIFY(!window->cardWindow());
    QVERIFY(window->isEnabled());
    QVERIFY(window->isCardKeyArmed());
    KeyFile settings;
    keyFileOpen(settings, kSettingsFile);
    // Stored under the player's vehicle code, MR05_Sudrak, not under the helper's default code.
    QCOMPARE(keyFileLookup(settings, "cenasnaryda", "MR05_Sudrak", ""), std::string("15"));

    // The next scan and the next card use it: 15 x 12 shots.
    window->rescan(kReplays);
    QVERIFY(waitForScans(*window));
    const std::vector<std::string> listed = paths(window->list(kReplays));
    const int row = static_cast<int>(
        std::find(listed.begin(), listed.end(), m_folder.replays + "known.krvreplay") -
        listed.begin());
    // A price of 15 times 12 shots gives an ammunition cost of 180, worked out during the scan
    // itself.
    QCOMPARE(window->list(kReplays).row(row).record.columns[ColAmmoCost], std::string("180"));
    QVERIFY(window->openCard(kReplays, row));
    card = window->cardWindow();
    QCOMPARE(fieldText(card, "shellPrice"), QStringLiteral("15"));
    QCOMPARE(fieldText(card, "ammoCost"), QStringLiteral("180"));
    // 20000 - 3000 - 180 = 16820.
    QCOMPARE(fieldText(card, "netCredits"), QStringLiteral("16820"));
    card->close();
}

void CardWindowTest::resizeScalesTheLowerBoxes() {
    std::unique_ptr<MainWindow> window;
    CardWindow* card = openKnownCard(window);
    QVERIFY(card);
    auto* splitter = card->findChild<QSplitter*>(QStringLiteral("rosterSplitter"));
    card->resize(1000, 700); // f = 1.25
    // QTRY because the window system may apply the new size only after a turn of the event loop.
    QTRY_COMPARE(card->size(), QSize(1000, 700));
    // The splitter grows by the full 200 and 100 pixels, from 780 by 235 to 980 by 335, and keeps
    // its top-left corner.
    QCOMPARE(splitter->geometry(), QRect(10, 125, 980, 335));
    // Without the 7-pixel handle, the panes share 773 and then 973 pixels: 400 × 973 / 773 ≈
    // 503.5, so 503 and 504 both pass.
    QVERIFY(std::abs(splitter->sizes().value(0) - 504) <= 1); // 400 of 773, of 973 now
    // The lower boxes take exact positions from the new size, so any change in how they are scaled
    // or rounded shows up here.
    QCOMPARE(card->findChild<QGroupBox*>(QStringLiteral("figuresGroupBox"))->geometry(),
             QRect(13, 5, 975, 112));
    QCOMPARE(card->findChild<QGroupBox*>(QStringLiteral("spottedGroupBox"))->geometry(),
             QRect(13, 475, 275, 210));
    QCOMPARE(card->findChild<QTableWidget*>(QStringLiteral("achievementsView"))->geometry(),
             QRect(859, 491, 124, 185));
    // The grid keeps its place.
    QCOMPARE(card->findChild<QLineEdit*>(QStringLiteral("dateLineEdit"))->geometry(),
             QRect(635, 85, 144, 15));
    card->close();
}

void CardWindowTest::unstorableVehicleCodeStoresNothing() {
    QVERIFY(m_folder.prepare(3, 1));
    DemoBattle battle = knownBattle();
    battle.playerVehicleCode = "MR=05"; // a key line would read back as "MR"
    QVERIFY(writeDemoReplay(m_folder.replays + "odd.krvreplay", battle));
    auto window = startMainWindow(m_platform);
    const std::vector<std::string> listed = paths(window->list(kReplays));
    const auto at = std::find(listed.begin(), listed.end(), m_folder.replays + "odd.krvreplay");
    QVERIFY(at != listed.end());
    // The settings file's bytes before the card opens; an unchanged file after the close shows
    // that nothing was written.
    const std::string before = readFile(kSettingsFile);
    QVERIFY(window->openCard(kReplays, static_cast<int>(at - listed.begin())));
    CardWindow* card = window->cardWindow();
    QCOMPARE(card->vehicleCode(), std::string("MR=05"));
    card->findChild<QLineEdit*>(QStringLiteral("shellPriceLineEdit"))
        ->setText(QStringLiteral("350"));
    card->close();
    QVERIFY(window->isEnabled());
    QVERIFY(window->isCardKeyArmed());
    QCOMPARE(readFile(kSettingsFile), before);
}

// Builds a main() that creates the QApplication and runs every private slot in order.
QTEST_MAIN(CardWindowTest)
#include "cardwindow_test.moc"
