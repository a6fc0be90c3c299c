/* A header-free C program for the entry tree's scopes and type chains:
   nested blocks with their own locals, a typedef chain through const and
   volatile, an array declared without bounds and then defined, a union with bit fields, an
   enumeration and a pointer to a function. It never runs. */

typedef int level0;
typedef level0 level1;
typedef const volatile level1 level2;

enum mode { IDLE = 0, BUSY = 2, BROKEN = -1 };

union packed {
  unsigned whole;
  struct {
    unsigned low : 4;
    unsigned high : 12;
  } parts;
};

extern int open_table[];
int open_table[3] = {1, 2, 3};

level2 limit = 9;
union packed shared;
enum mode current = BUSY;
int (*hook)(int);
char text[2][3][5];

int nest(int a) {
  int outer = a;
  {
    int middle = outer + 1;
    {
      int inner = middle * 2;
      outer += inner + open_table[0];
    }
  }
  return outer;
}
