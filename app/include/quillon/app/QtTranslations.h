#pragma once
// Qt's own texts (the buttons of message boxes, the labels of file dialogs)
// in the window's language, from the catalogues that Qt ships
// (qtbase_<locale>.qm in Qt's translations folder).
#include <QString>

// Simplified Chinese, the window's own language.
inline constexpr const char* kDefaultQtLocale = "zh_CN";

// Loads Qt's catalogue for `locale` (such as "zh_CN" or "zh_TW") in place
// of the one loaded before. When Qt has none for it, Qt's texts are its
// built-in English ones (rather than another language's) and the result is
// false.
bool UseQtTranslations(const QString& locale);

// The locale whose catalogue is in use; empty when none is.
QString QtTranslationsLocale();
