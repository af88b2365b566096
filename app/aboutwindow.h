#pragma once

#include <memory>
#include <string>
#include <thread>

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

// Downloads the version document on a thread of its own and delivers the
// About message on the interface thread, so that the program keeps painting
// while it waits for the server.
class AboutMessageFetch : public QObject {
    Q_OBJECT

public:
    explicit AboutMessageFetch(QObject* parent = nullptr);
    ~AboutMessageFetch() override;

    // False, and nothing started, while a download is still running.
    bool start(const std::string& host, const std::string& languageFile,
               const LanguageTable& texts);
    bool isRunning() const { return m_running; }
    // Forgets a running download: finished() will not come for it.
    void cancel();

signals:
    // The chosen message, in the program's bytes.
    void finished(const std::string& message);

private:
    struct Mailbox;
    void detachWorker();

    std::shared_ptr<Mailbox> m_mailbox;
    std::thread m_worker;
    bool m_running = false;
};
