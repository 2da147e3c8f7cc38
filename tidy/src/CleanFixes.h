#pragma once
// Clean's options beyond the address rules: mistyped domains put right
// (fix-domains) and role mailboxes found (drop-roles).
#include <string>
#include <string_view>

namespace tidy::detail {

// A valid domain in normal form, put right: a mistyped top-level label
// (con, cmo, ocm, vom, xom, comm for com; nte, ent, nett for net), then a
// domain one edit from exactly one mail provider whose name before the
// top-level label has 5 or more characters, and that is not on the
// provider list itself, becomes that provider. Returns the domain as it
// stays (`domain`, a text of `buffer`, or a provider's static name).
// `provider` says whether the domain is on the list (IsMailProvider).
std::string_view FixDomain(std::string_view domain, std::string& buffer, bool provider);

// Whether the domain is on the provider list (MailProviders()).
bool IsMailProvider(std::string_view domain) noexcept;

// Whether `a` becomes `b` by one insertion, deletion, replacement or swap
// of two neighbouring bytes (they are not equal).
bool OneEditApart(std::string_view a, std::string_view b) noexcept;

// Whether the local part, before any "+" and letter case ignored, is a
// role name (abuse, admin, ..., webmaster).
bool IsRoleMailbox(std::string_view local) noexcept;

}  // namespace tidy::detail
