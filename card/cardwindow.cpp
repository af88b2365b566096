#include "card/cardwindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/charset.h"
#include "base/language.h"
#include "base/settings.h"
#include "platform/platform.h"
#include "replay/replayfile.h"
#include "ui/uitext.h"

namespace {

// The figures the card shows, by catalogue column; their captions are the
// column headers.
constexpr RecordColumn kShownColumns[] = {
    ColDateTime,   ColBattleType, ColMapTitle,    ColPlayerName, ColNationTitle, ColVehicleTitle,
    ColResultText, ColDuration,   ColFrags,       ColXpText,     ColCredits,     ColRepair,
    ColAmmoCost,   ColNetCredits, ColDamageDealt, ColShots,      ColHits,        ColKillerName,
};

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
        const QString text = blocks.kind == ReplayKind::Unreadable
                                 ? uiText(texts.text(Text::ReplayUnreadable)) + uiPath(path)
                                 : uiText(texts.text(Text::NotReplay));
        platform.showMessage(messageParent, Platform::Icon::Warning,
                             uiText(texts.text(Text::Attention)), text);
        return nullptr;
    }
    const ReplaySummary summary = readReplaySummary(path, context);

    auto* card = new CardWindow;
    card->setObjectName(QStringLiteral("cardWindow"));
    card->setWindowTitle(uiText(texts.text(Text::CardTitle)));
    card->m_vehicleCode =
        blocks.summary
            ? splitPlayerVehicle(jsonMember(*blocks.summary, "playerVehicle").text).vehicle
            : std::string();

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    for (RecordColumn column : kShownColumns) {
        auto* value = new QLabel(uiText(summary.record.columns[column]));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(uiText(columnTitle(texts, column)), value);
    }
    card->m_price =
        new QLineEdit(uiText(readShellPrice(context.settingsPath, card->m_vehicleCode)));
    card->m_price->setObjectName(QStringLiteral("priceLineEdit"));
    card->m_price->setToolTip(uiText(texts.text(Text::ShellPriceTip)));
    card->m_price->setMaxLength(12);
    form->addRow(uiText(texts.text(Text::ShellPrice)), card->m_price);

    auto* figures = new QGroupBox(uiText(texts.text(Text::YourBattle)));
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
