#pragma once
// The domain of an address in its normal form: without a trailing dot,
// ASCII letters in lower case, a non-ASCII domain (or one with an A-label)
// through IDNA2008 as UTS #46 maps it (libidn2), and checked.
#include <string>
#include <string_view>

#include "quillon/tidy/CleanReason.h"

namespace tidy::detail {

struct DomainForm {
    // The domain as written: a part of the domain given, or the buffer.
    std::string_view text;
    CleanReasons changes = 0;  // DomainDot, DomainCase, Idn
    bool valid = false;
};

// Puts `domain` in normal form (using `buffer` where it changes) and checks
// it: not empty; labels of 1 to 63 letters, digits and inner hyphens; two
// labels at least; a top-level label that is not all digits; no address
// literal; 253 bytes at most in A-labels; an A-label that decodes.
DomainForm NormaliseDomain(std::string_view domain, std::string& buffer);


}  // namespace tidy::detail
