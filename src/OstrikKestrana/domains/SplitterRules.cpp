#include "OstrikKestrana/domains/SplitterRules.h"

#include "OstrikKestrana/core/SharedFrame.h"
#include "platform/Registry.h"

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

QString SplitterProfileKey()
{
    return QStringLiteral("Software\\Local AppWizard-Generated Applications\\Kestrana\\splt\\init_v57355");
}

QString EarlierSplitterProfileKey() { return ConsoleSettingsKey() + QStringLiteral("\\splt\\init_v57355"); }

QString ReadStoredSplitterWidth()
{
    QString stored;
    if (ReadRegistryString(RegistryRoot::CurrentUser, SplitterProfileKey(), SplitterProfileValue(), &stored) == 1)
        return stored;
    // A width that an earlier version kept beside the first-run marker moves
    // to the profile key once, so the administrator's bar stays where it was.
    QString earlier;
    if (ReadRegistryString(RegistryRoot::CurrentUser, EarlierSplitterProfileKey(), SplitterProfileValue(), &earlier) !=
        1)
        return {};
    WriteRegistryString(RegistryRoot::CurrentUser, SplitterProfileKey(), SplitterProfileValue(), earlier);
    return earlier;
}

QString SplitterProfileValue() { return QStringLiteral("VertSplitPos"); }

}  // namespace ok::console
