/*
 * Maps the daily alert settings to the lines of their file through one table that encoding,
 * decoding, plain and checked reading, and writing share. The number of day counts varies with the
 * rule and the OU tail takes the rest of the file, so the rule must be known before the lines
 * after it can be placed. The user text changes form on the way in and out. The notifier switch is
 * a separate one-line file that does not use the table.
 */
#include "common/settingsfiles/NotificationFile.h"

#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/SettingsFormat.h"
#include "common/settingsfiles/DomainFolderNames.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {

const QString kBreak = QStringLiteral("<br>");

using S = NotificationFile;
using settingsfiles::FormatLine;
using settingsfiles::FormatLines;
using settingsfiles::TextLine;

// The rule's day counts: "0" (every day) one line, "1" (three times) three,
// "2" (only when) one; any other rule text none.
constexpr FormatLine<S> kEveryDayLines[] = {TextLine(&S::m_strEveryDayDays, "rule day count")};
constexpr FormatLine<S> kThreeTimesLines[] = {
    TextLine(&S::m_strFirstDays, "rule day count"),
    TextLine(&S::m_strSecondDays, "rule day count"),
    TextLine(&S::m_strLastDays, "rule day count"),
};
constexpr FormatLine<S> kOnlyWhenLines[] = {TextLine(&S::m_strOnlyWhenDays, "rule day count")};

FormatLines<S> RuleLines(const QString& rule)
{
    if (rule == QLatin1String("0")) return kEveryDayLines;
    if (rule == QLatin1String("1")) return kThreeTimesLines;
    if (rule == QLatin1String("2")) return kOnlyWhenLines;
    return {};
}

void WriteRuleLines(settingsfiles::BuiltFile& file, const S& s)
{
    settingsfiles::WriteLines(file, RuleLines(s.m_strRuleType), s);
}

void ReadRuleLines(Utf16LineReader& reader, S& s) { settingsfiles::ReadLines(reader, RuleLines(s.m_strRuleType), s); }

// The entry order is the line order. The rule must stay ahead of the day counts, whose number it
// decides, and the OU tail must stay last because it reads on to an empty line or the end of the
// file.
constexpr FormatLine<S> kLines[] = {
    TextLine(&S::m_strAlertHour, "alert hour"),
    TextLine(&S::m_strAlertMinute, "alert minute"),
    TextLine(&S::m_strNotifyAdmin, "notify-administrators switch"),
    TextLine(&S::m_strCustomFlag, "day-choice marker"),
    TextLine(&S::m_strCustomDays, "day count"),
    TextLine(&S::m_strAdminAddresses, "administrator addresses", JoinRecipientLines),
    TextLine(&S::m_strUserText, "user text", EncodeUserMailText, DecodeUserMailText),
    TextLine(&S::m_strTemplateName, "template name"),
    TextLine(&S::m_strNotifyUsers, "notify-users switch"),
    TextLine(&S::m_strRuleType, "rule"),
    settingsfiles::LineRun<S>("rule day counts", WriteRuleLines, ReadRuleLines),
    settingsfiles::OuTailLines<S>(),
};
constexpr settingsfiles::FileFormat<S> kFormat{kLines};

}  // namespace

// Goes through the text once, character by character. An LF followed by a CR counts as two breaks.
// A "<br>" typed by the user is copied as it stands and cannot be told from a real break
// afterwards.
QString EncodeUserMailText(const QString& text)
{
    QString stored;
    stored.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(u'\r')) {
            stored.append(kBreak);
            // Steps over the LF of a CR LF pair, which would otherwise give a second break; the
            // bound covers a CR that is the last character.
            if (i + 1 < text.size() && text[i + 1] == QChar(u'\n')) ++i;
        } else if (c == QChar(u'\n')) {
            stored.append(kBreak);
        } else {
            stored.append(c);
        }
    }
    return stored;
}

// Not an exact inverse of the encoding: a lone CR or LF comes back as CR LF. The match is
// case-sensitive, so "<BR>" in a file stays as text.
QString DecodeUserMailText(const QString& stored)
{
    QString text = stored;
    text.replace(kBreak, QStringLiteral("\r\n"));
    return text;
}

QString NotificationFile::StoredUserText() const { return EncodeUserMailText(m_strUserText); }

QString NotificationFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, DomainFolderNames::AlertSetting(),
                                       QStringLiteral("NotificationFile"));
}

QString EncodeNotificationFile(const NotificationFile& settings) { return settingsfiles::Encode(kFormat, settings); }

NotificationFile DecodeNotificationFile(const QString& text) { return settingsfiles::Decode(kFormat, text); }

std::optional<NotificationFile> ReadNotificationFile(const QString& path) { return settingsfiles::Read(kFormat, path); }

std::optional<NotificationFile> ReadCheckedNotificationFile(const QString& path, QString* damage)
{
    return settingsfiles::ReadChecked(kFormat, path, damage);
}

bool WriteNotificationFile(const QString& path, const NotificationFile& settings, QString* error)
{
    return settingsfiles::Write(kFormat, path, settings, error);
}

QString NotifierSwitchFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, DomainFolderNames::AdsCheckinfo(),
                                       QStringLiteral("AdsCheckinfofile"));
}

std::optional<QString> ReadNotifierSwitch(const QString& path)
{
    Utf16LineReader reader;
    // Only a failed open gives no value. A file that opens but is empty gives an empty text, which
    // is neither "1" nor "0".
    if (!reader.Open(path)) return std::nullopt;
    return reader.ReadLine();
}

bool WriteNotifierSwitch(const QString& path, bool on, QString* error)
{
    return Utf16LineFile::WriteText(path, on ? QStringLiteral("1") : QStringLiteral("0"), error);
}

}  // namespace ok
