#include "OstrikKestrana/domains/SplitterRules.h"

#include "OstrikKestrana/shell/CMainFrame.h"

#include <algorithm>

namespace ok::console {
namespace {

constexpr int kTrackFrom = 190;
constexpr int kSnapTo = 200;
constexpr int kHalfBar = 2;  // the left pane ends this far left of the bar position

}  // namespace

int ClampSplitPosition(int x, int clientWidth, const SplitterLimits& limits)
{
    x = std::min(x, clientWidth - limits.minRight);
    return std::max(x, limits.minLeft);
}

int SplitterReleasePosition(int x, int clientWidth, const SplitterLimits& limits)
{
    if (x < kTrackFrom) x = kSnapTo;
    if (x > limits.maxPos) x = limits.maxPos;
    return ClampSplitPosition(x, clientWidth, limits);
}

bool SplitterTracks(int x, const SplitterLimits& limits) { return x >= kTrackFrom && x <= limits.maxPos; }

int InitialLeftWidth(const QString& stored)
{
    bool ok = false;
    const int width = stored.trimmed().toInt(&ok);
    if (!ok) return kInitialLeftWidth;
    const SplitterLimits limits;
    return std::clamp(width, kSnapTo - kHalfBar, limits.maxPos - kHalfBar);
}

QString SplitterProfileKey() { return CMainFrame::FirstRunKey() + QStringLiteral("\\splt\\init_v57355"); }

QString SplitterProfileValue() { return QStringLiteral("VertSplitPos"); }

}  // namespace ok::console
