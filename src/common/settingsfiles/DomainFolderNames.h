#pragma once

// The folders of a domain folder (info/<DOMAIN>/), one for each kind of
// settings file; names are looked up ignoring case.

#include <QString>

namespace ok {

struct DomainFolderNames {
    static QString AdsCheckinfo() { return QStringLiteral("AdsCheckinfo"); }
    static QString AdsSetting() { return QStringLiteral("AdsSetting"); }
    static QString AlertSetting() { return QStringLiteral("AlertSetting"); }
    static QString EmailSetting() { return QStringLiteral("EmailSetting"); }
    static QString ScheduleSetting() { return QStringLiteral("ScheduleSetting"); }
    static QString TemplateSetting() { return QStringLiteral("TemplateSetting"); }
};

}  // namespace ok
