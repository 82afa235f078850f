#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// UTF-16LE bytes of TEXT, built by hand so the golden files do not depend on
// the codec under test.
inline QByteArray Utf16LeBytes(const char16_t* text)
{
    QByteArray bytes;
    for (const char16_t* p = text; *p != 0; ++p) {
        bytes.append(static_cast<char>(*p & 0xFF));
        bytes.append(static_cast<char>(*p >> 8));
    }
    return bytes;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot open>");
    return file.readAll();
}

inline bool PutFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
