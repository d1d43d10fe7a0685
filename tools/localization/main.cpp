/*
 * Runs the localization tool with the process's arguments and standard streams.
 */
#include "tools/localization/LocalizationTool.hpp"

#include <iostream>

int main(int argc, char** argv) {
    return Tools::Localization::Run(argc, argv, std::cout, std::cerr);
}
