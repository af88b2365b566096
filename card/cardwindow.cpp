/*
 * Builds and runs the battle card window for one replay. create() reads the detail, then either
 * shows a message and returns null or hands the detail to build(). build() fills the window in a
 * fixed order: the rosters in a splitter, the figures group with its labels and fields, the four
 * lower group boxes with their lists, and finally the placement. All positions come from constants
 * for an 800x600 layout, and resizeEvent() rescales them from the window's current size. The
 * roster viewports report to eventFilter(), which passes hover and clicks to each side's
 * RosterModel, and closing emits closed() once with the vehicle code and price text.
 */
#include "card/cardwindow.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>

#include "base/charset.h"
#include "base/language.h"
#include "card/rostermodel.h"
#include "platform/platform.h"
#include "ui/uitext.h"

namespace {

// Height of every figure label and field; roster rows and the roster header use kRowHeight
// instead.
constexpr int kFieldHeight = 15;
constexpr int kRowHeight = 17;
// Where the two rosters sit in the 800x600 layout; resizeEvent grows this rectangle by the
// window's growth in both directions.
constexpr QRect kSplitterRect(10, 125, 780, 235);
constexpr int kSplitterBar = 7;
// Starting width of the left roster; the right roster gets the rest, 780 - 400 - 7 = 373.
constexpr int kSplitterStart = 400;
constexpr QRect kFiguresRect(10, 5, 780, 112);
constexpr QPoint kPlaceWithoutActiveWindow(451, 59);
// Background of the player's own name field; the other read-only fields take the window colour.
constexpr QColor kPlayerFieldColour(181, 255, 213);

// The grid of player figures: label and field, positions in the 800x600 layout.
struct FieldLayout {
    DetailField field;
    // labelY is also the top of the field. labelX + labelWidth is where the right-aligned label
    // text ends.
    int labelX, labelY, labelWidth;
    bool bold;
    int fieldX, fieldWidth;
};

// One entry per detail field, in the order the labels and then the fields are created;
// visibleLabelWidth compares entries that share a labelY.
constexpr FieldLayout kFieldLayout[kDetailFieldCount] = {
    {DetailField::Player, 30, 25, 40, true, 75, 130},
    {DetailField::Map, 36, 45, 35, false, 75, 130},
    {DetailField::Result, 12, 65, 60, false, 75, 130},
    {DetailField::Frags, 15, 85, 55, false, 75, 130},
    {DetailField::Nation, 205, 25, 60, false, 270, 130},
    {DetailField::Vehicle, 220, 45, 45, false, 270, 110},
    {DetailField::Experience, 225, 65, 40, true, 270, 130},
    {DetailField::Credits, 205, 85, 60, true, 270, 130},
    {DetailField::Shots, 400, 25, 100, false, 505, 60},
    {DetailField::ShellPrice, 380, 45, 120, false, 505, 90},
    {DetailField::AmmoCost, 405, 65, 95, false, 505, 90},
    {DetailField::Repair, 450, 85, 50, false, 505, 90},
    {DetailField::DamageReceived, 535, 25, 160, false, 700, 84},
    {DetailField::NetCredits, 605, 45, 90, true, 700, 84},
    {DetailField::Date, 605, 85, 30, false, 635, 144},
};

// Uses a column title where the main list has a matching column, and the card's own text
// otherwise; the final empty return covers values outside the enum.
std::string labelText(const LanguageTable& texts, DetailField field) {
    switch (field) {
    case DetailField::Player:
        return texts.text(Text::PlayerLabel);
    case DetailField::Map:
        return columnTitle(texts, ColMapTitle);
    case DetailField::Result:
        return texts.text(Text::ResultLabel);
    case DetailField::Frags:
        return columnTitle(texts, ColFrags);
    case DetailField::Nation:
        return columnTitle(texts, ColNationTitle);
    case DetailField::Vehicle:
        return columnTitle(texts, ColVehicleTitle);
    case DetailField::Experience:
        return columnTitle(texts, ColXpText);
    case DetailField::Credits:
        return columnTitle(texts, ColCredits);
    case DetailField::Shots:
        return texts.text(Text::ShotsHits);
    case DetailField::ShellPrice:
        return texts.text(Text::ShellPrice);
    case DetailField::AmmoCost:
        return texts.text(Text::AmmoSpent);
    case DetailField::Repair:
        return columnTitle(texts, ColRepair);
    case DetailField::DamageReceived:
        return texts.text(Text::DamageTaken);
    case DetailField::NetCredits:
        return columnTitle(texts, ColNetCredits);
    case DetailField::Date:
        return texts.text(Text::DateLabel);
    }
    return {};
}

// The positions were laid out for a narrow 8-point font: a label whose
// text is wider than its place (a long translation, a wider system font) is
// set a little smaller rather than cut off.
void fitToWidth(QLabel* label, int width) {
    QFont font = label->font();
    constexpr double kSmallest = 6.0;
    // Steps down half a point at a time until the text fits or 6 points is reached, so an 8-point
    // label shrinks at most four times and may still overflow.
    while (QFontMetrics(font).horizontalAdvance(label->text()) > width &&
           font.pointSizeF() > kSmallest)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

// The part of a label's place that no field of its row covers: the damage
// label starts under the shots field.
int visibleLabelWidth(const FieldLayout& label) {
    // Moves the left edge past each field on the same row that overlaps what is left. For the
    // damage label (535 to 695 on row 25), the shots field ending at 565 leaves 695 - 565 = 130
    // pixels.
    const int right = label.labelX + label.labelWidth;
    int left = label.labelX;
    for (const FieldLayout& other : kFieldLayout) {
        const int end = other.fieldX + other.fieldWidth;
        if (other.labelY == label.labelY && other.fieldX < right && end > left)
            left = std::min(right, end);
    }
    return right - left;
}

QColor qColour(Rgb rgb) {
    // Rgb packs red, green and blue as 0xRRGGBB.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Shared by the rosters and the event lists: fixed 17-pixel rows, whole-row single selection, and
// no editing or wrapping.
void compactRows(QTableView* view) {
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
}

// One of the lower lists: rows of texts on one background, no header.
QTableWidget* makeEventList(QWidget* parent, const QString& name, const QRect& rect,
                            const std::vector<int>& widths,
                            const std::vector<std::vector<std::string>>& rows, Rgb background) {
    // Sized up front to one row per entry and one column per width; the parent owns the list, and
    // the list owns its items.
    auto* list =
        new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(widths.size()), parent);
    list->setObjectName(name);
    list->setGeometry(rect);
    compactRows(list);
    list->horizontalHeader()->hide();
    list->setShowGrid(false);
    for (size_t c = 0; c < widths.size(); ++c)
        list->setColumnWidth(static_cast<int>(c), widths[c]);
    // A single column, as for the achievements, fills the list's whole width.
    if (widths.size() == 1)
        list->horizontalHeader()->setStretchLastSection(true);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(uiText(rows[r][c]));
            item->setToolTip(item->text()); // the lists are narrow
            // kDefaultColour leaves the view's own background.
            if (background != kDefaultColour)
                item->setBackground(qColour(background));
            list->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    return list;
}

std::vector<std::vector<std::string>> eventTexts(const std::vector<EventRow>& rows) {
    std::vector<std::vector<std::string>> out;
    out.reserve(rows.size());
    for (const EventRow& row : rows)
        out.push_back({row.vehicle, row.player});
    return out;
}

} // namespace

CardWindow::CardWindow(const TeamLinks& links, Platform& platform)
    : QWidget(nullptr, Qt::Window)
    , m_links(links)
    , m_platform(platform) {
    // The object is deleted after it closes, so a pointer to it must not be used once closed() has
    // been emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("cardWindow"));
    // The positions are those of a layout made for an 8-point font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // Escape closes the card whichever of its widgets has the focus: as a
    // shortcut, and as a key press the focused widget passes on.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

CardWindow* CardWindow::create(const std::string& path, ReplayContext& context, TeamLinks& links,
                               Platform& platform, QWidget* messageParent) {
    const LanguageTable& texts = *context.texts;
    const BattleDetail detail = readBattleDetail(path, context, links);
    // Only these two kinds stop here; every other kind goes on to build().
    if (detail.kind == ReplayKind::Unreadable || detail.kind == ReplayKind::NotReplay) {
        const QString text = detail.kind == ReplayKind::Unreadable
                                 ? uiText(texts.text(Text::ReplayUnreadable)) + uiPath(path)
                                 : uiText(texts.text(Text::NotReplay));
        // The message is parented to messageParent, and the null result tells the caller that no
        // window exists.
        platform.showMessage(messageParent, Platform::Icon::Information,
                             QStringLiteral("Information"), text);
        return nullptr;
    }
    return build(detail, texts, links, platform);
}

CardWindow* CardWindow::build(const BattleDetail& detail, const LanguageTable& texts,
                              const TeamLinks& links, Platform& platform) {
    // The steps run in this order for a reason. buildFigures creates the four lower group boxes
    // before buildEventLists creates their lists, so each list lies above its box, and m_lower
    // holds the boxes first and the lists after.
    auto* card = new CardWindow(links, platform);
    card->setWindowTitle(uiText(texts.text(Text::CardTitle)));
    card->resize(kWidth, kHeight);
    // Kept for the closed() signal, which reports it together with the price.
    card->m_vehicleCode = detail.priceKey;
    card->buildRosters(detail, texts);
    card->buildFigures(detail, texts);
    card->buildEventLists(detail, texts);
    card->placeOverActiveWindow();
    return card;
}

void CardWindow::buildRosters(const BattleDetail& detail, const LanguageTable& texts) {
    const std::array<QString, kRosterColumns> left = {
        uiText(texts.text(Text::RosterNumber)),      uiText(columnTitle(texts, ColAliveMark)),
        uiText(columnTitle(texts, ColPlayerName)),   uiText(texts.text(Text::Clan)),
        uiText(columnTitle(texts, ColVehicleTitle)), uiText(columnTitle(texts, ColFrags)),
    };
    std::array<QString, kRosterColumns> right;
    // The right roster mirrors the left: frags in column 0, the hidden alive column at 4, and the
    // number at 5.
    std::reverse_copy(left.begin(), left.end(), right.begin());

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("rosterSplitter"));
    m_splitter->setGeometry(kSplitterRect);
    m_splitter->setHandleWidth(kSplitterBar);
    m_splitter->setChildrenCollapsible(true);
    for (RosterSide side : {RosterSide::Left, RosterSide::Right}) {
        const bool isLeft = side == RosterSide::Left;
        auto* view = new QTableView(m_splitter);
        view->setObjectName(isLeft ? QStringLiteral("leftRosterView")
                                   : QStringLiteral("rightRosterView"));
        // The view is the model's parent, so the model is deleted with its view.
        auto* model = new RosterModel(side, detail.roster(side), isLeft ? left : right, view);
        view->setModel(model);
        compactRows(view);
        view->setShowGrid(true);
        view->setMouseTracking(true);
        // Mouse events arrive at the viewport, not the view, so the filter is installed there.
        view->viewport()->installEventFilter(this);
        view->setMinimumSize(0, 0);

        QHeaderView* header = view->horizontalHeader();
        header->setSortIndicatorShown(false);
        header->setSectionsClickable(true);
        header->setHighlightSections(false);
        header->setFixedHeight(kRowHeight + 2);
        // Number column on the left, frags on the right: fitted to the header.
        const int widths[kRosterColumns] = {header->sectionSizeHint(0), 0, 110, 50, 110, 50};
        for (int c = 0; c < kRosterColumns; ++c) {
            const int width = isLeft ? widths[c] : widths[kRosterColumns - 1 - c];
            if (width == 0)
                view->setColumnHidden(c, true);
            else
                view->setColumnWidth(c, width);
        }
        if (!isLeft)
            view->setColumnWidth(0, header->sectionSizeHint(0));
        // Header clicks go straight to the model's own sort; because the model is the context
        // object, the connection ends when the model is deleted.
        connect(header, &QHeaderView::sectionClicked, model,
                [model](int column) { model->sortByHeader(column); });

        m_splitter->addWidget(view);
        // Either roster can be dragged shut, giving the other the full width.
        m_splitter->setCollapsible(isLeft ? 0 : 1, true);
        m_rosterViews[isLeft ? 0 : 1] = view;
        m_rosters[isLeft ? 0 : 1] = model;
    }
    m_splitter->setSizes({kSplitterStart, kSplitterRect.width() - kSplitterStart - kSplitterBar});
}

void CardWindow::buildFigures(const BattleDetail& detail, const LanguageTable& texts) {
    auto* figures = new QGroupBox(uiText(texts.text(Text::YourBattle)), this);
    figures->setObjectName(QStringLiteral("figuresGroupBox"));
    figures->setGeometry(kFiguresRect);
    m_figuresBox = figures;

    // The lower group boxes in the 800x600 layout; they are also added to m_lower so that
    // resizeEvent can move them.
    const struct {
        const char* name;
        Text caption;
        QRect rect;
    } lowerBoxes[] = {
        {"spottedGroupBox", Text::Spotted, QRect(10, 375, 220, 210)},
        {"destroyedGroupBox", Text::Destroyed, QRect(237, 375, 219, 210)},
        {"damagedGroupBox", Text::Damaged, QRect(463, 375, 210, 210)},
        {"achievementsGroupBox", Text::Achievements, QRect(680, 375, 113, 210)},
    };
    for (const auto& box : lowerBoxes) {
        auto* group = new QGroupBox(uiText(texts.text(box.caption)), this);
        group->setObjectName(QLatin1String(box.name));
        group->setGeometry(box.rect);
        m_lower.push_back({group, box.rect});
    }

    // The window's own 8-point face in bold: a second family for four labels
    // would only be substituted by another face than the rest.
    QFont bold = font();
    bold.setBold(true);
    // All labels are created first, then all fields.
    for (const FieldLayout& layout : kFieldLayout) {
        auto* label = new QLabel(uiText(labelText(texts, layout.field)), this);
        label->setGeometry(layout.labelX, layout.labelY, layout.labelWidth, kFieldHeight);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (layout.bold)
            label->setFont(bold);
        // Fitted to the part not covered by another field, not to the full labelWidth.
        fitToWidth(label, visibleLabelWidth(layout));
    }
    for (const FieldLayout& layout : kFieldLayout) {
        const QString name = QLatin1String(detailFieldName(layout.field));
        auto* field = new QLineEdit(uiText(detail.field(layout.field)), this);
        field->setObjectName(name + QStringLiteral("LineEdit"));
        field->setGeometry(layout.fieldX, layout.labelY, layout.fieldWidth, kFieldHeight);
        field->setFrame(false);
        // Shows the start of any text longer than the field.
        field->setCursorPosition(0);
        QPalette palette = field->palette();
        // The shell price is the only editable field: digits only, at most 12 of them, and kept in
        // m_price for priceText() to read.
        if (layout.field == DetailField::ShellPrice) {
            field->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), field));
            field->setToolTip(uiText(texts.text(Text::ShellPriceTip)));
            field->setMaxLength(12);
            m_price = field;
        } else {
            // Read-only fields read like text on the window; the whole text
            // shows as a tooltip where the field is too narrow for it.
            field->setReadOnly(true);
            field->setToolTip(field->text());
            palette.setColor(QPalette::Base, layout.field == DetailField::Player
                                                 ? kPlayerFieldColour
                                                 : palette.color(QPalette::Window));
            field->setPalette(palette);
        }
    }
}

