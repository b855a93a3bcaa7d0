#pragma once
// Memory that starts as zeros without being written: taken from the
// system's zero pages (calloc of a large block maps fresh pages), so that
// what the program never touches is never made resident.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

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
    ~ZeroedArray() { std::free(data_); }

    // Zeros again, as fresh pages from the system rather than written ones.
    void Clear() {
        T* fresh = Allocate(count_);
        std::free(data_);
        data_ = fresh;
    }

    T* get() const { return data_; }
    std::size_t size() const { return count_; }
    friend bool operator==(const ZeroedArray& a, const ZeroedArray& b) {
        return a.count_ == b.count_ && std::memcmp(a.data_, b.data_, a.count_ * sizeof(T)) == 0;
    }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    static T* Allocate(std::size_t count) {
        void* p = std::calloc(count, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    std::size_t count_;
    T* data_;
};

}  // namespace platform
