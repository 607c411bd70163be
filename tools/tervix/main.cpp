// The tervix command: a placeholder until the runtime lands.
#include <cstdio>

int main() {
    std::fputs("tervix: not built yet\n", stderr);
    return 2;
}
