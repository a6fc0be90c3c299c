/* A header-free C program for reading and writing variables: every kind of
   value text, members, bit fields in a structure and in a union, arrays of
   300, 1 and unknown elements, two dimensions, pointers (void, char, int,
   structure, function), and names that two units share. It never runs. */

typedef unsigned char u8;

enum colour { RED, GREEN, BLUE = 7 };

struct bits {
  unsigned low : 3;
  unsigned mid : 5;
  signed top : 4;
  unsigned short wide;
};

union overlay {
  unsigned whole;
  struct {
    unsigned a : 4;
    unsigned b : 4;
  } nibbles;
  u8 bytes[4];
};

struct node {
  int value;
  struct node *next;
};

int big[300];
int single[1] = {42};
extern int unbounded[];
void *nothing;
char greeting[] = "hello";
char *message = greeting;
int numbers[80] = {1, -2, 3};
int *cursor = numbers;
struct bits flags = {5, 17, -3, 0x1234};
union overlay shared = {0x21};
struct node second = {2, 0};
struct node first = {1, &second};
struct node *list = &first;
enum colour paint = GREEN;
short minus_one = -1;
u8 letter = 'A';
u8 newline = 10;
float ratio = 1.5f;
double precise = -2.25;
float forever;
short grid[3][4];
static int x = 11;
static int counter = 100;
int level = 1;

int twice(int v) { return v * 2; }
int (*handler)(int) = twice;

int main(void) {
  int x = 3;
  int i;
  for (i = 0; i < 4; ++i) {
    int inner = x + i;
    x += inner + counter + level + unbounded[0];
  }
  return x + twice(i);
}
