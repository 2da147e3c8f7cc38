/*
 * Box methods go through Record, which stores the box and then runs the test's hook. Confirm looks
 * at its queue only afterwards, so the hook can still add the answer.
 */
#include "ScriptedPresenter.h"

void TScriptedPresenter::ShowInfo(const std::string& text) { Record({TBox::Info, text}); }

void TScriptedPresenter::ShowWarning(const std::string& text) { Record({TBox::Warning, text}); }

bool TScriptedPresenter::Confirm(const std::string& text) {
    Record({TBox::Confirm, text});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void TScriptedPresenter::ShowError(const std::string& text) { Record({TBox::Error, text}); }

std::vector<std::string> TScriptedPresenter::Shown() const {
    // Indexed by TBox::Kind, so the order must follow the enum: Warning is 3 and gives "warning:".
    static const char* const kPrefix[] = {"info:", "confirm:", "error:", "warning:"};
    std::vector<std::string> shown;
    for (const TBox& box : boxes) shown.push_back(kPrefix[box.kind] + box.text);
    return shown;
}

void TScriptedPresenter::Record(const TBox& box) {
    boxes.push_back(box);
    if (onBox) onBox(box);
}
