#pragma once
// Memory that starts as zeros without being written: taken from the
// system's zero pages (an anonymous mapping of its own), so that what the
// program never touches is never made resident.  Not through malloc: a
// large block it gives back would raise its threshold for mapping blocks
// of their own, and the next such block would come from its heap, cleared
// by writing.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// Under AddressSanitizer from calloc all the same, whose blocks it guards
// against a reach past their end.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_ZEROED_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_ZEROED_UNDER_ASAN 1
#endif
#if defined(__unix__) && !defined(__EMSCRIPTEN__) && !defined(PLATFORM_ZEROED_UNDER_ASAN)
#include <sys/mman.h>
#define PLATFORM_ZEROED_BY_MMAP 1
#endif

// For the few small functions every store of the machine goes through:
// inlined even in the sanitized builds, whose optimiser leaves them calls.
#if defined(__clang__) || defined(__GNUC__)
#define PLATFORM_ALWAYS_INLINE __attribute__((always_inline))
#else
#define PLATFORM_ALWAYS_INLINE
#endif

namespace platform {

template <class T>
class ZeroedArray {
public:
    explicit ZeroedArray(std::size_t count) : count_(count), data_(Allocate(count)) {}
    ZeroedArray(const ZeroedArray& other) : count_(other.count_), data_(Allocate(other.count_)) {
        std::memcpy(data_, other.data_, count_ * sizeof(T));
    }
    ZeroedArray& operator=(const ZeroedArray& other) {
        if (this != &other) std::memcpy(data_, other.data_, count_ * sizeof(T));
        return *this;
    }
    ~ZeroedArray() { Release(data_, count_); }

    // Zeros again, as fresh pages from the system rather than written ones;
    // under AddressSanitizer written in place, as a fresh block would cost
    // its shadow's poisoning and page faults on every use.
    void Clear() {
#ifdef PLATFORM_ZEROED_UNDER_ASAN
        std::memset(static_cast<void*>(data_), 0, Bytes(count_));
#else
        T* fresh = Allocate(count_);
        Release(data_, count_);
        data_ = fresh;
#endif
    }

    PLATFORM_ALWAYS_INLINE T* get() const { return data_; }
    std::size_t size() const { return count_; }
    friend bool operator==(const ZeroedArray& a, const ZeroedArray& b) {
        return a.count_ == b.count_ && std::memcmp(a.data_, b.data_, a.count_ * sizeof(T)) == 0;
    }
    PLATFORM_ALWAYS_INLINE T& operator[](std::size_t i) const { return data_[i]; }

private:
    static std::size_t Bytes(std::size_t count) { return count ? count * sizeof(T) : 1; }
    static T* Allocate(std::size_t count) {
#ifdef PLATFORM_ZEROED_BY_MMAP
        void* p = ::mmap(nullptr, Bytes(count), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#else
        void* p = std::calloc(count ? count : 1, sizeof(T));
        if (!p) throw std::bad_alloc();
#endif
        return static_cast<T*>(p);
    }
    static void Release(T* data, std::size_t count) {
#ifdef PLATFORM_ZEROED_BY_MMAP
        ::munmap(data, Bytes(count));
#else
        (void)count;
        std::free(data);
#endif
    }
    std::size_t count_;
    T* data_;
};

}  // namespace platform
