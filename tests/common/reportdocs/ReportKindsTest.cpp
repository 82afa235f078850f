// The report-kind table: codes, the schedule files' order and the scheduler's.

#include "common/reportdocs/ReportKinds.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

TEST(ReportKinds, FileOrderCodesAndSchedulerOrder)
{
    const auto& kinds = ReportKindsInFileOrder();
    const int codes[] = {0, 1, 2, 5, 3, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<int>(kinds[i].kind), codes[i]);
        EXPECT_EQ(FileOrderIndex(kinds[i].kind), i);
    }
    EXPECT_FALSE(ReportKindFromCode(6).has_value());
    EXPECT_EQ(ReportKindInfoOf(ReportKind::PasswordChanged).title, QStringLiteral("Password Changed Users Report"));

    // Grids, runs and attachments: every kind once, in the scheduler's order.
    const std::array<ReportKind, kReportKindCount> schedulerOrder = {
        ReportKind::NeverExpires, ReportKind::ChangeAtNextLogon,   ReportKind::Expired,
        ReportKind::SoonToExpire, ReportKind::RecentLogonFailures, ReportKind::PasswordChanged};
    EXPECT_EQ(ReportKindsInSchedulerOrder(), schedulerOrder);
    EXPECT_EQ(ReportKindOfTitle(QStringLiteral("Password Changed Users Report")), ReportKind::PasswordChanged);
    EXPECT_FALSE(ReportKindOfTitle(QStringLiteral("Password Change Users Report")));
}

}  // namespace
}  // namespace ok
