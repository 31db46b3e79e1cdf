// A heap block aligned to a power of two, given back on every way out. It
// uses the standard aligned allocation, which every host's C++ runtime has
// (the C library's aligned_alloc is missing from some).
#ifndef KORVEN_DOS_ALIGNED_BUFFER_H_
#define KORVEN_DOS_ALIGNED_BUFFER_H_

#include <cstddef>
#include <new>

class AlignedBuffer {
 public:
  // data() is null when size is 0 or the memory could not be had.
  AlignedBuffer(std::size_t size, std::size_t alignment)
      : alignment_(alignment),
        data_(size == 0 ? nullptr
                        : static_cast<unsigned char*>(
                              ::operator new (size, std::align_val_t{alignment}, std::nothrow))) {}
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() {
    if (data_ != nullptr) ::operator delete (data_, std::align_val_t{alignment_});
  }

  unsigned char* data() const { return data_; }

 private:
  std::size_t alignment_;
  unsigned char* data_;
};

#endif  // KORVEN_DOS_ALIGNED_BUFFER_H_
