#include "card/cardwindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/charset.h"
#include "app/language.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "replay/replayfile.h"

namespace {

QString ui(const std::string& cp1251) {
    return QString::fromStdString(cp1251ToUtf8(cp1251));
}

// The code under which the shell price is stored: "playerVehicle" with every
// occurrence of the nation prefix and its "-" removed.
std::string vehicleCodeOf(const JsonValue& summary) {
    const std::string vehicle(jsonMember(summary, "playerVehicle").text);
    const size_t dash = vehicle.find('-');
    const std::string prefix =
        (dash == std::string::npos ? std::string() : vehicle.substr(0, dash)) + "-";
    std::string code;
    for (size_t i = 0; i < vehicle.size();) {
        if (vehicle.compare(i, prefix.size(), prefix) == 0) {
            i += prefix.size();
        } else {
            code += vehicle[i];
            ++i;
        }
    }
    return code;
}

// The figures the card shows, by catalogue column; their captions are the
// column headers.
constexpr RecordColumn kShownColumns[] = {
    ColDateTime,   ColBattleType, ColMapTitle,    ColPlayerName, ColNationTitle, ColVehicleTitle,
    ColResultText, ColDuration,   ColFrags,       ColXpText,     ColCredits,     ColRepair,
    ColAmmoCost,   ColNetCredits, ColDamageDealt, ColShots,      ColHits,        ColKillerName,
};

int headerText(int column) {
    return column == ColBattleType ? 87 : 17 + column;
}

} // namespace

CardWindow::CardWindow()
    : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

CardWindow* CardWindow::create(const std::string& path, ReplayContext& context, Platform& platform,
                               QWidget* messageParent) {
    const LanguageTable& texts = *context.texts;
    const ReplayBlocks blocks = readReplayBlocks(path);
    if (blocks.kind == ReplayKind::Unreadable || blocks.kind == ReplayKind::NotReplay) {
        const QString text =
            blocks.kind == ReplayKind::Unreadable
                ? ui(texts.text(71)) + QFile::decodeName(QByteArray::fromStdString(path))
                : ui(texts.text(7));
        platform.showMessage(messageParent, Platform::Icon::Warning, ui(texts.text(78)), text);
        return nullptr;
    }
    const ReplaySummary summary = readReplaySummary(path, context);

    auto* card = new CardWindow;
    card->setObjectName(QStringLiteral("cardWindow"));
    card->setWindowTitle(ui(texts.text(92)));
    card->m_vehicleCode = blocks.summary ? vehicleCodeOf(*blocks.summary) : std::string();

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    for (RecordColumn column : kShownColumns) {
        auto* value = new QLabel(ui(summary.record.columns[column]));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(ui(texts.text(headerText(column))), value);
    }
    card->m_price = new QLineEdit(ui(readShellPrice(context.settingsPath, card->m_vehicleCode)));
    card->m_price->setObjectName(QStringLiteral("priceLineEdit"));
    card->m_price->setToolTip(ui(texts.text(118)));
    card->m_price->setMaxLength(12);
    form->addRow(ui(texts.text(100)), card->m_price);

    auto* figures = new QGroupBox(ui(texts.text(95)));
    figures->setLayout(form);
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(figures);
    card->resize(420, card->sizeHint().height());
    return card;
}

std::string CardWindow::priceText() const {
    return utf8ToCp1251(m_price->text().toStdString());
}

void CardWindow::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        emit closed(m_vehicleCode, priceText());
    }
    event->accept();
}

void CardWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
