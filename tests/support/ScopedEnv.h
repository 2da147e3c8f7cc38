#pragma once
// An environment variable changed for one test: the object keeps the
// value the variable had (or that it was unset) and puts it back when it
// goes, whatever the test set meanwhile.
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnv {
public:
    // Keeps the variable's value; the test may change it afterwards.
    explicit ScopedEnv(std::string name);
    // Keeps the variable's value and sets it to `value`, or unsets it for
    // nullopt.
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace testsupport
