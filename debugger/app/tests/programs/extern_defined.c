/* Variables declared extern (as a header would) and defined below: the
   compiler describes each definition by a reference to its declaration,
   which holds the name and the type. It never runs. */

extern int speed;
extern unsigned char table[8];

int speed = 1234;
unsigned char table[8] = {1, 2, 3, 4, 5, 6, 7, 8};
