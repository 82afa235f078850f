#include "common/settingsfiles/NotificationFile.h"

#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/SettingsLines.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {

const QString kBreak = QStringLiteral("<br>");

settingsfiles::BuiltFile BuildFile(const NotificationFile& s)
{
    settingsfiles::BuiltFile out;
    auto& lines = out.lines;
    lines.Add(s.m_strAlertHour, "alert hour");
    lines.Add(s.m_strAlertMinute, "alert minute");
    lines.Add(s.m_strNotifyAdmin, "notify-administrators switch");
    lines.Add(s.m_strCustomFlag, "day-choice marker");
    lines.Add(s.m_strCustomDays, "day count");
    lines.Add(JoinRecipientLines(s.m_strAdminAddresses), "administrator addresses");
    lines.Add(s.StoredUserText(), "user text");
    lines.Add(s.m_strTemplateName, "template name");
    lines.Add(s.m_strNotifyUsers, "notify-users switch");
    lines.Add(s.m_strRuleType, "rule");
    if (s.m_strRuleType == QLatin1String("0")) {
        lines.Add(s.m_strEveryDayDays, "rule day count");
    } else if (s.m_strRuleType == QLatin1String("1")) {
        lines.Add(s.m_strFirstDays, "rule day count");
        lines.Add(s.m_strSecondDays, "rule day count");
        lines.Add(s.m_strLastDays, "rule day count");
    } else if (s.m_strRuleType == QLatin1String("2")) {
        lines.Add(s.m_strOnlyWhenDays, "rule day count");
    }
    out.finalLineFeed = settingsfiles::AddOuTail(lines, s.m_ouScope);
    return out;
}

}  // namespace

QString EncodeUserMailText(const QString& text)
{
    QString stored;
    stored.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(u'\r')) {
            stored.append(kBreak);
            if (i + 1 < text.size() && text[i + 1] == QChar(u'\n')) ++i;
        } else if (c == QChar(u'\n')) {
            stored.append(kBreak);
        } else {
            stored.append(c);
        }
    }
    return stored;
}

QString DecodeUserMailText(const QString& stored)
{
    QString text = stored;
    text.replace(kBreak, QStringLiteral("\r\n"));
    return text;
}

QString NotificationFile::StoredUserText() const { return EncodeUserMailText(m_strUserText); }

QString NotificationFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, QStringLiteral("AlertSetting"),
                                       QStringLiteral("NotificationFile"));
}

QString EncodeNotificationFile(const NotificationFile& settings)
{
    return settingsfiles::JoinFile(BuildFile(settings));
}

NotificationFile DecodeNotificationFile(const QString& text)
{
    Utf16LineReader reader(text);
    NotificationFile s;
    s.m_strAlertHour = reader.ReadLine();
    s.m_strAlertMinute = reader.ReadLine();
    s.m_strNotifyAdmin = reader.ReadLine();
    s.m_strCustomFlag = reader.ReadLine();
    s.m_strCustomDays = reader.ReadLine();
    s.m_strAdminAddresses = reader.ReadLine();
    s.m_strUserText = DecodeUserMailText(reader.ReadLine());
    s.m_strTemplateName = reader.ReadLine();
    s.m_strNotifyUsers = reader.ReadLine();
    s.m_strRuleType = reader.ReadLine();
    if (s.m_strRuleType == QLatin1String("0")) {
        s.m_strEveryDayDays = reader.ReadLine();
    } else if (s.m_strRuleType == QLatin1String("1")) {
        s.m_strFirstDays = reader.ReadLine();
        s.m_strSecondDays = reader.ReadLine();
        s.m_strLastDays = reader.ReadLine();
    } else if (s.m_strRuleType == QLatin1String("2")) {
        s.m_strOnlyWhenDays = reader.ReadLine();
    }
    s.m_ouScope = ReadOuTail(reader);
    return s;
}

std::optional<NotificationFile> ReadNotificationFile(const QString& path)
{
    return settingsfiles::ReadWith(path, DecodeNotificationFile);
}

bool WriteNotificationFile(const QString& path, const NotificationFile& settings, QString* error)
{
    return settingsfiles::WriteFile(path, BuildFile(settings), error);
}

QString NotifierSwitchFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, QStringLiteral("AdsCheckinfo"),
                                       QStringLiteral("AdsCheckinfofile"));
}

std::optional<QString> ReadNotifierSwitch(const QString& path)
{
    Utf16LineReader reader;
    if (!reader.Open(path)) return std::nullopt;
    return reader.ReadLine();
}

bool WriteNotifierSwitch(const QString& path, bool on, QString* error)
{
    return Utf16LineFile::WriteText(path, on ? QStringLiteral("1") : QStringLiteral("0"), error);
}

}  // namespace ok
