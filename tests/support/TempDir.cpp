/*
 * Makes a uniquely named folder, resolves names by joining them to its path, and deletes the tree
 * in the destructor. Creating and writing throw on failure, while clean-up and listing keep errors
 * in codes and carry on with what they have.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Files.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Gives the owner every right on `dir` and on each folder below it (never
// through a symbolic link), so that folders a test made read-only or
// unreadable do not stop their removal.
void MakeRemovable(const fs::path& dir) {
    std::error_code ec;
    // Rights come before the listing, since a folder without read and search permission cannot be
    // listed or entered.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code, because the loop ends once `ec` is set and one unreadable entry should
        // not stop it.
        std::error_code entryError;
        // symlink_status describes the link itself, so a link to an outside folder leaves its
        // target's permissions alone.
        if (fs::is_directory(it->symlink_status(entryError))) MakeRemovable(it->path());
    }
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quillon-test-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so it needs a writable buffer, and `pattern` then
    // holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    MakeRemovable(path_);
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor, which would end
    // the program.
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = *this / name;
    WriteFile(path, bytes);
    return path;
}

std::string TempDir::MakeDir(std::string_view name) const {
    const std::string path = *this / name;
    std::error_code ec;
    // Makes one level only, so for "a/b" the folder "a" must exist; a folder already there is no
    // error.
    fs::create_directory(path, ec);
    if (ec) throw std::system_error(ec, "cannot make the folder " + path);
    return path;
}

std::vector<std::string> TempDir::Entries(std::string_view sub) const {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string dir = sub.empty() ? path_ : *this / sub;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
