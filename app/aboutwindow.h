#pragma once

#include <string>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class Platform;
class QPlainTextEdit;
struct LanguageTable;

// The program's page on the game's forum, opened by the About window's link.
inline constexpr char kProgramPageUrl[] = "http://forum.example.net/topic/vovudar-eviriru/";

// A fade takes about this long whatever the machine's speed.
inline constexpr int kAboutFadeMilliseconds = 250;

// The About window: borderless, always on top, black, with the name and
// version, the description, the message of the version document, a credit
// line and the link to the program's page. It fades in when opened and out
// when its close button is pressed, then deletes itself. Input to the
// program is ignored while a fade runs.
class AboutWindow : public QWidget {
    Q_OBJECT

public:
    // `message` is in the program's bytes, line breaks as CR LF.
    AboutWindow(Platform& platform, const LanguageTable& texts, const std::string& message);

    // Shows the window centred over `over` (or the screen) and fades it in.
    void open(const QWidget* over);
    // The close button's action: fades out, emits closed() and closes.
    void fadeOut();
    bool isFading() const { return m_direction != 0; }
    // The alpha set last, 0 to 255.
    int alpha() const { return m_alpha; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startFade(int direction);
    void fadeStep();
    void setAlpha(int alpha);

    Platform& m_platform;
    QPlainTextEdit* m_message = nullptr;
    QTimer m_fadeTimer;
    QElapsedTimer m_fadeClock;
    QObject* m_inputBlocker = nullptr;
    int m_alpha = 0;
    int m_direction = 0; // +1 fading in, -1 fading out, 0 still
    bool m_closing = false;
};
