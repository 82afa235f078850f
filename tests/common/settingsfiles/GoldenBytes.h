#pragma once

#include "support/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

// UTF-16LE bytes of TEXT, built by hand (in the test support) so the golden
// files do not depend on the codec under test; every unit as it is.
inline QByteArray Utf16LeBytes(const char16_t* text) { return ok::test::Utf16LeBytes(QStringView(text).toString()); }

// A file that cannot be opened reads as a text no golden file holds, never as
// an empty one.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot open>");
    return file.readAll();
}

inline bool PutFileBytes(const QString& path, const QByteArray& bytes) { return ok::test::WriteFileBytes(path, bytes); }
