#pragma once
// Clean's work on one line: unwrap it, put its domain in normal form, check
// it, and with the options put a mistyped domain right and drop role and
// disposable mailboxes. The treatment (tidy::Run with Treatment::Clean)
// streams the sources through one TLineCleaner; tests and the fuzz target
// call it directly.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/core/HashFilter.h"
#include "quillon/tidy/CleanReason.h"

namespace tidy {

// A set of domains that also covers every domain below one of its own
// ("mailinator.com" covers "x.mailinator.com"). Domains are held in normal
// form (lower case, A-labels, no trailing dot) in one text, one domain a
// line, indexed by a hash table of 8-byte slots at most half full, with a
// bit table in front that turns most domains away without a slot.
class TDomainSet {
public:
    TDomainSet() = default;
    TDomainSet(TDomainSet&&) noexcept = default;
    TDomainSet& operator=(TDomainSet&&) noexcept = default;

    // Domains in normal form, one a line (LF), viewed where they stand:
    // `text` must outlive the set. Checked by the tests, not here. The
    // domains of `except` are left out.
    static TDomainSet FromNormalised(std::string_view text, std::span<const std::string_view> except = {});
    // One's own list, in chunks of whole lines, one domain a line: blanks
    // around it, blank lines and lines that start with "#" are passed over;
    // a leading "*.", "@" or "." is dropped; each domain is put in normal
    // form as an address's domain is; a line that is no valid domain is
    // passed over. The set keeps its own copy of the domains. `cancel`, when
    // given, is looked at now and then: once true, throws EAbort.
    static TDomainSet FromList(std::span<const std::string_view> chunks, const std::atomic<bool>* cancel = nullptr);
    static TDomainSet FromList(std::string_view text) { return FromList(std::span(&text, 1)); }

    std::size_t Size() const noexcept { return count_; }
    // The bytes it holds on the heap: its index, and FromList's text.
    std::size_t IndexBytes() const noexcept {
        return slots_.capacity() * sizeof(std::uint64_t) + filter_.Bytes() + owned_.capacity();
    }
    bool Contains(std::string_view domain) const noexcept;
    // Whether the domain (in normal form) or a domain it lies under is in
    // the set.
    bool Covers(std::string_view domain) const noexcept;
    // Asks the processor to fetch what Covers(domain) reads first, so that
    // it arrives while other work is done.
    void Prefetch(std::string_view domain) const noexcept;

private:
    void Index(std::span<const std::string_view> except = {});
    void Insert(std::string_view domain, std::size_t offset);
    bool Find(std::string_view domain, std::uint64_t hash) const noexcept;

    std::vector<char> owned_;  // FromList's text (a move keeps its bytes where they are)
    std::string_view text_;  // the domains, each followed by LF
    std::vector<std::uint64_t> slots_;  // hash bits and offset (DomainSet.cpp)
    THashFilter filter_;
    std::uint64_t mask_ = 0;
    std::size_t count_ = 0;
};

// The disposable-mail domains shipped with Quillon (third_party/
// disposable-email-domains) less the mail providers (the list holds
// 21cn.com), indexed at first use.
const TDomainSet& ShippedDisposableDomains();
// Their text (one domain a line, in normal form, sorted) and the version
// of the list they come from.
std::string_view ShippedDisposableText() noexcept;
std::string_view ShippedDisposableVersion() noexcept;

// The built-in lists of fix-domains and drop-roles, for the help and the
// README: the mail providers (with the real domains that lie one edit from
// one of them), and the role names (shortest first).
std::span<const std::string_view> MailProviders() noexcept;
std::span<const std::string_view> RoleNames() noexcept;

struct CleanOptions {
    bool fixDomains = false;     // a mistyped provider or top-level label put right
    bool dropRoles = false;      // role mailboxes (abuse@, info@, ...) dropped
    bool dropDisposable = false; // domains of the shipped disposable list dropped
    // One's own disposable domains, dropped when given (with or without
    // the shipped list).
    const TDomainSet* ownDisposable = nullptr;
};

struct CleanedLine {
    bool kept = false;
    // A kept line as it is written: the line itself, a part of it, or the
    // cleaner's own text, valid until the cleaner's next line.
    std::string_view text;
    // What was done to the line; for a dropped line its changes before it
    // was dropped (none for an invalid or blank one but Unwrapped) and the
    // one reason it was dropped.
    CleanReasons reasons = 0;
    bool Has(CleanReason reason) const noexcept { return (reasons & Bit(reason)) != 0; }
    bool Changed() const noexcept { return (reasons & kCleanChanges) != 0; }
};

// The line function. A line that is already a clean ASCII address of less
// than 64 bytes is classed 16 bytes at a time and costs no allocation; its
// text is the line itself.
class TLineCleaner {
public:
    explicit TLineCleaner(const CleanOptions& options = {});
    CleanedLine Clean(std::string_view line);

    // The bytes up to `end` may be read past the lines given (the reader's
    // padding after its chunk), so that a short line is looked at where it
    // lies instead of from a copy; nullptr: no such bytes.
    void SetReadableEnd(const char* end) noexcept { readableEnd_ = end; }
    // For the fuzz target, which compares the two: every line through the
    // full checks, none through the quick path for plain ASCII addresses.
    void SetQuickPath(bool on) noexcept { quick_ = on; }

private:
    // Every check in its order, for a line that the quick path did not take.
    CleanedLine Checked(std::string_view text, CleanReasons changes);
    // The length and the options, for an address whose local part ends at
    // `at` and whose domain is `domain` in normal form.
    CleanedLine Finish(std::string_view text, std::size_t at, std::string_view domain, CleanReasons changes);

    CleanOptions options_;
    const TDomainSet* shipped_ = nullptr;
    std::string domain_;  // a domain in another form than it was read
    std::string fixed_;   // a domain with its top-level label put right
    std::string result_;  // a kept line that is no part of the line read
    const char* readableEnd_ = nullptr;
    bool quick_ = true;
    char quickCopy_[64] = {};  // a short line where its own bytes may not be read past
};

}  // namespace tidy
