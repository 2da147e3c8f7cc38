// The bash completion script, from the two tables.
#include "quillon/cli/Completion.h"

#include <ostream>
#include <string>
#include <vector>

#include "OptionTable.h"
#include "Options.h"
#include "quillon/tidy/TreatmentTable.h"

namespace cli {

namespace {

// What an option's value is, by the name the help gives it.
enum class ValueKind { None, File, Folder, Words, Free };

ValueKind KindOf(const OptionSpec& s) {
    if (!s.TakesValue()) return ValueKind::None;
    if (s.value == "OUTPUT" || s.value == "FILE") return ValueKind::File;
    if (s.value == "DIR") return ValueKind::Folder;
    if (s.value.find('|') != std::string_view::npos) return ValueKind::Words;
    return ValueKind::Free;  // N, SIZE, TEXT: nothing to offer
}

// The names that spell an option: "-o --output".
std::string Names(const OptionSpec& s) {
    std::string names;
    if (!s.shortName.empty()) names.append(s.shortName).append(" ");
    return names.append(s.longName);
}

// The bash pattern of the options whose value is of `kind`: "-o|--output|--removed".
std::string Pattern(ValueKind kind) {
    std::string pattern;
    for (const OptionSpec& s : OptionTable()) {
        if (KindOf(s) != kind) continue;
        for (const std::string_view name : {s.shortName, s.longName})
            if (!name.empty()) pattern.append(pattern.empty() ? "" : "|").append(name);
    }
    return pattern;
}

}  // namespace

void WriteBashCompletion(std::ostream& out) {
    const std::string fn = "_quillon_cli";
    out << "# bash completion of " << kProgram << ": the treatment, the options it takes and their\n"
        << "# values, and files. Written from " << kProgram << "'s option table; do not edit.\n\n";
    out << fn << "_files() {\n"
        << "    compopt -o filenames 2>/dev/null\n"
        << "    local IFS=$'\\n'\n"
        << "    COMPREPLY=($(compgen -f -- \"$1\"))\n"
        << "}\n\n";
    out << fn << "_folders() {\n"
        << "    compopt -o filenames 2>/dev/null\n"
        << "    local IFS=$'\\n'\n"
        << "    COMPREPLY=($(compgen -d -- \"$1\"))\n"
        << "}\n\n";
    out << fn << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i\n"
        << "    # --name=value: bash splits at \"=\"; the value is completed as the name's.\n"
        << "    if [[ $cur == = ]]; then\n"
        << "        cur=\n"
        << "    elif [[ $prev == = && COMP_CWORD -ge 2 ]]; then\n"
        << "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
        << "    fi\n";
    // The first word: a treatment, or what stands alone.
    std::string treatments, alone;
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) treatments.append(treatments.empty() ? "" : " ").append(row.name);
    for (const OptionSpec& s : OptionTable())
        if (s.usage == UsageRole::Alone) alone.append(alone.empty() ? "" : " ").append(Names(s));
    out << "    if ((COMP_CWORD == 1)); then\n"
        << "        if [[ $cur == -* ]]; then\n"
        << "            COMPREPLY=($(compgen -W '" << alone << "' -- \"$cur\"))\n"
        << "        else\n"
        << "            COMPREPLY=($(compgen -W '" << treatments << "' -- \"$cur\"))\n"
        << "        fi\n"
        << "        return\n"
        << "    fi\n";
    out << "    # After \"--\" every word is a SOURCE.\n"
        << "    for ((i = 2; i < COMP_CWORD; i++)); do\n"
        << "        if [[ ${COMP_WORDS[i]} == -- ]]; then " << fn << "_files \"$cur\"; return; fi\n"
        << "    done\n";
    // The value of the option before.
    out << "    case $prev in\n";
    const struct {
        ValueKind kind;
        std::string action;
    } values[] = {
        {ValueKind::File, fn + "_files \"$cur\""},
        {ValueKind::Folder, fn + "_folders \"$cur\""},
        {ValueKind::Free, "COMPREPLY=()"},
    };
    for (const auto& v : values)
        if (const std::string pattern = Pattern(v.kind); !pattern.empty())
            out << "        " << pattern << ")\n            " << v.action << "\n            return ;;\n";
    for (const OptionSpec& s : OptionTable()) {
        if (KindOf(s) != ValueKind::Words) continue;
        std::string words(s.value);
        for (char& c : words)
            if (c == '|') c = ' ';
        out << "        " << s.longName << ")\n            COMPREPLY=($(compgen -W '" << words
            << "' -- \"$cur\"))\n            return ;;\n";
    }
    out << "    esac\n";
    // The options of the treatment.
    out << "    if [[ $cur == -* ]]; then\n"
        << "        local options=\n"
        << "        case ${COMP_WORDS[1]} in\n";
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        std::string options;
        for (const OptionSpec& s : OptionTable())
            if (AppliesTo(s, row.treatment)) options.append(options.empty() ? "" : " ").append(Names(s));
        out << "            " << row.name << ") options='" << options << "' ;;\n";
    }
    out << "        esac\n"
        << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        << "        return\n"
        << "    fi\n"
        << "    " << fn << "_files \"$cur\"\n"
        << "}\n\n"
        << "complete -F " << fn << ' ' << kProgram << '\n';
}

}  // namespace cli
