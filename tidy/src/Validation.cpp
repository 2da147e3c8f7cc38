// The checks of the fields that precede a run and the keyword's normal
// form.
#include <string>

#include "quillon/core/TextUtil.h"
#include "quillon/tidy/Tidy.h"

namespace tidy {

std::string CheckPathsMessage(const std::string& sourceText, const std::string& outputText) {
    std::string message;
    if (IsBlankText(sourceText)) message += "\r源地址地址为空！";
    if (IsBlankText(outputText)) message += "\r输出地址为空！";
    return Trim(message);
}

std::string CheckExclusionMessage(const std::string& exclusionPath) {
    return IsBlankText(exclusionPath) ? std::string("排除地址文件为空，请输入！") : std::string();
}

std::string NormaliseKeyword(const std::string& keyword) { return UpperCaseAscii(TrimView(keyword)); }

}  // namespace tidy
