/*
 * Passes messages to the presenter that was set, or writes them to standard error when there is
 * none. The presenter is a plain pointer that is never deleted here: whoever sets it must keep it
 * alive until it is replaced or set to null.
 */
#include "quillon/core/MessageBoxes.h"

#include <iostream>

namespace {
TMessagePresenter* gPresenter = nullptr;
}

const TPub Pub;

void TPub::SetPresenter(TMessagePresenter* presenter) noexcept { gPresenter = presenter; }
TMessagePresenter* TPub::Presenter() noexcept { return gPresenter; }

void TPub::ShowInfo(const std::string& text) const {
    if (gPresenter) return gPresenter->ShowInfo(text);
    std::cerr << text << '\n';
}

void TPub::ShowWarning(const std::string& text) const {
    if (gPresenter) return gPresenter->ShowWarning(text);
    std::cerr << text << '\n';
}

bool TPub::Confirm(const std::string& text) const {
    if (gPresenter) return gPresenter->Confirm(text);
    std::cerr << text << '\n';
    // With nobody to ask, the answer is no.
    return false;
}

void TPub::ShowError(const std::string& text) const {
    if (gPresenter) return gPresenter->ShowError(ErrorBoxText(text));
    std::cerr << ErrorBoxText(text) << '\n';
}

std::string ErrorBoxText(std::string_view message) {
    std::string r(message);
    if (r.empty()) return r;
    // The last character's first byte: step back over UTF-8 continuation bytes.
    std::size_t i = r.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(r[i]) & 0xC0) == 0x80) --i;
    // Letters, digits and all non-ASCII characters lie above '.', so "failed" gets a period while
    // "failed." and "failed!" stay.
    if (static_cast<unsigned char>(r[i]) > static_cast<unsigned char>('.')) r += '.';
    return r;
}
