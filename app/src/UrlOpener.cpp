/*
 * Hands a URL to the desktop's own handler, ignoring openUrl's result.
 */
#include "quillon/app/UrlOpener.h"

#include <QDesktopServices>

void TDesktopUrlOpener::Open(const QUrl& url) { QDesktopServices::openUrl(url); }
