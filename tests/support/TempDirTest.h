#pragma once
// A GoogleTest fixture that owns a fresh temporary folder for each test;
// with it come the whole-file helpers of Files.h.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "TempDir.h"

namespace testsupport {

class TempDirTest : public ::testing::Test {
protected:
    std::string Path(std::string_view name) const { return tmp_ / name; }
    std::string Write(std::string_view name, std::string_view bytes) const { return tmp_.Write(name, bytes); }
    // Names in the folder, sorted, for checking that nothing was left behind.
    std::vector<std::string> Entries() const { return tmp_.Entries(); }
    // The permission bits of `path`, 0 when it cannot be read.
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    }

    TempDir tmp_;
    const std::string dir_ = tmp_.Path();
};

}  // namespace testsupport
