#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

namespace ok {

// Report text composed straight into UTF-8: a report that goes out as a mail
// is never held as UTF-16 as well. The bytes are those of the whole text's
// QString::toUtf8() as long as no surrogate pair is split between two
// appends. Takes the same appends as ReportTextOut.
class Utf8TextOut {
public:
    Utf8TextOut() = default;
    // The bytes taken keep ROOM free bytes in front of them (and a little
    // behind): a mail's header and last line end then go around a long
    // report without moving it.
    explicit Utf8TextOut(qsizetype room);
    Utf8TextOut(const Utf8TextOut&) = delete;
    Utf8TextOut& operator=(const Utf8TextOut&) = delete;

    Utf8TextOut& operator<<(QStringView text);
    // Bytes already in UTF-8, copied as they are.
    Utf8TextOut& operator<<(QUtf8StringView text)
    {
        Append(QByteArrayView(text.data(), text.size()));
        return *this;
    }
    Utf8TextOut& operator<<(QLatin1String text);
    Utf8TextOut& operator<<(QChar c) { return *this << QStringView(&c, 1); }
    Utf8TextOut& operator<<(const QString& text) { return *this << QStringView(text); }
    void AppendNumber(qint64 number);
    void Flush() {}

    // The whole text, without spare room but the room asked for.
    QByteArray TakeBytes();

private:
    // N more bytes at the end, to be written.
    char* Extend(qsizetype n);
    void Append(QByteArrayView bytes);

    QByteArray m_bytes;
    qsizetype m_room = 0;
};

}  // namespace ok
