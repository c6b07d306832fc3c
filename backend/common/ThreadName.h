#pragma once
// Names the calling thread as tools show it (top -H, perf, gdb): the kernel
// keeps 15 bytes, so a longer name is cut at its last space within them.

#include <pthread.h>

#include <string>

namespace backend {

inline void NameThisThread(std::string name) {
    constexpr std::size_t kLimit = 15;
    if (name.size() > kLimit) {
        std::size_t space = name.rfind(' ', kLimit);
        name.resize(space != std::string::npos && space > 0 ? space : kLimit);
    }
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace backend
