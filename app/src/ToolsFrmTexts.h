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
// Not a text but a setting of the language file: the locale of Qt's own
// texts (message box buttons, file dialogs), such as zh_TW.
inline constexpr const char* kQtLocale = "QtLocale";

}  // namespace texts
