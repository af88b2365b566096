#pragma once

#include <QObject>

// While one exists, the user's clicks, keys, wheel turns and pointer moves to
// every window of the program are dropped, not queued: what they would act on
// may change meanwhile (a scan, a fade). With `alsoClose`, close requests are
// dropped too.
class UserInputDropper : public QObject {
public:
    explicit UserInputDropper(bool alsoClose = false, QObject* parent = nullptr);
    ~UserInputDropper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_alsoClose;
};
