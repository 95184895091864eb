// What the hidden program gives back to the system, and what it must keep (Linux: glibc's heap
// and the pages of mapped files; Windows leaves both to the system's own calls).
#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace veltrim {
namespace {

#if defined(__linux__)
constexpr std::size_t kMappedBytes = 16u << 20;

// A file of kMappedBytes, each page's first byte its number, removed at the end.
class MappedFile : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/veltrim-memory-XXXXXX";
        _fd = mkstemp(name);
        ASSERT_GE(_fd, 0);
        unlink(name);
        std::vector<char> bytes(kMappedBytes);
        for (std::size_t page = 0; page < kMappedBytes / 4096; ++page) {
            bytes[page * 4096] = static_cast<char>(page);
        }
        ASSERT_EQ(write(_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void TearDown() override {
        if (_fd >= 0) close(_fd);
    }

    char* map(int protection) {
        void* at = mmap(nullptr, kMappedBytes, protection, MAP_PRIVATE, _fd, 0);
        return at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    // Reads every page; the sum of their first bytes.
    static long touch(const char* at) {
        long sum = 0;
        for (std::size_t offset = 0; offset < kMappedBytes; offset += 4096) {
            sum += static_cast<unsigned char>(at[offset]);
        }
        return sum;
    }
    static std::size_t resident() { return platform::residentBytes().value_or(0); }

    int _fd = -1;
};

// Pages only read from a file leave the resident set and read the same afterwards.
TEST_F(MappedFile, PagesOnlyReadAreGivenBackAndReadTheSameAgain) {
    char* pages = map(PROT_READ);
    ASSERT_NE(pages, nullptr);
    const long sum = touch(pages);
    const std::size_t before = resident();
    platform::returnFreeMemory();
    const std::size_t after = resident();
    EXPECT_LT(after + kMappedBytes / 2, before) << before << " -> " << after;
    EXPECT_EQ(touch(pages), sum);
    munmap(pages, kMappedBytes);
}

// Pages the process wrote, in a writable mapping or in one made read-only afterwards (as the
// relocated tables of a library are), are its own: they stay, with what was written.
TEST_F(MappedFile, PagesWrittenStayWithWhatWasWritten) {
    const struct {
        const char* name;
        bool readOnlyAfterwards;
    } mappings[] = {{"writable", false}, {"read-only after writing", true}};
    for (const auto& mapping : mappings) {
        char* pages = map(PROT_READ | PROT_WRITE);
        ASSERT_NE(pages, nullptr) << mapping.name;
        for (std::size_t offset = 0; offset < kMappedBytes; offset += 4096) pages[offset] = 7;
        if (mapping.readOnlyAfterwards) {
            ASSERT_EQ(mprotect(pages, kMappedBytes, PROT_READ), 0);
        }
        platform::returnFreeMemory();
        EXPECT_EQ(touch(pages), 7L * static_cast<long>(kMappedBytes / 4096)) << mapping.name;
        munmap(pages, kMappedBytes);
    }
}
#endif

#if defined(__GLIBC__)
// Freed heap blocks (each below the size that glibc maps on its own) go back to the system.
TEST(ProcessMemoryTest, FreedHeapIsGivenBack) {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 256; ++i) {
        blocks.emplace_back(new char[64 * 1024]);
        std::memset(blocks.back().get(), i, 64 * 1024);
    }
    const std::size_t before = platform::residentBytes().value_or(0);
    blocks.clear();
    platform::returnFreeMemory();
    const std::size_t after = platform::residentBytes().value_or(0);
    ASSERT_GT(before, 0u);
    EXPECT_LT(after + (8u << 20), before) << before << " -> " << after;
}
#endif

}  // namespace
}  // namespace veltrim
