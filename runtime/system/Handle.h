#pragma once

// An open file of the system, closed on every path: the one owner of a
// descriptor or a HANDLE for the whole program.

#include "runtime/system/Native.h"

#include <utility>

namespace ruvelt::system {

class Handle {
public:
    explicit Handle(NativeHandle handle = kNoHandle) : handle_(handle) {}
    ~Handle()
    {
        if (Valid())
            CloseNative(handle_);
    }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Valid() const { return handle_ != kNoHandle; }
    NativeHandle Get() const { return handle_; }
    // Closes now; a failed close can be the first report of a full disk.
    bool Close() { return CloseNative(std::exchange(handle_, kNoHandle)); }

private:
    NativeHandle handle_;
};

} // namespace ruvelt::system
