#pragma once
// A message presenter for tests: records every box as "info:", "confirm:"
// or "error:" followed by its text, and answers questions with `answer`.
#include <string>
#include <vector>

#include "quillon/core/Pub.h"

class TRecordingPresenter : public TMessagePresenter {
public:
    void ShowInfo(const std::string& text) override { shown.push_back("info:" + text); }
    bool Confirm(const std::string& text) override {
        shown.push_back("confirm:" + text);
        return answer;
    }
    void ShowError(const std::string& text) override { shown.push_back("error:" + text); }

    std::vector<std::string> shown;
    bool answer = false;
};
