// The disposable-mail domains shipped with Quillon: the text that the build
// embeds from third_party/disposable-email-domains (DisposableText.cpp,
// generated), indexed once on first use. A mail provider on the list (it
// holds 21cn.com, China Telecom's mail) is never taken for disposable.
#include <string_view>

#include "quillon/tidy/Clean.h"

namespace tidy {

namespace detail {
extern const char kDisposableText[];
extern const std::size_t kDisposableTextSize;
extern const char kDisposableVersion[];
}  // namespace detail

std::string_view ShippedDisposableText() noexcept {
    return std::string_view(detail::kDisposableText, detail::kDisposableTextSize);
}

std::string_view ShippedDisposableVersion() noexcept { return detail::kDisposableVersion; }

const TDomainSet& ShippedDisposableDomains() {
    static const TDomainSet set = TDomainSet::FromNormalised(ShippedDisposableText(), MailProviders());
    return set;
}

}  // namespace tidy
