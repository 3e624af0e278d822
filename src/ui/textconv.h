// Conversions at the boundary: the core holds Latin-1 field texts, the host interface UTF-8.
#pragma once

#include <QString>
#include <string>

namespace qv::ui {

inline QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ToLatin1(const QString& s) {
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
inline QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ToUtf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// A hint as a tool tip: kept on its lines, never wrapped, never read as markup.
QString HintToolTip(const std::string& hint);

}  // namespace qv::ui
