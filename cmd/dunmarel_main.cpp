#include <cstdio>

int main() {
    std::puts("dunmarel: not built yet");
    return 2;
}
