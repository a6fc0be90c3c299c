/* The second unit of the values program: a static of the same name as one of
   the first unit's, and a static that shares its name with the first unit's
   external. */

static int counter = 200;
static int level = 2;
int unbounded[2] = {7, 8};

int other(void) { return counter + level; }
