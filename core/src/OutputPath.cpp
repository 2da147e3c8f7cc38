#include "quillon/core/OutputPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>

#include "quillon/core/Errors.h"

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit

// Both bits are needed: mode 1777 counts as shared, 0777 and 1755 do not.
bool IsSharedFolder(const struct stat& folder) {
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// Owned by someone who has no say over the shared folder `folder`.
bool AnotherUsers(const struct stat& st, const struct stat& folder) {
    // The folder's owner is excepted, so a link that root made in root's own shared folder is
    // still followed.
    return IsSharedFolder(folder) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

// Empty parts are dropped: "/a//b/" gives "a" and "b". The slashes at both ends are lost too, so
// the caller has to remember them.
void Split(std::string_view path, std::deque<std::string>& into, bool front) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > at) parts.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    if (front)
        into.insert(into.begin(), parts.begin(), parts.end());
    else
        into.insert(into.end(), parts.begin(), parts.end());
}

std::string Join(bool absolute, const std::vector<std::string>& parts) {
    std::string path = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        path += parts[i];
    }
    return path;
}

[[noreturn]] void Refuse(const std::string& target, const char* what) {
    throw EFCreateError(target, SystemReason(EACCES) + ": " + what);
}

}  // namespace

std::string ResolveOutputPath(const std::string& target) {
    bool absolute = !target.empty() && target.front() == '/';
    std::deque<std::string> todo;
    Split(target, todo, false);
    std::vector<std::string> done;  // the parts walked: no link among them
    int hops = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == ".") continue;
        // "a/../../b" becomes "../b": the first ".." takes "a" away, the second has nothing to
        // take and stays. At the root of an absolute path it is dropped, as "/.." is "/".
        if (part == "..") {
            // The folder walked holds no link: its parent is its path's.
            if (!done.empty() && done.back() != "..")
                done.pop_back();
            else if (!absolute)
                done.push_back(part);
            continue;
        }
        const std::string folder = done.empty() ? (absolute ? "/" : ".") : Join(absolute, done);
        const std::string path = done.empty() && !absolute ? part : Join(absolute, done) + (done.empty() ? "" : "/") + part;
        struct stat st;
        // lstat looks at the link itself, not at its target. Any failure counts as nothing there,
        // a folder that may not be searched included.
        const bool exists = ::lstat(path.c_str(), &st) == 0;
        if (!exists || !S_ISLNK(st.st_mode)) {
            done.push_back(std::move(part));
            // Nothing there: the rest stays as written.
            for (; !exists && !todo.empty(); todo.pop_front()) done.push_back(std::move(todo.front()));
            continue;
        }
        // Counted over the whole walk, so links that lead to each other end here instead of
        // looping forever.
        if (++hops > kMaxLinks) throw EFCreateError(target, ELOOP);
        struct stat dir;
        if (::stat(folder.c_str(), &dir) != 0) throw EFCreateError(target, errno);
        if (AnotherUsers(st, dir)) Refuse(target, "a link that another user owns in a shared folder is not followed");
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) throw EFCreateError(target, errno);
        // readlink cuts a long target without a word, so a full buffer may hold only part of one.
        if (n == 0 || static_cast<std::size_t>(n) == sizeof buf) throw EFCreateError(target, ENAMETOOLONG);
        const std::string_view link(buf, static_cast<std::size_t>(n));
        // A link at "/a/l" to "/x" turns "/a/l/f" into "/x/f". A relative target goes on from the
        // folder in done, which never received the link's own name.
        if (link.front() == '/') {
            absolute = true;
            done.clear();
        }
        Split(link, todo, true);
    }
    std::string resolved = done.empty() ? (absolute ? "/" : ".") : Join(absolute, done);
    if (target.size() > 1 && target.back() == '/') resolved += '/';

    struct stat st;
    // Checks the end of the walk itself; folders and devices pass whoever owns them, and so does a
    // name that does not exist yet.
    if (::lstat(resolved.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode))) {
        const std::size_t slash = resolved.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.substr(0, slash);
        struct stat dir;
        if (::stat(folder.c_str(), &dir) == 0 && AnotherUsers(st, dir))
            Refuse(target, S_ISFIFO(st.st_mode) ? "a FIFO that another user owns in a shared folder is not written to"
                                                : "a file that another user owns in a shared folder is not replaced");
    }
    return resolved;
}