void CardWindow::buildEventLists(const BattleDetail& detail, const LanguageTable& texts) {
    (void)texts; // the lists show no header row
    auto add = [this](QWidget* list, const QRect& rect) { m_lower.push_back({list, rect}); };
    // Each list sits inside its group box, 7 pixels in from the left and 16 down; for example, the
    // spotted list at (17, 391) sits inside the box at (10, 375).
    const QRect spotted(17, 391, 205, 185);
    const QRect destroyed(244, 391, 205, 185);
    const QRect damaged(471, 391, 195, 185);
    const QRect achievements(687, 391, 99, 185);
    add(makeEventList(this, QStringLiteral("spottedView"), spotted, {100, 100},
                      eventTexts(detail.spotted), kSpottedBackground),
        spotted);
    add(makeEventList(this, QStringLiteral("destroyedView"), destroyed, {100, 100},
                      eventTexts(detail.destroyed), kDestroyedBackground),
        destroyed);
    add(makeEventList(this, QStringLiteral("damagedView"), damaged, {100, 90},
                      eventTexts(detail.damaged), kDamagedBackground),
        damaged);
    // Each achievement is a single text, so each row has a single cell.
    std::vector<std::vector<std::string>> achievementRows;
    for (const std::string& text : detail.achievements)
        achievementRows.push_back({text});
    add(makeEventList(this, QStringLiteral("achievementsView"), achievements, {99}, achievementRows,
                      kDefaultColour),
        achievements);
}

