/* A static function that the compiler both inlines into its caller and
   keeps out of line, because its address is taken: the out-of-line copy's
   entry has no name of its own, only a link to the abstract entry. It never
   runs. */

static int twice(int v) { return v * 2; }

int (*handler)(int) = twice;
volatile int level = 3;

int main(void) { return twice(level) + handler(level); }
