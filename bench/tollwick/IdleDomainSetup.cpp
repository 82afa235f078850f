// Writes <data root>/info/<domain>/AdsSetting/AdsSettingFile for a domain
// whose account works, the password stored as the programs store it.
//
//   tollwick_idle_setup <data root> <domain> <user> <server>
//
// The password comes from OK_BENCH_PASSWORD (never from the command line).

#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tollwick_idle_setup <data root> <domain> <user> <server>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString domain = QString::fromLocal8Bit(argv[2]);
    const QString folder = ok::DomainSettingsFolder(root, domain);
    QDir().mkpath(folder + QStringLiteral("/AdsSetting"));
    QString error;
    if (!ok::WriteAdsSettingFile(ok::AdsSettingFilePath(folder),
                                 {domain, QString::fromLocal8Bit(argv[3]), qEnvironmentVariable("OK_BENCH_PASSWORD"),
                                  QString::fromLocal8Bit(argv[4])},
                                 &error)) {
        std::fprintf(stderr, "tollwick_idle_setup: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
