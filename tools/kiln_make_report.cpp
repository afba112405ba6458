#include <cstdio>
int main() {
    std::fprintf(stderr, "kiln-make-report: not built yet\n");
    return 1;
}
