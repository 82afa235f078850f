#pragma once

// Internal to the settings-file codecs: a file's layout as one table of its
// lines, in file order, and one encoder, decoder, reader and writer over any
// such table. Each codec's table is the documentation of its format.

#include "common/settingsfiles/OuScope.h"
#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/SettingsLines.h"
#include "platform/Utf16LineFile.h"

#include <QFileInfo>
#include <QString>
#include <optional>
#include <span>

namespace ok::settingsfiles {

// One row of a format table: either one line holding a text member of S, or
// a run of lines one row cannot describe, written and read by two hooks.
template <typename S>
struct FormatLine {
    enum class Kind { Text, Password, Run };

    Kind kind = Kind::Text;
    // What the line holds; names the value when a write is refused.
    const char* what = "";
    QString S::*member = nullptr;
    // The stored form of a text line, when it is not the member as it stands
    // (a password is always stored scrambled).
    QString (*toLine)(const QString&) = nullptr;
    // The member read back from its line, when it is not the line itself.
    QString (*fromLine)(const QString&) = nullptr;
    // A run's lines.
    void (*writeRun)(BuiltFile&, const S&) = nullptr;
    void (*readRun)(Utf16LineReader&, S&) = nullptr;
    // For a run whose lines the writer always ends the same way: reads them
    // and says what is wrong when they do not end so (a file cut short ends
    // before them); empty when nothing is.
    QString (*checkRun)(Utf16LineReader&) = nullptr;
};

// A line holding MEMBER; TO_LINE and FROM_LINE convert it on the way out and in.
template <typename S>
constexpr FormatLine<S> TextLine(QString S::*member, const char* what, QString (*toLine)(const QString&) = nullptr,
                                 QString (*fromLine)(const QString&) = nullptr)
{
    return {FormatLine<S>::Kind::Text, what, member, toLine, fromLine, nullptr, nullptr};
}

// A line holding MEMBER in clear, stored scrambled. Only passwords that come
// back as typed are written.
template <typename S>
constexpr FormatLine<S> PasswordLine(QString S::*member)
{
    return {FormatLine<S>::Kind::Password, "password", member, nullptr, nullptr, nullptr, nullptr};
}

// Lines that depend on other values (counts, lists, fixed marks).
template <typename S>
constexpr FormatLine<S> LineRun(const char* what, void (*write)(BuiltFile&, const S&),
                                void (*read)(Utf16LineReader&, S&))
{
    return {FormatLine<S>::Kind::Run, what, nullptr, nullptr, nullptr, write, read};
}

// The same, with CHECK for a stored file's lines.
template <typename S>
constexpr FormatLine<S> CheckedRun(const char* what, void (*write)(BuiltFile&, const S&),
                                   void (*read)(Utf16LineReader&, S&), QString (*check)(Utf16LineReader&))
{
    return {FormatLine<S>::Kind::Run, what, nullptr, nullptr, nullptr, write, read, check};
}

template <typename S>
using FormatLines = std::span<const FormatLine<S>>;

template <typename S>
void WriteLines(BuiltFile& file, FormatLines<S> lines, const S& s)
{
    for (const FormatLine<S>& line : lines) {
        switch (line.kind) {
            case FormatLine<S>::Kind::Text: {
                const QString& value = s.*line.member;
                file.lines.Add(line.toLine != nullptr ? line.toLine(value) : value, line.what);
                break;
            }
            case FormatLine<S>::Kind::Password: file.lines.AddPassword(s.*line.member); break;
            case FormatLine<S>::Kind::Run: line.writeRun(file, s); break;
        }
    }
}

// Reads LINES in order; a line past the end of the text reads as empty.
template <typename S>
void ReadLines(Utf16LineReader& reader, FormatLines<S> lines, S& s)
{
    for (const FormatLine<S>& line : lines) {
        switch (line.kind) {
            case FormatLine<S>::Kind::Text: {
                const QString text = reader.ReadLine();
                s.*line.member = line.fromLine != nullptr ? line.fromLine(text) : text;
                break;
            }
            case FormatLine<S>::Kind::Password: s.*line.member = UnscramblePassword(reader.ReadLine()); break;
            case FormatLine<S>::Kind::Run: line.readRun(reader, s); break;
        }
    }
}

// The OU tail, last in a file: its form decides the final line feed.
template <typename S>
void WriteOuTailOf(BuiltFile& file, const S& s)
{
    file.finalLineFeed = AddOuTail(file.lines, s.m_ouScope);
}
template <typename S>
void ReadOuTailOf(Utf16LineReader& reader, S& s)
{
    s.m_ouScope = ReadOuTail(reader);
}
template <typename S>
constexpr FormatLine<S> OuTailLines()
{
    return CheckedRun<S>("OU scope", WriteOuTailOf<S>, ReadOuTailOf<S>, CheckOuTail);
}

// A whole settings file.
template <typename S>
struct FileFormat {
    FormatLines<S> lines;
};

template <typename S>
BuiltFile BuildFile(const FileFormat<S>& format, const S& s)
{
    BuiltFile file;
    WriteLines(file, format.lines, s);
    return file;
}

template <typename S>
QString Encode(const FileFormat<S>& format, const S& s)
{
    return JoinFile(BuildFile(format, s));
}

template <typename S>
S Decode(const FileFormat<S>& format, const QString& text)
{
    Utf16LineReader reader(text);
    S s;
    ReadLines(reader, format.lines, s);
    return s;
}

template <typename S>
std::optional<S> Read(const FileFormat<S>& format, const QString& path)
{
    // A link is never read (it would show an outside file's lines as one of
    // these), nor a FIFO or device planted in the file's place.
    const auto text = ReadFileText(path);
    if (!text) return std::nullopt;
    return Decode(format, *text);
}

// Why TEXT cannot be a file of FORMAT as the programs write one: the first
// checked run whose lines do not end as the writer ends them. Empty when
// every one does.
template <typename S>
QString CheckLines(const FileFormat<S>& format, const QString& text)
{
    Utf16LineReader reader(text);
    S s;
    for (const FormatLine<S>& line : format.lines) {
        if (line.checkRun == nullptr) {
            ReadLines(reader, FormatLines<S>(&line, 1), s);
            continue;
        }
        if (QString problem = line.checkRun(reader); !problem.isEmpty()) return problem;
    }
    return {};
}

// Reads PATH for a program that acts on it unattended. Nothing, with *DAMAGE
// empty, when it cannot be read; nothing, with *DAMAGE saying why, when it is
// not a file of FORMAT as the programs write one (cut short, NULs, another
// file's bytes): read by the readers' rules, what is left of it would be
// acted on as settings.
template <typename S>
std::optional<S> ReadChecked(const FileFormat<S>& format, const QString& path, QString* damage)
{
    damage->clear();
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    QString text;
    *damage = DamageOfSettingsBytes(*bytes, &text);
    if (!damage->isEmpty()) return std::nullopt;
    *damage = CheckLines(format, text);
    if (!damage->isEmpty()) return std::nullopt;
    return Decode(format, text);
}

// Refuses (false, *error naming the value) what would break the layout.
template <typename S>
bool Write(const FileFormat<S>& format, const QString& path, const S& s, QString* error)
{
    return WriteFile(path, BuildFile(format, s), error);
}

}  // namespace ok::settingsfiles
