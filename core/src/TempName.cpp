#include "TempName.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

std::string TempName(const std::string& folder, std::string_view stem) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    unsigned char rnd[6];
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
    for (unsigned char b : rnd) name += kChars[b % (sizeof kChars - 1)];
    return name;
}
