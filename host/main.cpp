#include <cstdio>

int main() {
    std::puts("tornivo: the app cannot start yet; its shell is still being built.");
    return 0;
}