void CardWindow::placeOverActiveWindow() {
    const QWidget* active = QApplication::activeWindow();
    if (!active) {
        move(kPlaceWithoutActiveWindow);
        return;
    }
    // Centres the 800x600 size on the active window, clamped so neither coordinate goes below 0.
    // For example, a centre of (300, 200) gives (-100, -100), which is placed at (0, 0).
    const QPoint topLeft = active->geometry().center() - QPoint(kWidth / 2, kHeight / 2);
    move(std::max(0, topLeft.x()), std::max(0, topLeft.y()));
}

std::string CardWindow::priceText() const {
    // Converts the field's current UTF-8 text to Windows-1251 on each call.
    return utf8ToCp1251(m_price->text().toStdString());
}

RosterModel* CardWindow::roster(RosterSide side) const {
    // Index 0 holds the left side and 1 the right, as filled in by buildRosters.
    return m_rosters[side == RosterSide::Left ? 0 : 1];
}

QTableView* CardWindow::rosterView(RosterSide side) const {
    return m_rosterViews[side == RosterSide::Left ? 0 : 1];
}

void CardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the splitter takes the growth in height. The figures box keeps its height, and the
    // lower widgets keep theirs and move down by grownY.
    const int grownX = width() - kWidth;
    const int grownY = height() - kHeight;
    // Horizontal positions and widths scale by the width ratio. At 1000 pixels wide, f = 1.25, so
    // the figures box starts at lround(12.5) = 13 and is 975 wide.
    const double f = static_cast<double>(width()) / kWidth;
    auto scaled = [f](int value) { return static_cast<int>(std::lround(value * f)); };

    // The splitter grows both ways and keeps its bar in proportion.
    const QList<int> sizes = m_splitter->sizes();
    const int before = sizes.value(0) + sizes.value(1);
    m_splitter->setGeometry(kSplitterRect.x(), kSplitterRect.y(),
                            std::max(0, kSplitterRect.width() + grownX),
                            std::max(0, kSplitterRect.height() + grownY));
    // Keeps the left roster's share of the width. Sizes of 400 and 373 in a splitter grown to 980
    // give after = 973 and left = lround(400 * 973 / 773) = 503. When both sizes are 0, the split
    // is left to the splitter.
    if (before > 0) {
        const int after = std::max(0, m_splitter->width() - kSplitterBar);
        const int left = static_cast<int>(std::lround(double(sizes.value(0)) * after / before));
        m_splitter->setSizes({left, after - left});
    }
    m_figuresBox->setGeometry(scaled(kFiguresRect.x()), kFiguresRect.y(),
                              scaled(kFiguresRect.width()), kFiguresRect.height());
    for (const Scaled& item : m_lower)
        item.widget->setGeometry(scaled(item.created.x()), item.created.y() + grownY,
                                 scaled(item.created.width()), item.created.height());
}

