// Collects the users of one OU with the scheduler's query and prints the
// time, the number of users and the peak memory of the process.
//   directory_query_bench <server> <user> <password> <ou dn>
// The password comes from the environment variable OK_BENCH_PASSWORD when the
// argument is "-", so it need not stand on a command line.

#include "Tollwick/directory/TollwickDirectory.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: directory_query_bench <server> <user> <password|-> <ou dn>\n");
        return 2;
    }
    const QString password = QString::fromLocal8Bit(argv[3]) == QLatin1String("-")
                                 ? qEnvironmentVariable("OK_BENCH_PASSWORD")
                                 : QString::fromLocal8Bit(argv[3]);
    const QStringList ous{QString::fromLocal8Bit(argv[4])};

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto cpuSeconds = [](const rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    ok::tollwick::stDomainUsersResult result;
    QElapsedTimer timer;
    timer.start();
    const bool ok = ok::tollwick::QueryUsersOfOUs(&result, &ous, QString::fromLocal8Bit(argv[1]),
                                                  QString::fromLocal8Bit(argv[2]), password);
    const qint64 elapsed = timer.elapsed();
    int withExpiry = 0;
    // What the kept records take: the list's array and each text's block
    // (a 16-byte header, the units and their terminator, rounded as malloc does).
    const auto textBytes = [](const QString& text) -> qint64 {
        return text.isNull() ? 0 : ((16 + (text.capacity() + 1) * 2 + 8 + 15) / 16) * 16;
    };
    qint64 recordBytes = result.m_lstUsers.capacity() * qint64(sizeof(ok::tollwick::CSelDomainUsersInfo));
    for (const ok::tollwick::CSelDomainUsersInfo& user : result.m_lstUsers) {
        withExpiry += user.m_tPasswordExpiry.isValid() ? 1 : 0;
        for (const QString* text : {&user.m_strName, &user.m_strDN, &user.m_strPasswordLastSet,
                                    &user.m_strPasswordExpiry, &user.m_strBadPasswordTime, &user.m_strMail})
            recordBytes += textBytes(*text);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "ours: %s, %lld users (%d with expiry) in %.3f s, peak memory %ld KiB, before the query %ld KiB, "
        "records %lld KiB, query-cpu %.4f s\n",
        ok ? "ok" : "FAILED", static_cast<long long>(result.m_lstUsers.size()), withExpiry, elapsed / 1000.0,
        usage.ru_maxrss, before.ru_maxrss, static_cast<long long>(recordBytes / 1024),
        cpuSeconds(usage) - cpuSeconds(before));
    return ok ? 0 : 1;
}
