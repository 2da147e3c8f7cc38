#pragma once
// Opens an address in the system's web browser; an interface so that tests
// can record what the window opens.
#include <QUrl>

class TUrlOpener {
public:
    virtual ~TUrlOpener() = default;
    // A failure stays silent.
    virtual void Open(const QUrl& url) = 0;
};

class TDesktopUrlOpener : public TUrlOpener {
public:
    void Open(const QUrl& url) override;
};