bool CardWindow::eventFilter(QObject* watched, QEvent* event) {
    for (RosterSide side : {RosterSide::Left, RosterSide::Right}) {
        QTableView* view = rosterView(side);
        // Both views are compared by pointer; before buildRosters has run they are null, and every
        // event falls through to the base class.
        if (!view || watched != view->viewport())
            continue;
        RosterModel* model = roster(side);
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QModelIndex index =
                view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // -1 marks no cell, as when the pointer is over empty space below the last row.
            model->setHoveredCell(index.isValid() ? index.row() : -1,
                                  index.isValid() ? index.column() : -1);
            break;
        }
        case QEvent::Leave:
            model->setHoveredCell(-1, -1);
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only the left button opens a link; the press still reaches the view afterwards.
            if (mouse->button() == Qt::LeftButton)
                openPlayerLink(side, view->indexAt(mouse->position().toPoint()));
            break;
        }
        default:
            break;
        }
        // The list's own handling follows: selection and scrolling as usual.
        return false;
    }
    // Objects other than the two viewports get the base handling.
    return QWidget::eventFilter(watched, event);
}

void CardWindow::openPlayerLink(RosterSide side, const QModelIndex& index) {
    // Null unless the index is a name cell of that roster.
    const std::string* name = roster(side)->nameAt(index);
    if (!name)
        return;
    // A name missing from that side's table opens nothing.
    const auto& table = m_links.of(side);
    const auto found = table.find(*name);
    if (found == table.end())
        return;
    m_platform.openUrl(playerPageUrl(found->second, *name));
}

void CardWindow::keyPressEvent(QKeyEvent* event) {
    // Catches an Escape that a focused child passes on; the shortcut covers the other cases.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardWindow::closeEvent(QCloseEvent* event) {
    // closeEvent can run more than once; the flag limits closed() to a single emission carrying
    // the vehicle code and current price text.
    if (!m_closed) {
        m_closed = true;
        emit closed(m_vehicleCode, priceText());
    }
    event->accept();
}
