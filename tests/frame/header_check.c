/*
 * Compiles KxLPRSDK.h alone as C, so C++-only constructs fail the build.
 */
#include "KxLPRSDK.h"

int main(void) {
    return 0;
}
