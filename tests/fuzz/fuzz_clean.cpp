// Clean's line function on any bytes: it never fails, what it keeps is an
// address of one "@", 254 bytes at most, without blanks, cleaning a cleaned
// line changes nothing, and the quick path for plain addresses answers as
// the full checks do. The first byte chooses the options; the rest is split
// into lines where the reader would split it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "quillon/tidy/Clean.h"

namespace {

using tidy::CleanReason;

[[noreturn]] void Fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "property violated: %s\nline: \"%.*s\"\n", what, static_cast<int>(line.size()), line.data());
    std::abort();
}

const tidy::TDomainSet& OwnList() {
    static const tidy::TDomainSet set = tidy::TDomainSet::FromList("example.org\nbücher.example\n");
    return set;
}

// One cleaner for each choice of options, with the quick path or without.
tidy::TLineCleaner& Cleaner(unsigned options, bool quick) {
    static std::unique_ptr<tidy::TLineCleaner> cleaners[32];
    std::unique_ptr<tidy::TLineCleaner>& c = cleaners[(options & 15) * 2 + (quick ? 1 : 0)];
    if (!c) {
        tidy::CleanOptions o;
        o.fixDomains = (options & 1) != 0;
        o.dropRoles = (options & 2) != 0;
        o.dropDisposable = (options & 4) != 0;
        o.ownDisposable = (options & 8) != 0 ? &OwnList() : nullptr;
        c = std::make_unique<tidy::TLineCleaner>(o);
        c->SetQuickPath(quick);
    }
    return *c;
}

constexpr tidy::CleanReasons kDrops = ~tidy::kCleanChanges & ((tidy::CleanReasons{1} << tidy::kCleanReasonCount) - 1);

void Check(tidy::TLineCleaner& cleaner, tidy::TLineCleaner& full, std::string_view line) {
    const tidy::CleanedLine r = cleaner.Clean(line);
    const tidy::CleanedLine f = full.Clean(line);
    if (r.kept != f.kept || r.reasons != f.reasons || r.text != f.text) Fail("the quick path differs", line);
    if ((r.reasons >> tidy::kCleanReasonCount) != 0) Fail("a reason out of range", line);
    if (!r.kept) {
        const tidy::CleanReasons drop = r.reasons & kDrops;
        if (drop == 0 || (drop & (drop - 1)) != 0) Fail("a dropped line needs exactly one reason", line);
        if (!r.text.empty()) Fail("a dropped line has a text", line);
        const bool rule = !(r.Has(CleanReason::Role) || r.Has(CleanReason::Disposable));
        if (rule && (r.reasons & tidy::kCleanChanges & ~tidy::Bit(CleanReason::Unwrapped)) != 0)
            Fail("an invalid line reports changes to its domain", line);
        return;
    }
    if ((r.reasons & kDrops) != 0) Fail("a kept line has a reason to drop it", line);
    if (r.reasons == 0 && (r.text.data() != line.data() || r.text.size() != line.size()))
        Fail("a line kept without a change is not the line itself", line);
    if (r.reasons != 0 && r.text == line) Fail("a change that changed nothing", line);
    const std::string text(r.text);
    if (text.empty() || text.size() > 254) Fail("kept text of no address's length", line);
    if (text.find('@') == std::string::npos || text.find('@') != text.rfind('@')) Fail("kept text without one @", line);
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 32) Fail("kept text with a blank", line);
    const tidy::CleanedLine again = cleaner.Clean(text);
    if (!again.kept || again.reasons != 0 || again.text != text) Fail("cleaning a cleaned line changed it", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    tidy::TLineCleaner& cleaner = Cleaner(data[0], true);
    tidy::TLineCleaner& full = Cleaner(data[0], false);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n' && text[i] != '\0') continue;
        // A copy of its own, so that reading past the line is caught.
        const std::string line(text.substr(start, i - start));
        Check(cleaner, full, line);
        start = i + 1;
    }
    return 0;
}
