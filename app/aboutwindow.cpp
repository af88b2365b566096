/*
 * Builds a borderless, always-on-top black window showing the program's name and version, a
 * description, a read-only message and a clickable link, and fades it in and out. open() centres
 * the window and starts a fade-in. The close button, Escape and a window-manager close all lead to
 * fadeOut(). startFade(), fadeStep() and setAlpha() share m_direction, m_alpha and an elapsed
 * clock: a 1 ms timer drives the steps until alpha reaches 255 or 1, and an input dropper exists
 * for the length of each fade. closeEvent accepts only once m_closing is set after a fade-out, and
 * the window then deletes itself.
 */
#include "app/aboutwindow.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "app/inputdropper.h"
#include "base/language.h"
#include "base/version.h"
#include "platform/platform.h"
#include "ui/escape.h"
#include "ui/uitext.h"

namespace {

// The child geometries below are fixed pixel positions inside this size. The close button at x
// 330, 20 pixels wide, ends exactly at the right edge of 350.
constexpr QSize kWindowSize(350, 180);
constexpr QColor kBackground(0, 0, 0);
constexpr QColor kText(255, 255, 255);
constexpr QColor kNameColour(111, 174, 47);
constexpr QColor kLinkColour(57, 131, 253);
constexpr QColor kLinkHoverColour(255, 0, 0);
// Ours; the program carries no other credit.
constexpr char kCreditLine[] = "Made by the KRV team";

// Besides the text colour, Base and Window are forced to black, so a text edit's field and a
// label's background match the window.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Base, kBackground);
    palette.setColor(QPalette::Window, kBackground);
    widget->setPalette(palette);
}

// A text that opens an address when clicked, red while the mouse is over it.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent, std::function<void()> open)
        : QLabel(text, parent)
        , m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        setTextColour(this, kLinkColour);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        setTextColour(this, kLinkHoverColour);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setTextColour(this, kLinkColour);
        QLabel::leaveEvent(event);
    }
    // The address opens on the press, not on the release, and the event still goes on to QLabel
    // afterwards.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_open();
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> m_open;
};

// Opacity is applied only for these three platform names. Any other name makes setAlpha skip
// setWindowOpacity.
bool windowSystemHasOpacity() {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("xcb") || name == QLatin1String("windows") ||
           name == QLatin1String("cocoa");
}

} // namespace

AboutWindow::AboutWindow(Platform& platform, const LanguageTable& texts, const std::string& message)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_platform(platform) {
    // With this attribute, the close() at the end of a fade-out deletes the window, so holders of
    // a pointer to it should drop that pointer on closed().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(uiText(texts.text(Text::AboutTip)));
    setFixedSize(kWindowSize);
    setAutoFillBackground(true);
    setTextColour(this, kText);

    auto* closeButton = new QPushButton(QStringLiteral("X"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(330, 0, 20, 20);
    closeButton->setFlat(true);
    // Reachable from the keyboard: it has the focus, and Space presses it.
    closeButton->setFocusPolicy(Qt::StrongFocus);
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: black; border: 1px solid #404040; }"
                       "QPushButton:hover, QPushButton:focus { border-color: #a0a0a0; }"));
    connect(closeButton, &QPushButton::clicked, this, &AboutWindow::fadeOut);
    // Escape leaves through the same fade as the button. A second press during that fade is
    // absorbed by fadeOut's guard.
    closeOnEscape(this, [this] { fadeOut(); });

    auto label = [&](const QString& name, const QString& text, const QRect& geometry) {
        auto* widget = new QLabel(text, this);
        widget->setObjectName(name);
        widget->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        widget->setGeometry(geometry);
        return widget;
    };
    QLabel* name =
        label(QStringLiteral("nameLabel"),
              QStringLiteral("KRV Vovudar Eviriru ") + QLatin1String(kProgramVersionText),
              QRect(25, 15, 285, 25));
    name->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    setTextColour(name, kNameColour);
    QLabel* description =
        label(QStringLiteral("descriptionLabel"), uiText(texts.text(Text::ProgramDescription)),
              QRect(25, 33, 285, 40));
    description->setFont(QFont(QStringLiteral("Arial"), 8));
    description->setWordWrap(true);
    label(QStringLiteral("creditLabel"), QLatin1String(kCreditLine), QRect(100, 155, 285, 25));

    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("messagePlainTextEdit"));
    m_message->setReadOnly(true);
    m_message->setGeometry(33, 65, 285, 80);
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_message->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextColour(m_message, kText);
    QString shown = uiText(message);
    // The message arrives with CR LF breaks. They become single line feeds, so each break reaches
    // the editor as a plain newline.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_message->setPlainText(shown);

    auto* link = new LinkLabel(uiText(texts.text(Text::ProjectPage)), this,
                               [this] { m_platform.openUrl(kProgramPageUrl); });
    link->setObjectName(QStringLiteral("linkLabel"));
    link->setGeometry(60, 155, 100, 20);
    link->raise(); // over the credit line's wide box

    // Ticks are requested every millisecond, but fadeStep goes by the clock, so a slower real tick
    // rate only makes each step larger.
    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    m_fadeTimer.setInterval(1);
    connect(&m_fadeTimer, &QTimer::timeout, this, &AboutWindow::fadeStep);
}

