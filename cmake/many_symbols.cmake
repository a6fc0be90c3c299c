# Writes OUT: an assembler source of COUNT global data symbols of no size
# (sym0, sym1, ...). Run at build time: cmake -DCOUNT=n -DOUT=file -P this.
set(text "        .data\n")
math(EXPR last "${COUNT} - 1")
foreach(i RANGE 0 ${last})
  string(APPEND text "        .global sym${i}\n        .type   sym${i}, @object\nsym${i}:\n")
endforeach()
file(WRITE "${OUT}" "${text}")
