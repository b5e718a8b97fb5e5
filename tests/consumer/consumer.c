/*
 * Includes the SDK header but calls nothing from it.
 */
#include <KxLPRSDK.h>
#include <stdio.h>

int main(void) {
    printf("consumer linked against KxLPRSDK\n");
    return 0;
}
