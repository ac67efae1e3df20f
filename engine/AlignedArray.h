#pragma once

#include <cstddef>
#include <cstring>
#include <new>

namespace corvane
{

constexpr int kMaxBlock = 128; // longest block any run handles (one high-rate frame block)
constexpr std::size_t kCacheLineBytes = 64;

// A zeroed heap array on whole cache lines. Owners allocate only where the audio thread is not
// running (construction, prepare).
template <typename T>
class AlignedArray
{
public:
    AlignedArray() = default;
    explicit AlignedArray (std::size_t count) { allocate (count); }
    ~AlignedArray() { release(); }

    AlignedArray (const AlignedArray&) = delete;
    AlignedArray& operator= (const AlignedArray&) = delete;

    void allocate (std::size_t count)
    {
        release();
        data_ = static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t (kCacheLineBytes)));
        size_ = count;
        std::memset (static_cast<void*> (data_), 0, count * sizeof (T));
    }

    void zero() { if (data_ != nullptr) std::memset (static_cast<void*> (data_), 0, size_ * sizeof (T)); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[] (std::size_t i) { return data_[i]; }
    const T& operator[] (std::size_t i) const { return data_[i]; }

private:
    void release()
    {
        if (data_ != nullptr)
            ::operator delete (static_cast<void*> (data_), std::align_val_t (kCacheLineBytes));
        data_ = nullptr;
        size_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// A block-sized work buffer that lives inside its owner.
struct alignas (kCacheLineBytes) WorkBuffer
{
    float s[kMaxBlock] {};
    float* data() { return s; }
    const float* data() const { return s; }
    float& operator[] (int i) { return s[i]; }
    float operator[] (int i) const { return s[i]; }
    void zero() { std::memset (s, 0, sizeof (s)); }
};

} // namespace corvane
