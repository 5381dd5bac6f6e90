// The one object of a kind that a process keeps: the newest one made, until
// it is destroyed.
#pragma once

#include <mutex>

template <class T>
class ProcessInstance {
public:
    static void set(T* object) {
        std::lock_guard<std::mutex> lock(mutex_);
        object_ = object;
    }
    // Forgets OBJECT when it is the instance.
    static void clear(T* object) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (object_ == object) object_ = nullptr;
    }
    // The instance; with none, a new T that lives as long as the program
    // (its constructor makes itself the instance).
    static T& get() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (object_) return *object_;
        }
        return *new T();
    }

private:
    static inline std::mutex mutex_;
    static inline T* object_ = nullptr;
};
