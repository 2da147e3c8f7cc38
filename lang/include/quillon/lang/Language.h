#pragma once
// TeLanguage: a window's text table of named interface texts, and the walk
// over the window's controls that collects their captions into the table
// (collect mode) or writes the table's texts back into them (apply mode).
#include <string>
#include <string_view>

#include "quillon/core/StringList.h"

class QFont;
class QObject;
class QWidget;

class TeLanguage {
public:
    TeLanguage();
    ~TeLanguage();
    TeLanguage(const TeLanguage&) = delete;
    TeLanguage& operator=(const TeLanguage&) = delete;

    // Registers `text` under `name`; the first registration of a name wins
    // (names compare without regard to ASCII letter case).
    void AddText(std::string_view name, std::string_view text);
    // The text registered under `name`, the empty text for an unknown name.
    std::string GetText(std::string_view name) const;
    // Every registered name takes its value from `section` of the INI file
    // at `path`, or the empty text where the file has none. Adds no names.
    void LoadFromIni(const std::string& path, const std::string& section);

    // Walks the children of `control` depth first: collect == true registers
    // their captions, false applies the table's texts and the default font.
    void WalkControls(QWidget* control, bool collect);
    // Registers `caption` under ControlKey(parent, control) unless it is blank.
    void AddControlText(const QObject* parent, const QObject* control, std::string_view caption);
    // "<parent's object name>.<control's object name>".
    static std::string ControlKey(const QObject* parent, const QObject* control);
    // Family "MS Sans Serif"; size, style and colour are kept.
    static void UseDefaultFont(QFont& font);
    static constexpr const char* kDefaultFontFamily = "MS Sans Serif";

    // The registered names, sorted; each tag is the index of its text.
    const TStringList& Names() const noexcept { return FNames; }

private:
    TStringList FNames;  // sorted, duplicates ignored; tag = index into FTexts
    TStringList FTexts;  // one line per AddText call, in call order
};
