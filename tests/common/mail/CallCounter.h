#pragma once

#include <cstddef>

namespace ok::test {

// Counts, while one lives, what the whole process asks the C library for:
// the opens of one path, the reads of one symbolic link, and the memory
// blocks of at least a given size; and the domains the IDNA library turns
// into their ASCII form. The calls are caught on their way to those libraries
// (this test program's own open, open64, readlink, malloc and
// idn2_to_ascii_8z stand in front of theirs), so every library the program
// uses is counted.
class CallCounter {
public:
    CallCounter(const char* path, std::size_t largeBlockBytes);
    ~CallCounter();
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    int Opens() const;
    int LinkReads() const;
    int LargeBlocks() const;
    int IdnaConversions() const;
};

}  // namespace ok::test
