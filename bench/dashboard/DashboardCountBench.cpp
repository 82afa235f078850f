// Times a whole-dashboard count of a domain three ways, each run REPEAT times:
//   four-queries  one directory query per kind, as each chart's own count does
//   one-query     one query counts all four kinds (what a full count does)
//   plain-query   the user query alone, nothing counted
//   dashboard_count_bench <server> <user> <password|-> [repeat]
// The password comes from OK_BENCH_PASSWORD when the argument is "-".

#include "OstrikKestrana/dashboard/DashboardCounts.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double bestMs = 1e300;
    double sumMs = 0;
    int runs = 0;
    void Add(double ms)
    {
        bestMs = std::min(bestMs, ms);
        sumMs += ms;
        ++runs;
    }
};

void Print(const char* name, const Figures& f, int users)
{
    std::printf("%-13s best %8.1f ms  mean %8.1f ms  (%d users, %d runs)\n", name, f.bestMs, f.sumMs / f.runs, users,
                f.runs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: dashboard_count_bench <server> <user> <password|-> [repeat]\n");
        return 2;
    }
    const QString server = QString::fromLocal8Bit(argv[1]);
    const QString user = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]) == QLatin1String("-")
                                 ? qEnvironmentVariable("OK_BENCH_PASSWORD")
                                 : QString::fromLocal8Bit(argv[3]);
    const int repeat = argc > 4 ? std::max(1, atoi(argv[4])) : 3;
    const ok::SystemClock clock;
    int users = 0;
    bool allOk = true;
    const ok::console::DomainUserQuery query = [&](ok::console::stDomainUsersResult* result) {
        const bool ok = ok::console::QueryUsersOfDomain(result, server, user, password, &clock);
        users = static_cast<int>(result->m_lstUsers.size());
        allOk = allOk && ok;
        return ok;
    };

    Figures four, one, plain;
    ok::console::DashboardCounts fourCounts, oneCounts;
    for (int run = 0; run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int kind : ok::console::kDashboardKinds) ok::console::CountKind(kind, query, clock, &fourCounts.Of(kind));
        four.Add(timer.nsecsElapsed() / 1e6);

        timer.restart();
        ok::console::CountAllKinds(query, clock, &oneCounts);
        one.Add(timer.nsecsElapsed() / 1e6);

        timer.restart();
        ok::console::stDomainUsersResult result;
        result.m_bSubtree = true;
        query(&result);
        ok::console::FreeDomainUsersList(&result);
        plain.Add(timer.nsecsElapsed() / 1e6);
    }
    Print("four-queries", four, users);
    Print("one-query", one, users);
    Print("plain-query", plain, users);
    std::printf("counts equal: %s; queries %s\n", fourCounts == oneCounts ? "yes" : "NO", allOk ? "ok" : "FAILED");
    return allOk && fourCounts == oneCounts ? 0 : 1;
}
