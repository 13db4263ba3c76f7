#include <iostream>

int main() {
    std::cerr << "kestrow-cli: not ready\n";
    return 2;
}
