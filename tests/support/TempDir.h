#pragma once
// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp),
// removed with everything in it when the object goes, read-only or
// unreadable folders that the test made included.
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TempDir {
public:
    // Throws std::system_error when no folder can be made.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder itself.
    const std::string& Path() const { return path_; }
    // The path of `name` (which may hold slashes) inside the folder.
    std::string operator/(std::string_view name) const;

    // Writes `bytes` to `name` and returns its full path; throws
    // std::system_error when the file cannot be written.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // Makes the folder `name` and returns its full path; throws
    // std::system_error when it cannot be made.
    std::string MakeDir(std::string_view name) const;
    // The names in the folder, or in its subfolder `sub`, hidden ones
    // included, sorted.
    std::vector<std::string> Entries(std::string_view sub = {}) const;

private:
    std::string path_;
};

}  // namespace testsupport
