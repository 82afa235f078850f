#pragma once

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

namespace ok {

class Utf16FileWriter;

// Where report text goes while it is composed: kept whole in memory, or handed
// to a file in pieces, so a long report needs no more memory than its table.
// The pieces are written only at Flush points, so text appended since the last
// one may still be edited in place.
class ReportTextOut {
public:
    // Kept whole; Text() gives it.
    ReportTextOut() = default;
    // Written to FILE at every Flush once enough text is waiting, and at Finish.
    explicit ReportTextOut(Utf16FileWriter& file);
    ReportTextOut(const ReportTextOut&) = delete;
    ReportTextOut& operator=(const ReportTextOut&) = delete;

    ReportTextOut& operator<<(QStringView text)
    {
        m_text.append(text);
        return *this;
    }
    ReportTextOut& operator<<(QLatin1String text)
    {
        m_text.append(text);
        return *this;
    }
    ReportTextOut& operator<<(QChar c)
    {
        m_text.append(c);
        return *this;
    }
    ReportTextOut& operator<<(const QString& text) { return *this << QStringView(text); }
    // Valid UTF-8, decoded in place.
    ReportTextOut& operator<<(QUtf8StringView text);
    void AppendNumber(qint64 number);

    // The position of the next unit appended.
    qsizetype Position() const { return m_text.size(); }
    // Drops what was appended from FROM on.
    void TruncateTo(qsizetype from) { m_text.truncate(from); }
    // Drops every '\r' directly followed by '\n' in the text from FROM on
    // (what replacing each "\r\n" by "\n" does).
    void FoldCrLfFrom(qsizetype from);

    // Writes what is waiting when it is enough to be worth a write.
    void Flush();
    // Writes the rest (for a file).
    void Finish();
    // The whole text (kept in memory).
    QString TakeText() { return std::move(m_text); }

private:
    void WriteOut();

    Utf16FileWriter* m_file = nullptr;
    QString m_text;
};

// Writes the UTF-16 of the valid UTF-8 TEXT at OUT (never more units than
// TEXT has bytes) and returns where it ends. A leading U+FEFF is a character
// of the text, not a byte order mark.
QChar* DecodeUtf8(QUtf8StringView text, QChar* out);

}  // namespace ok
