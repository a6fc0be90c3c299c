#include "sample.inc"

        .text
        .global add_step
        .type   add_step, @function
add_step:
        add     r3, #STEP
        ret
        .size   add_step, . - add_step
        .set    step_end, .
        jmpf    .
