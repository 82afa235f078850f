#pragma once

// The numbers of the domain view's splitter, as plain functions.

#include <QString>

namespace ok::console {

struct SplitterLimits {
    int minLeft = 10;   // least distance of the bar from the left edge
    int minRight = 10;  // ... and from the right edge
    int maxPos = 350;   // the largest position a drag ends at
};

// Where a drag released at X puts the bar: left of 190 at 200, right of the
// largest position at it, then kept CLIENT_WIDTH's minimum distances.
int SplitterReleasePosition(int x, int clientWidth, const SplitterLimits& limits = {});
// X kept between the minimum distances (the left bound wins on a narrow client).
int ClampSplitPosition(int x, int clientWidth, const SplitterLimits& limits = {});
// True when a pointer at X moves the band (between 190 and the largest position).
bool SplitterTracks(int x, const SplitterLimits& limits = {});

// The left pane's width at start: the stored width when there is one, kept
// within what a drag can produce (198 to 348); 325 otherwise.
inline constexpr int kInitialLeftWidth = 325;
int InitialLeftWidth(const QString& stored);

// Where the width is kept between runs: under the console's profile key.
QString SplitterProfileKey();    // ...\Kestrana\splt\init_v57355
QString SplitterProfileValue();  // "VertSplitPos"
// Where earlier versions kept it (below the first-run marker's key).
QString EarlierSplitterProfileKey();
// The stored width text; one kept under the earlier key is carried over to
// the profile key. Empty when none is stored.
QString ReadStoredSplitterWidth();

}  // namespace ok::console
