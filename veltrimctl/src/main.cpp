// veltrimctl: the devices and profiles of Veltrim from a terminal and from scripts.

#include <iostream>

#include "console.h"
#include "veltrimctl_app.h"

int main(int argc, char** argv) {
    veltrimctl::prepareConsole();
    return veltrimctl::run(veltrimctl::utf8Arguments(argc, argv), std::cout, std::cerr);
}
