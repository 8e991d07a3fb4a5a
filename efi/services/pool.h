#pragma once

#include <utility>

#include "efi/services/firmware.h"

// What all PoolBuffers share, so that each type adds no code.
class UntypedPoolBuffer {
public:
    explicit UntypedPoolBuffer(void* buffer = nullptr) : buffer_(buffer) {}
    UntypedPoolBuffer(UntypedPoolBuffer&& other) noexcept
        : buffer_(std::exchange(other.buffer_, nullptr)), kept_(other.kept_) {}
    ~UntypedPoolBuffer() { reset(); }

    explicit operator bool() const { return buffer_ != nullptr; }

    // Frees what it holds and allocates anew. It holds nothing after a failure.
    EFI_STATUS allocate(EFI_MEMORY_TYPE type, size_t bytes);

    // Frees the buffer now.
    void reset();

    // The buffer has been handed on: it can still be used, but is no longer freed.
    void keep() { kept_ = true; }

    // Installs the buffer as a configuration table, and keeps it if the firmware has taken it.
    EFI_STATUS install_as_table(const EFI_GUID& guid);

protected:
    void* buffer_;

private:
    bool kept_ = false;
};

// Owns a pool allocation that holds a T, or several, and frees it unless it is kept.
template <typename T>
class PoolBuffer : public UntypedPoolBuffer {
public:
    using UntypedPoolBuffer::UntypedPoolBuffer;

    [[nodiscard]] T* get() const { return static_cast<T*>(buffer_); }
    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
};
