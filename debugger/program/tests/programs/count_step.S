// The routine the counter program calls.
#define STEP 2

        .text
        .global add_step
        .type   add_step, @function
add_step:
        add     r3, #STEP
        ret
        .size   add_step, . - add_step
spare_label:
        nop
