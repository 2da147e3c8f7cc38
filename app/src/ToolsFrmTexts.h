#pragma once
// The names under which TToolsFrm registers the texts it shows and looks
// them up (ToolsFrmTexts.cpp gives their designed wording); a language
// file replaces a text by its name.
namespace texts {

inline constexpr const char* kSaveErr = "SaveErr";
inline constexpr const char* kBefExit = "BefExit";
inline constexpr const char* kSkipSrc = "SkipSrc";
inline constexpr const char* kSkipMore = "SkipMore";
inline constexpr const char* kExceptErr = "ExceptErr";
inline constexpr const char* kReadErr = "ReadErr";
inline constexpr const char* kSettingsErr = "SettingsErr";
inline constexpr const char* kNoSrcErr = "NoSrcErr";
inline constexpr const char* kNulSrc = "NulSrc";
inline constexpr const char* kCancelMsg = "CancelMsg";
inline constexpr const char* kDoneCounts = "DoneCounts";
inline constexpr const char* kBefExitRun = "BefExitRun";
inline constexpr const char* kNulHead = "NulHead";
inline constexpr const char* kCleanCounts = "CleanCounts";
inline constexpr const char* kReasonCount = "ReasonCount";
// Clean's reasons (tidy::CleanReason), in the enumeration's order.
inline constexpr const char* kCleanReasonNames[] = {
    "ReasonUnwrapped",     "ReasonDomainDot",    "ReasonDomainCase",    "ReasonIdn",
    "ReasonFixedDomain",   "ReasonBadEncoding",  "ReasonNoAt",          "ReasonManyAt",
    "ReasonBadLocal",      "ReasonBadDomain",    "ReasonTooLong",       "ReasonBlank",
    "ReasonRole",          "ReasonDisposable",
};
// The system's reasons the window says in its own words.
inline constexpr const char* kErrNoEnt = "ErrNoEnt";
inline constexpr const char* kErrAccess = "ErrAccess";
inline constexpr const char* kErrIsDir = "ErrIsDir";
inline constexpr const char* kErrNoSpace = "ErrNoSpace";
inline constexpr const char* kErrReadOnly = "ErrReadOnly";
inline constexpr const char* kErrNoMem = "ErrNoMem";
inline constexpr const char* kErrIo = "ErrIo";
inline constexpr const char* kErrNameTooLong = "ErrNameTooLong";
inline constexpr const char* kErrTooManyFiles = "ErrTooManyFiles";
inline constexpr const char* kErrNotFile = "ErrNotFile";
// Not a text but a setting of the language file: the locale of Qt's own
// texts (message box buttons, file dialogs), such as zh_TW.
inline constexpr const char* kQtLocale = "QtLocale";

}  // namespace texts
