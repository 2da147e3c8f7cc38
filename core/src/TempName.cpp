#include "TempName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "quillon/core/FileDescriptor.h"

namespace {

constexpr char kRandomChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kBootLength = 8;

// A small file of /proc, whole; "" when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return {};
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

std::string Hex(unsigned long long v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), kDigits[v & 15]);
        v >>= 4;
    } while (v != 0);
    return s;
}

// The first hex digits of the boot's id, "" without /proc.
std::string BootId() {
    std::string id;
    for (const char c : ReadSmallFile("/proc/sys/kernel/random/boot_id"))
        if (std::isxdigit(static_cast<unsigned char>(c)) && id.size() < kBootLength) id += static_cast<char>(std::tolower(c));
    return id.size() == kBootLength ? id : std::string();
}

// The pid namespace's inode, in hex; "" when unknown. A pid means a
// process only inside its namespace.
std::string PidNamespace() {
    char buf[64];
    const ssize_t n = ::readlink("/proc/self/ns/pid", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    const char* open = std::strchr(buf, '[');
    if (!open) return {};
    char* end = nullptr;
    const unsigned long long ino = std::strtoull(open + 1, &end, 10);
    return end != open + 1 && *end == ']' ? Hex(ino) : std::string();
}

// When the process `pid` started, in clock ticks since the boot (the
// 22nd field of its stat); 0 when it does not exist, -1 when unknown.
long long StartTime(const std::string& pid) {
    const std::string stat = ReadSmallFile("/proc/" + pid + "/stat");
    if (stat.empty()) {
        struct stat st;
        return ::stat(("/proc/" + pid).c_str(), &st) != 0 && errno == ENOENT ? 0 : -1;
    }
    // The command's name may hold spaces and parentheses: count from the last ')'.
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    for (int field = 2; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return -1;
    }
    char* end = nullptr;
    const long long ticks = std::strtoll(stat.c_str() + at + 1, &end, 10);
    return end != stat.c_str() + at + 1 ? ticks : -1;
}

// This boot's start, in seconds since the epoch; 0 when unknown.
long long BootTime() {
    const std::string stat = ReadSmallFile("/proc/stat");
    const std::size_t at = stat.find("\nbtime ");
    return at == std::string::npos ? 0 : std::strtoll(stat.c_str() + at + 7, nullptr, 10);
}

struct Owner {
    std::string boot, pidNamespace, pid, start;  // each "" when unknown
};

Owner Self() {
    Owner o;
    o.boot = BootId();
    o.pidNamespace = PidNamespace();
    o.pid = Hex(static_cast<unsigned long long>(::getpid()));
    const long long start = StartTime("self");
    if (start > 0) o.start = Hex(static_cast<unsigned long long>(start));
    return o;
}

// The tag of this process: read once per process (a forked child has its own).
std::string OwnerTag() {
    static std::mutex mutex;
    static pid_t taggedPid = 0;
    static std::string tag;
    const std::lock_guard<std::mutex> lock(mutex);
    if (taggedPid != ::getpid()) {
        const Owner o = Self();
        auto field = [](const std::string& f) { return f.empty() ? std::string("x") : f; };
        tag = field(o.boot) + "-" + field(o.pidNamespace) + "-" + o.pid + "-" + field(o.start);
        taggedPid = ::getpid();
    }
    return tag;
}

bool AllHex(std::string_view s) {
    if (s.empty() || s.size() > 16) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The owner a temporary file's name gives, when it is one of ours.
bool ParseName(std::string_view name, Owner& owner) {
    for (const std::string_view stem : {std::string_view(".quillon-spill-"), std::string_view(".quillon-")}) {
        if (name.substr(0, stem.size()) != stem) continue;
        std::string_view rest = name.substr(stem.size());
        std::string_view fields[5];
        for (int i = 0; i < 5; ++i) {
            const std::size_t dash = i < 4 ? rest.find('-') : rest.size();
            if (dash == std::string_view::npos) return false;
            fields[i] = rest.substr(0, dash);
            rest = i < 4 ? rest.substr(dash + 1) : std::string_view();
        }
        if (fields[0].size() != kBootLength) return false;
        for (int i = 0; i < 4; ++i)
            if (!AllHex(fields[i])) return false;
        if (fields[4].size() != kRandomLength) return false;
        for (const char c : fields[4])
            if (!std::strchr(kRandomChars, c) || c == '\0') return false;
        owner = Owner{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
        return true;
    }
    return false;
}

// Whether the process that named a file is certainly gone: on this boot,
// a pid of our namespace that no process has, or that a process started
// at another moment has now; from another boot, when the file is older
// than this boot (a file on a shared disk may be another machine's).
bool OwnerGone(const Owner& o, const Owner& self, long long bootTime, const struct stat& st) {
    if (self.boot.empty()) return false;
    if (o.boot != self.boot) return bootTime > 0 && st.st_mtime < bootTime;
    if (self.pidNamespace.empty() || o.pidNamespace != self.pidNamespace) return false;
    const long long start = StartTime(std::to_string(std::strtoull(o.pid.c_str(), nullptr, 16)));
    if (start == 0) return true;
    if (start < 0) return false;
    return Hex(static_cast<unsigned long long>(start)) != o.start;
}

}  // namespace

std::string TempName(const std::string& folder, std::string_view stem) {
    static std::atomic<unsigned> counter{0};
    unsigned char rnd[kRandomLength];
    if (::getrandom(rnd, sizeof rnd, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof rnd)) {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        unsigned long long x = static_cast<unsigned long long>(ts.tv_nsec) ^
                               (static_cast<unsigned long long>(::getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : rnd) {
            b = static_cast<unsigned char>(x);
            x >>= 8;
        }
    }
    std::string name = folder + ".";
    name += stem;
    name += '-';
    name += OwnerTag();
    name += '-';
    for (unsigned char b : rnd) name += kRandomChars[b % (sizeof kRandomChars - 1)];
    return name;
}

std::size_t RemoveLeftoverTempFiles(const std::string& folder) noexcept {
    try {
        TFd dirFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd) return 0;
        DIR* dir = ::fdopendir(dirFd.Get());
        if (!dir) return 0;
        const int fd = dirFd.Release();  // now the stream's
        Owner self = Self();
        const long long bootTime = BootTime();
        std::size_t removed = 0;
        while (const dirent* e = ::readdir(dir)) {
            Owner owner;
            if (!ParseName(e->d_name, owner)) continue;
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            if (OwnerGone(owner, self, bootTime, st) && ::unlinkat(fd, e->d_name, 0) == 0) ++removed;
        }
        ::closedir(dir);
        return removed;
    } catch (const std::bad_alloc&) {
        return 0;  // leftovers stay for the next run: nothing of this run is lost
    }
}
