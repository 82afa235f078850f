/*
 * Checks the padded upper-case tab label of a domain and the way back, which keeps the upper case.
 */
#include <gtest/gtest.h>

#include "OstrikKestrana/domains/TabLabels.h"

namespace ok {
namespace {

TEST(TabLabels, LabelAndActiveDomainRoundTrip)
{
    EXPECT_EQ(TabLabelForDomain(QStringLiteral("sales")), QStringLiteral("SALES     "));
    EXPECT_EQ(ActiveDomainFromTabLabel(TabLabelForDomain(QStringLiteral("sales"))), QStringLiteral("SALES"));
}

}  // namespace
}  // namespace ok
