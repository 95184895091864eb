#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "json.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CORVANE_TEST_LEAK_CHECKS 1
#endif

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#include <unwind.h>
#define CORVANE_TEST_SEES_FRAMES 1
#endif

#if defined(CORVANE_TEST_SEES_FRAMES)
// The JSON library's destructor (a private member): explicit instantiations may name it.
auto jsonDestroyMember();
template <auto Member>
struct JsonDestroy {
    friend auto jsonDestroyMember() { return Member; }
};
template struct JsonDestroy<&corvane::Json::json_value::destroy>;
#endif

namespace corvane::test {

namespace {

std::atomic<long> allocationsLeft{-1};  // -1: never fail
std::atomic<bool> failed{false};

// Whether `address` is code of this test program (not of a shared library such as libstdc++,
// whose compiled parts may allocate inside functions that cannot throw).
bool inThisProgram(void* address) {
#if defined(CORVANE_TEST_SEES_FRAMES)
    static void* const base = [] {
        Dl_info self{};
        ::dladdr(reinterpret_cast<void*>(&inThisProgram), &self);
        return self.dli_fbase;
    }();
    Dl_info info{};
    return ::dladdr(address, &info) != 0 && info.dli_fbase == base;
#else
    return true;
#endif
}

// Whether a caller's frame lies in the JSON destructor, found by the function's start address in
// the unwind tables (no symbols needed).
bool insideJsonDestructor() {
#if defined(CORVANE_TEST_SEES_FRAMES)
    static void* const destroy = [] {
        auto member =
            jsonDestroyMember();  // Itanium ABI: a non-virtual member's code address first
        void* address = nullptr;
        std::memcpy(&address, &member, sizeof address);
        return address;
    }();
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        if (_Unwind_FindEnclosingFunction(static_cast<char*>(frames[i]) - 1) == destroy)
            return true;
    }
#endif
    return false;
}

void* allocate(std::size_t size, void* caller) {
    const long left = allocationsLeft.load();
    if (left == 0 && inThisProgram(caller) && !insideJsonDestructor()) {
        allocationsLeft = -1;
        failed = true;
        throw std::bad_alloc();
    }
    if (left > 0) allocationsLeft = left - 1;
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

void failAllocation(long n) {
#if defined(CORVANE_TEST_LEAK_CHECKS)
    // The JSON library's constructors leak what they had built when an allocation fails half
    // way; that is its own, and only under a failure injected here.
    __lsan_disable();
#endif
    failed = false;
    allocationsLeft = n;
}

bool stopFailingAllocations() {
#if defined(CORVANE_TEST_LEAK_CHECKS)
    __lsan_enable();
#endif
    allocationsLeft = -1;
    return failed.exchange(false);
}

bool canFailAnyAllocation() {
#if defined(CORVANE_TEST_SEES_FRAMES)
    return true;
#else
    return false;
#endif
}

}  // namespace corvane::test

// Replaced in pairs with malloc and free, so that memory tools see matching calls.
void* operator new(std::size_t size) {
    return corvane::test::allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return corvane::test::allocate(size, __builtin_return_address(0));
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
