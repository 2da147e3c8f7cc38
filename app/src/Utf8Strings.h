#pragma once
// The engine's strings are UTF-8 bytes, Qt's are QString: the window's two
// conversions between them.
#include <QString>
#include <string>
#include <string_view>

namespace utf8 {

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline std::string U8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace utf8
