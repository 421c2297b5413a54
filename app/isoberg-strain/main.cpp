#include "strain_command.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return isoberg::runStrainCommand(argc, argv, std::cin, std::cout, std::cerr);
}
