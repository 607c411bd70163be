// A holder whose object is built on first use and never destroyed: for process-wide state that
// objects with static storage (a session held in a global, say) may still reach while the
// process exits, after the function-local statics made later were already destroyed.
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace orl {

template <typename T>
class NoDestructor {
public:
    template <typename... Args>
    explicit NoDestructor(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    // The object is left alive on purpose: nothing runs when the holder goes.
    ~NoDestructor() = default;
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& operator*() { return *get(); }
    T* operator->() { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace orl
