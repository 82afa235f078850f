#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/JournalStream.h"
#include "platform/StopSignal.h"

namespace ok {
namespace {

using namespace std::chrono_literals;

// A burst of stop signals long after the watcher took the first: the socket
// fills, and every further signal must come back at once, leaving the errno
// of the code it interrupted as it was.
TEST(StopSignal, ABurstNeitherBlocksTheHandlerNorChangesErrno)
{
    std::atomic<int> stops{0};
    std::promise<void> stopped;
    {
        StopSignal signal([&] {
            ++stops;
            stopped.set_value();
        });
        ASSERT_TRUE(signal.IsActive());
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(stopped.get_future().wait_for(10s), std::future_status::ready);

        std::packaged_task<int()> burst([] {
            int changed = 0;
            for (int i = 0; i < 20000; ++i) {
                errno = ERANGE;
                ::raise(i % 2 == 0 ? SIGTERM : SIGINT);  // on this thread
                if (errno != ERANGE) ++changed;
            }
            return changed;
        });
        std::future<int> changed = burst.get_future();
        std::thread(std::move(burst)).detach();
        if (changed.wait_for(30s) != std::future_status::ready) {
            // The handler hangs on the full socket, and with it the thread.
            std::fprintf(stderr, "the signal handler blocked on a burst of signals\n");
            std::_Exit(1);
        }
        EXPECT_EQ(changed.get(), 0);
    }
    EXPECT_EQ(stops, 1);
}

// Without a signal the watcher ends with the object, and nothing is called.
TEST(StopSignal, EndsWithoutASignal)
{
    bool called = false;
    {
        StopSignal signal([&] { called = true; });
    }
    EXPECT_FALSE(called);
}

TEST(IsJournalStream, OnlyTheStreamJournalStreamNames)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    struct stat info {};
    ASSERT_EQ(::fstat(file.handle(), &info), 0);
    const QByteArray device = QByteArray::number(qulonglong(info.st_dev));
    const QByteArray inode = QByteArray::number(qulonglong(info.st_ino));
    struct Case {
        QByteArray journalStream;
        bool journal;
    } cases[] = {
        {device + ':' + inode, true},
        {"", false},
        {device + ':' + QByteArray::number(qulonglong(info.st_ino) + 1), false},
        {QByteArray::number(qulonglong(info.st_dev) + 1) + ':' + inode, false},
        {device + ':' + inode + ":0", false},
        {device + inode, false},
        {"x:" + inode, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsJournalStream(file.handle(), c.journalStream), c.journal) << c.journalStream.constData();
    EXPECT_FALSE(IsJournalStream(-1, device + ':' + inode));
}

}  // namespace
}  // namespace ok
