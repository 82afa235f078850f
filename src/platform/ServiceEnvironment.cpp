#include "platform/ServiceEnvironment.h"

namespace ok {

const QStringList& HandedOnVariableNames()
{
    static const QStringList names{QStringLiteral("LDAPTLS_CACERT"), QStringLiteral("LDAPTLS_REQCERT"),
                                   QStringLiteral("OSTRIK_SMTP_CA_FILE"), QStringLiteral("TZ")};
    return names;
}

HandedOnEnvironment HandedOnVariables(const QProcessEnvironment& environment)
{
    HandedOnEnvironment set;
    for (const QString& name : HandedOnVariableNames()) {
        const QString value = environment.value(name);
        if (!value.isEmpty()) set.append({name, value});
    }
    return set;
}

HandedOnEnvironment MergeHandedOn(const HandedOnEnvironment& previous, const HandedOnEnvironment& current)
{
    const auto find = [](const HandedOnEnvironment& list, const QString& name) -> QString {
        for (const auto& [key, value] : list) {
            if (key == name) return value;
        }
        return {};
    };
    HandedOnEnvironment merged;
    for (const QString& name : HandedOnVariableNames()) {
        QString value = find(current, name);
        if (value.isEmpty()) value = find(previous, name);
        if (!value.isEmpty()) merged.append({name, value});
    }
    return merged;
}

QStringList HandedOnFiles(const HandedOnEnvironment& environment)
{
    QStringList files;
    for (const auto& [name, value] : environment) {
        if (name == QLatin1String("LDAPTLS_CACERT") || name == QLatin1String("OSTRIK_SMTP_CA_FILE")) files << value;
    }
    return files;
}

}  // namespace ok
