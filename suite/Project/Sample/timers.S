// The two sources of the timer 0 interrupt each get their handler; the
// stub generator makes the shared vector _int_timer0 that calls both.
        .text
        .global _int_timer0_overflow
        .type   _int_timer0_overflow, @function
_int_timer0_overflow:
        iret
        .size   _int_timer0_overflow, . - _int_timer0_overflow

        .global _int_timer0_match
        .type   _int_timer0_match, @function
_int_timer0_match:
        iret
        .size   _int_timer0_match, . - _int_timer0_match
