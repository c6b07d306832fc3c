#pragma once
// The process's heap as the host sees it.

namespace platform {

class Memory {
public:
    // Hands memory the heap keeps free back to the system. Worth its cost at
    // a pause only (a loading screen), not every frame.
    static void ReturnFreeMemory();
};

} // namespace platform
