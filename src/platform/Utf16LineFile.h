#pragma once

#include "platform/SafeFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ok {

// The settings text files: UTF-16LE without a byte-order mark, lines split at
// U+000A (dropped); U+000D is kept as part of the line.
class Utf16LineFile {
public:
    // Reads the whole file with ReadRegularFile (no link followed, nothing
    // but a regular file read). Empty optional, *WHY set, when it cannot be read.
    static std::optional<QString> ReadText(const QString& path, QString* why = nullptr);

    // Encodes TEXT as UTF-16LE (no BOM) and writes it atomically (temporary
    // file + rename) with owner-only permissions. On failure returns false and
    // sets *error (when given) to a sentence naming the file.
    static bool WriteText(const QString& path, const QString& text, QString* error = nullptr);

    static QByteArray Encode(const QString& text);
    static QString Decode(const QByteArray& bytes);

    // LINES joined by U+000A; with FINAL_LINE_FEED a U+000A after the last one too.
    static QString JoinLines(const QStringList& lines, bool finalLineFeed);
};

// A UTF-16LE file (no BOM of its own) written in pieces, atomically (temporary
// file + rename, never through a symbolic link) with owner-only permissions,
// so a long text never has to be held whole. Nothing is at the path until
// Commit succeeds.
class Utf16FileWriter {
public:
    explicit Utf16FileWriter(const QString& path);
    Utf16FileWriter(const Utf16FileWriter&) = delete;
    Utf16FileWriter& operator=(const Utf16FileWriter&) = delete;

    // False, with *error set as WriteText sets it, when the file cannot be made
    // or the path is, or lies below the data root in, a symbolic link.
    bool Open(QString* error = nullptr);
    // After a failed write the rest is dropped and Commit reports the failure.
    void Write(QStringView text);
    bool Commit(QString* error = nullptr);

private:
    bool Fail(const QString& why, QString* error);

    AtomicFileWriter m_file;
};

// Reads a settings file line by line the way the programs always did: each
// ReadLine() gives the next line without its U+000A; past the end it gives "".
class Utf16LineReader {
public:
    Utf16LineReader() = default;
    explicit Utf16LineReader(const QString& text);
    // Opens PATH; false (and an empty reader) when it cannot be opened.
    bool Open(const QString& path);

    QString ReadLine();
    // True while a line remains (also an empty last line after a final U+000A is not counted).
    bool AtEnd() const;
    // The number of the line the last ReadLine() gave, from 1 (0 before the
    // first); lines past the end are counted too.
    qsizetype LineNumber() const { return m_lineNumber; }

private:
    QString m_text;
    qsizetype m_pos = 0;
    qsizetype m_lineNumber = 0;
};

}  // namespace ok