void AboutWindow::open(const QWidget* over) {
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Centring subtracts the window's own centre from the area's centre; for 350 by 180 that is
    // about (174, 89). With no widget and no screen, the area stays an empty rectangle.
    move(area.center() - rect().center());
    // Alpha is zeroed before show() so the window never flashes at full opacity.
    setAlpha(0);
    show();
    raise();
    activateWindow();
    startFade(+1);
}

void AboutWindow::fadeOut() {
    // Ignored while any fade runs and once closing has begun, so a close request during the
    // fade-in does nothing.
    if (m_direction == 0 && !m_closing)
        startFade(-1);
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    // Only the close() issued by fadeStep after a fade-out gets through here.
    if (m_closing) {
        event->accept();
        return;
    }
    // Closed by the window manager: leave as the close button does, so that
    // the main window is enabled again.
    event->ignore();
    fadeOut();
}

void AboutWindow::startFade(int direction) {
    // The blocker from an earlier fade is reused if it still exists. The clock restarts from zero
    // either way.
    m_direction = direction;
    // Input to every window of the program is dropped while a fade runs.
    if (!m_inputBlocker)
        m_inputBlocker = new UserInputDropper(false, this);
    m_fadeClock.start();
    m_fadeTimer.start();
}

void AboutWindow::fadeStep() {
    // Steps of one while the machine keeps up; larger steps when it does not,
    // so that the fade never takes much longer than planned.
    const int byTime = static_cast<int>(m_fadeClock.elapsed() * 255 / kAboutFadeMilliseconds);
    const bool in = m_direction > 0;
    // A fade-out stops at 1, not 0; the window is closed at that point instead of being drawn
    // fully transparent.
    const int next = in ? std::min(255, std::max(m_alpha + 1, byTime))
                        : std::max(1, std::min(m_alpha - 1, 255 - byTime));
    setAlpha(next);
    if (next != (in ? 255 : 1))
        return;
    // At the end of either fade, the timer stops and the window counts as still. Input reaches
    // every window again once the dropper is deleted.
    m_fadeTimer.stop();
    m_direction = 0;
    delete m_inputBlocker;
    m_inputBlocker = nullptr;
    if (!in) {
        // m_closing must be set before close(), so that closeEvent accepts instead of starting
        // another fade.
        m_closing = true;
        emit closed();
        close();
    }
}

void AboutWindow::setAlpha(int alpha) {
    m_alpha = alpha;
    // Where the window system has no opacity the window simply appears and
    // disappears; the fade's timing and its ignored input stay the same.
    static const bool hasOpacity = windowSystemHasOpacity();
    if (hasOpacity)
        setWindowOpacity(alpha / 255.0);
}
