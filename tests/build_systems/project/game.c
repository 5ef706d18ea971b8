/*
 * Prints three sizes; exits with 0 if ship_spr begins with 0x02.
 */
#include <stdio.h>

#include "bat.h"
#include "rat.h"
#include "ship.h"

int main(void) {
    printf("ship %lu bat %lu rat %lu\n", ship_spr_size, bat_spr_size, rat_spr_size);
    return ship_spr[0] == 0x02 ? 0 : 1;
}
