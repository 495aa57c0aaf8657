// The program's entry point.
#include "core.h"

int main(int argc, char **argv) {
    core_main(argc, argv);
}
