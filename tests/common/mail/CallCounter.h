#pragma once

#include <cstddef>

namespace ok::test {

// Counts, while one lives, what the whole process asks the C library for:
// the opens of one path, the reads of one symbolic link, and the memory
// blocks of at least a given size. The calls are caught on their way to the
// C library (this test program's own open, open64, readlink and malloc stand
// in front of the library's), so every library the program uses is counted.
class CallCounter {
public:
    CallCounter(const char* path, std::size_t largeBlockBytes);
    ~CallCounter();
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    int Opens() const;
    int LinkReads() const;
    int LargeBlocks() const;
};

}  // namespace ok::test
