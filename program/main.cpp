/*
 * Hands control to the program and returns its exit status.
 */
#include "program/Program.h"

int main() {
    return ProgramMain();
}
