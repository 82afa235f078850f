/*
 * Puts its own open, readlink, malloc and idn2_to_ascii_8z in front of the libraries' functions,
 * counts the calls that match, and passes each on to the real one. The counters and the switches
 * that turn counting on are process-wide atomics, because the replaced functions are plain C
 * functions that any thread may call. A CallCounter object holds no data: its constructor resets
 * and arms these globals and its destructor disarms them, so two alive at once would disturb each
 * other.
 */
#include "CallCounter.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// The C library's own entry to its allocator. Finding malloc through dlsym could itself allocate
// and come back into the replacement.
extern "C" void* __libc_malloc(size_t size);

namespace {

std::atomic<const char*> g_path{nullptr};
std::atomic<std::size_t> g_largeBlockBytes{0};
std::atomic<int> g_opens{0};
std::atomic<int> g_linkReads{0};
std::atomic<int> g_largeBlocks{0};
std::atomic<bool> g_counting{false};
std::atomic<int> g_idnaConversions{0};

bool Counted(const char* path)
{
    const char* counted = g_path.load();
    return counted && path && std::strcmp(path, counted) == 0;
}

using OpenFunction = int (*)(const char*, int, ...);

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // O_TMPFILE consists of several bits, one shared with O_DIRECTORY, so all of them must be
    // compared. Without either flag the caller may have passed no mode, and reading one would be
    // undefined.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (Counted(path)) ++g_opens;
    const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

// The same function in the C library (files are 64-bit there either way).
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) noexcept
{
    if (Counted(path)) ++g_linkReads;
    using ReadLinkFunction = ssize_t (*)(const char*, char*, size_t);
    const auto real = reinterpret_cast<ReadLinkFunction>(dlsym(RTLD_NEXT, "readlink"));
    return real(path, buffer, size);
}

extern "C" void* malloc(size_t size)
{
    // Loaded once so that both tests see the same value; 0 means counting is off. Nothing here may
    // allocate, or malloc would call itself.
    const std::size_t large = g_largeBlockBytes.load(std::memory_order_relaxed);
    if (large != 0 && size >= large) g_largeBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" int idn2_to_ascii_8z(const char* input, char** output, int flags)
{
    if (g_counting.load()) ++g_idnaConversions;
    using ToAsciiFunction = int (*)(const char*, char**, int);
    const auto real = reinterpret_cast<ToAsciiFunction>(dlsym(RTLD_NEXT, "idn2_to_ascii_8z"));
    return real(input, output, flags);
}

namespace ok::test {

CallCounter::CallCounter(const char* path, std::size_t largeBlockBytes)
{
    g_opens = 0;
    g_linkReads = 0;
    g_largeBlocks = 0;
    g_idnaConversions = 0;
    g_counting = true;
    // Only the pointer is kept, so the path must outlive the counter.
    g_path = path;
    g_largeBlockBytes = largeBlockBytes;
}

CallCounter::~CallCounter()
{
    g_path = nullptr;
    g_largeBlockBytes = 0;
    g_counting = false;
}

int CallCounter::Opens() const { return g_opens; }
int CallCounter::LinkReads() const { return g_linkReads; }
int CallCounter::LargeBlocks() const { return g_largeBlocks; }
int CallCounter::IdnaConversions() const { return g_idnaConversions; }

}  // namespace ok::test
