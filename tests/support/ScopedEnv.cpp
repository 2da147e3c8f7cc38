/*
 * Saves a variable on construction and restores it on destruction, with nullopt standing for unset
 * in both directions.
 */
#include "ScopedEnv.h"

#include <stdlib.h>

namespace testsupport {

namespace {

void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name) : name_(std::move(name)) {
    // The text is copied because getenv's pointer may not survive a later change of the variable.
    if (const char* v = ::getenv(name_.c_str())) saved_ = v;
}

// The delegated constructor saves the old value before Put overwrites it.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : ScopedEnv(std::move(name)) {
    Put(name_, value);
}

ScopedEnv::~ScopedEnv() { Put(name_, saved_); }

}  // namespace testsupport
