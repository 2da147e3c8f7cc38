#pragma once
// File-system helpers of the robustness tests, free of any test framework:
// whole-folder snapshots, a small tmpfs (disk full, read-only folder), a
// folder that even root cannot write, and a failing write of the writers.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Files.h"
#include "quillon/core/Seams.h"

namespace robust {

// ---- folder snapshots ----

// Every entry under `root`, hidden ones included, by relative path: a
// file's bytes, "<dir>" for a folder, "<other>" for anything else.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot Snap(const std::string& root) {
    namespace fs = std::filesystem;
    Snapshot s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        const auto st = it->symlink_status(ec);
        if (fs::is_directory(st))
            s[rel] = "<dir>";
        else if (fs::is_regular_file(st))
            s[rel] = testsupport::ReadFile(it->path().string()).value_or("<unreadable>");
        else
            s[rel] = "<other>";
    }
    return s;
}

// Names that differ between two snapshots (added, removed or changed).
inline std::vector<std::string> Changed(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> r;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != bytes) r.push_back(name);
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) r.push_back(name);
    return r;
}

// ---- a small tmpfs ----

// A tmpfs mounted on an empty folder for the life of the object; needs
// CAP_SYS_ADMIN. Mounted() tells whether the system allowed it.
class Tmpfs {
public:
    Tmpfs(std::string dir, const std::string& size) : dir_(std::move(dir)) {
        const std::string options = "size=" + size + ",mode=0755";
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const noexcept { return mounted_; }
    const std::string& Why() const noexcept { return why_; }
    bool RemountReadOnly() {
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};


// A folder made read-only in a way that holds for root too: a tmpfs on it
// remounted read-only, else the immutable flag; for other users the
// permission bits are enough. Ok() is false when none of these is allowed.
class ReadOnlyFolder {
public:
    // Call once the folder's files are in place (on `mount`, when given).
    ReadOnlyFolder(const std::string& dir, Tmpfs* mount) : dir_(dir) {
        if (::geteuid() != 0) {
            ok_ = ::chmod(dir.c_str(), 0555) == 0;
            reason_ = "Permission denied";
            return;
        }
        if (mount && mount->Mounted() && mount->RemountReadOnly()) {
            ok_ = true;
            reason_ = "Read-only file system";
            return;
        }
        immutable_ = ok_ = SetImmutable(true);
        reason_ = "Operation not permitted";
    }
    ~ReadOnlyFolder() {
        if (immutable_) SetImmutable(false);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Ok() const noexcept { return ok_; }
    // The system's reason a write into the folder fails with.
    const std::string& Reason() const noexcept { return reason_; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string dir_;
    bool ok_ = false, immutable_ = false;
    std::string reason_;
};

// Counts write() calls of the writers and fails the k-th with ENOSPC.
class WriteFaultAt {
public:
    explicit WriteFaultAt(int k) {
        calls_ = 0;
        failOn_ = k;
        core::seams::Get().fileWriteFault = &Fault;
    }
    ~WriteFaultAt() { core::seams::Get().fileWriteFault = nullptr; }
    WriteFaultAt(const WriteFaultAt&) = delete;
    WriteFaultAt& operator=(const WriteFaultAt&) = delete;

private:
    static int Fault(std::size_t) { return ++calls_ == failOn_ ? ENOSPC : 0; }
    static inline int calls_ = 0;
    static inline int failOn_ = 0;
};

}  // namespace robust
