// The checks of the fields that precede a run and the keyword's normal
// form.
#include <string>

#include "quillon/core/TextUtil.h"
#include "quillon/tidy/Tidy.h"

namespace tidy {

std::vector<FieldProblem> CheckPaths(const std::string& sourceText, const std::string& outputText) {
    std::vector<FieldProblem> problems;
    if (IsBlankText(sourceText)) problems.push_back(FieldProblem::SourceBlank);
    if (IsBlankText(outputText)) problems.push_back(FieldProblem::OutputBlank);
    return problems;
}

std::optional<FieldProblem> CheckExclusion(const std::string& exclusionPath) {
    if (IsBlankText(exclusionPath)) return FieldProblem::ExclusionBlank;
    return std::nullopt;
}

std::string NormaliseKeyword(const std::string& keyword) { return UpperCaseAscii(TrimView(keyword)); }

}  // namespace tidy
