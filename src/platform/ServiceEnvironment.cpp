/*
 * Picks a fixed set of variables out of a process environment, merges two such sets, and judges or
 * sorts the values found. One list of names drives both the picking and the merging, so their
 * results follow its order, name each variable at most once and hold no empty value.
 */
#include "platform/ServiceEnvironment.h"

#include <algorithm>
#include <cstdio>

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
        // An unset variable reads as an empty string here, so unset and set-to-empty are treated
        // alike.
        const QString value = environment.value(name);
        if (value.isEmpty()) continue;
        // A line break or other control character cannot stand in a unit's
        // Environment= line or the start record's one line a variable, and
        // would make the whole registration fail under another name: such a
        // value is not handed on, and that is said.
        if (std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
            std::fprintf(stderr, "warning: %s holds a control character and is not handed on to the scheduler\n",
                         qPrintable(name));
            continue;
        }
        set.append({name, value});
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
        // With TZ=UTC in previous, a current set without TZ keeps UTC, while one with
        // TZ=Europe/Paris replaces it. Since empty counts as lacking, a merge can change a
        // variable but not remove it.
        QString value = find(current, name);
        if (value.isEmpty()) value = find(previous, name);
        if (!value.isEmpty()) merged.append({name, value});
    }
    return merged;
}

bool WeakensCertificateChecks(const QString& value)
{
    for (const char* weaker : {"never", "allow", "try"}) {
        // The whole value must match: "Never" counts, "never" followed by a space does not.
        if (value.compare(QLatin1String(weaker), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString WeakCertificateRuleWarning(const QString& value, const QString& where)
{
    if (!WeakensCertificateChecks(value)) return {};
    // Both texts go into one arg() call, so a "%2" inside the value is not taken for a
    // placeholder.
    return QStringLiteral(
               "warning: LDAPTLS_REQCERT is \"%1\": the domain controllers' certificates are not fully "
               "checked; %2")
        .arg(value, where);
}

QStringList HandedOnFiles(const HandedOnEnvironment& environment)
{
    QStringList files;
    for (const auto& [name, value] : environment) {
        // A further variable that holds a file path has to be named here as well as in the name
        // list.
        if (name == QLatin1String("LDAPTLS_CACERT") || name == QLatin1String("OSTRIK_SMTP_CA_FILE")) files << value;
    }
    return files;
}

}  // namespace ok
