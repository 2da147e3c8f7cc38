/*
 * Keeps at most one of Qt's own translation catalogues installed and swaps it on request.
 */
#include "quillon/app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// The one catalogue in use, owned by the application object.
QPointer<QTranslator>& Current() {
    // A QPointer turns null when its translator is deleted, be it below or along with the
    // application, so no stale pointer is left.
    static QPointer<QTranslator> current;
    return current;
}

}  // namespace

bool UseQtTranslations(const QString& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // The old catalogue goes before the new one loads, so a failed load leaves none in use.
    if (QTranslator* previous = Current()) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    auto* next = new QTranslator(app);
    if (!next->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete next;
        return false;
    }
    QCoreApplication::installTranslator(next);
    Current() = next;
    return true;
}

QString QtTranslationsLocale() {
    const QTranslator* current = Current();
    return current ? current->language() : QString();
}
