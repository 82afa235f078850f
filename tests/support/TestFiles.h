#pragma once
// Small file helpers for tests: a temporary folder and file bytes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ok::test {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    bool IsValid() const { return dir_.isValid(); }
    QString Path() const { return dir_.path(); }
    // Path of a name (or a relative path) inside the folder.
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// The whole file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes (replaces) the file, creating missing parent folders; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
// The UTF-16LE bytes of a text, without a byte-order mark.
QByteArray Utf16LeBytes(const QString& text);

// What may stand where a file or folder of the programs belongs: a FIFO, or
// a socket file as a program listening there would leave it. False on failure.
bool MakeFifo(const QString& path);
bool MakeSocket(const QString& path);

}  // namespace ok::test
