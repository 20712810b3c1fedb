#include <kelvane/Extensions/PagePopulation.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace page_population_tests {

using namespace kelvane;

// Resident pages of [data, data + size), which must start on a page.
std::size_t residentPages(void* data, std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((size + page - 1) / page);
    if (::mincore(data, size, flags.data()) != 0) return 0;
    std::size_t resident = 0;
    for (unsigned char flag : flags) resident += flag & 1;
    return resident;
}

TEST(PagePopulationTest, FreshPagesBecomeResidentAndGoBackAndWrittenOnesKeepTheirBytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 64 * page;
    auto* fresh = static_cast<unsigned char*>(
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(fresh, MAP_FAILED);
    for (std::size_t i = 0; i < 8 * page; ++i) fresh[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(residentPages(fresh, size), 8u);

    // From inside the first page: whole pages only, the partial one left alone.
    populatePages(fresh + 1, size - 1);

    EXPECT_EQ(residentPages(fresh, size), 64u);
    bool kept = true;
    for (std::size_t i = 0; i < 8 * page; ++i) kept = kept && fresh[i] == static_cast<unsigned char>(i * 7 + 1);
    EXPECT_TRUE(kept);
    bool zero = true;
    for (std::size_t i = 8 * page; i < size; ++i) zero = zero && fresh[i] == 0;
    EXPECT_TRUE(zero);

    // Given back from inside a page: the whole pages after it only.
    releasePages(fresh + 8 * page + 1, size - 8 * page - 1);
    EXPECT_EQ(residentPages(fresh, size), 9u);
    kept = true;
    for (std::size_t i = 0; i < 8 * page; ++i) kept = kept && fresh[i] == static_cast<unsigned char>(i * 7 + 1);
    EXPECT_TRUE(kept);
    ::munmap(fresh, size);
}

}  // namespace page_population_tests
