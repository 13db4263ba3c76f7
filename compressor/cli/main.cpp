#include "zumbrel/engine.h"

#include <iostream>
#include <iterator>
#include <string>

int main() {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::cout << zumbrel::Compress(text);
    return 0;
}
