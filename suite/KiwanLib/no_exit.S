// Linked into C programs that never return from main: exit and _exit stop
// where they are instead of pulling in the library's exit.
        .text
        .global exit
        .global _exit
        .type   exit, @function
        .type   _exit, @function
exit:
_exit:
        jmpf    exit
        .size   exit, . - exit
        .size   _exit, . - _exit
