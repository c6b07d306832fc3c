#include <cstdio>

int main() {
    std::puts("dunmarel-backend: not built yet");
    return 2;
}
