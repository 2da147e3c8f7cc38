/*
 * Takes paths apart as bytes, by POSIX rules or by those of Windows with code page 936, and
 * answers a few questions about real files. The functions for folder, name and extension all rest
 * on LastDelimiter(), which searches from the end and skips bytes that are the second half of a
 * double-byte character. ExeDir() and SetExeDirOverride() share a global without a lock, so the
 * override must be set while no other thread reads it.
 */
#include "quillon/core/PathUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

bool IsLead936(unsigned char c) noexcept { return c >= 0x81 && c <= 0xFE; }

// True when the byte at `i` is the second byte of a double-byte character:
// the run of lead bytes just before it has odd length. Second bytes of
// code page 936 are 0x40 and above, so the backslash can be one, the
// colon and the dot cannot.
bool IsTrailByte(std::string_view s, std::size_t i, const PathStyle& style) noexcept {
    if (!style.dbcs936 || static_cast<unsigned char>(s[i]) < 0x40) return false;
    std::size_t run = 0;
    while (run < i && IsLead936(static_cast<unsigned char>(s[i - 1 - run]))) ++run;
    // Lead bytes pair up from the start of the run: in 81 5C the run is 1 and the backslash
    // belongs to a character, in 81 81 5C it is 2 and the backslash is a delimiter.
    return run % 2 == 1;
}

std::string gExeDirOverride;

}  // namespace

const PathStyle& PathStyle::Posix() noexcept {
    static const PathStyle s{"/", false};
    return s;
}

const PathStyle& PathStyle::Windows936() noexcept {
    static const PathStyle s{"\\:", true};
    return s;
}

const PathStyle& PathStyle::Native() noexcept {
#ifdef _WIN32
    return Windows936();
#else
    return Posix();
#endif
}

std::size_t LastDelimiter(std::string_view path, std::string_view bytes, const PathStyle& style) noexcept {
    for (std::size_t i = path.size(); i-- > 0;) {
        if (bytes.find(path[i]) != std::string_view::npos && !IsTrailByte(path, i, style)) return i;
    }
    return std::string_view::npos;
}

// The delimiter stays with the folder: "a/b.txt" gives "a/", and a bare "b.txt" gives an empty
// string.
std::string ExtractFilePath(std::string_view path, const PathStyle& style) {
    const std::size_t i = LastDelimiter(path, style.delimiters, style);
    return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view path, const PathStyle& style) {
    const std::size_t i = LastDelimiter(path, style.delimiters, style);
    return i == std::string_view::npos ? std::string(path) : std::string(path.substr(i + 1));
}

namespace {
std::size_t ExtensionDot(std::string_view path, const PathStyle& style) {
    std::string bytes(style.delimiters);
    bytes += '.';
    // The delimiters are searched along with the dot, so a dot in a folder name is not taken for
    // an extension: "a.b/c" stops at the slash and has none.
    const std::size_t i = LastDelimiter(path, bytes, style);
    return (i != std::string_view::npos && path[i] == '.') ? i : std::string_view::npos;
}
}  // namespace

std::string ExtractFileExt(std::string_view path, const PathStyle& style) {
    const std::size_t i = ExtensionDot(path, style);
    return i == std::string_view::npos ? std::string() : std::string(path.substr(i));
}

// `ext` brings its own dot: "a.txt" with ".bak" gives "a.bak", and an empty `ext` removes the
// extension. A path without one gets `ext` appended.
std::string ChangeFileExt(std::string_view path, std::string_view ext, const PathStyle& style) {
    const std::size_t i = ExtensionDot(path, style);
    std::string r(i == std::string_view::npos ? path : path.substr(0, i));
    r += ext;
    return r;
}

void SetExeDirOverride(std::string dir) {
    // Ends in a slash as the folder found by ExeDir() does, so callers can append a name to
    // either. An empty `dir` stays empty, which switches the override off.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    gExeDirOverride = std::move(dir);
}

std::string ExeDir() {
    if (!gExeDirOverride.empty()) return gExeDirOverride;
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        // Only a result shorter than the buffer is surely whole; one that fills it may be cut and
        // is read again with twice the room.
        if (static_cast<std::size_t>(n) < buf.size()) {
            return ExtractFilePath(std::string_view(buf.data(), static_cast<std::size_t>(n)), PathStyle::Posix());
        }
        buf.resize(buf.size() * 2);
    }
}

bool FileExists(const std::string& path) noexcept {
    if (path.empty()) return false;
    struct stat st;
    // stat follows links, so a link to a regular file counts; folders and devices do not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::string joined;
    if (path.front() != '/') {
        std::vector<char> buf(PATH_MAX + 1);
        while (::getcwd(buf.data(), buf.size()) == nullptr) {
            // ERANGE alone means that the buffer is too small. After any other error the path goes
            // back unchanged, still relative.
            if (errno != ERANGE) return path;
            buf.resize(buf.size() * 2);
        }
        joined = buf.data();
        joined += '/';
    }
    joined += path;
    // "." parts and doubled separators name nothing: drop them. ".." stays,
    // since a link before it decides where it leads.
    std::string r;
    r.reserve(joined.size());
    std::size_t i = 0;
    while (i < joined.size()) {
        const std::size_t j = std::min(joined.find('/', i), joined.size());
        const std::string_view part(joined.data() + i, j - i);
        if (!part.empty() && part != ".") {
            r += '/';
            r += part;
        }
        i = j + 1;
    }
    // A path written as a folder keeps its closing slash: "/a/b/" and "/a/b/." both give "/a/b/".
    // The root, which leaves no parts at all, gets its one slash here too.
    const bool dirForm = joined.back() == '/' || joined.ends_with("/.");
    if (r.empty() || dirForm) r += '/';
    return r;
}
