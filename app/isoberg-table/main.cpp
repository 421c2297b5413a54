#include "table_command.h"

#include <iostream>

int main(int argc, char** argv) {
    // The table is written in large blocks; C stdio is not used alongside.
    std::ios::sync_with_stdio(false);
    return isoberg::runTableCommand(argc, argv, std::cin, std::cout, std::cerr);
}
