# Writes OUT: an assembler source of COUNT global data symbols of no size
# (sym0, sym1, ...). Run at build time: cmake -DCOUNT=n -DOUT=file -P this.
# The text goes out a thousand symbols at a time: one string grown by every
# symbol is copied again at each append, which takes minutes at 100,000.
file(WRITE "${OUT}" "        .data\n")
set(i 0)
while(i LESS COUNT)
  math(EXPR end "${i} + 1000")
  if(end GREATER COUNT)
    set(end ${COUNT})
  endif()
  set(chunk "")
  while(i LESS end)
    string(APPEND chunk "        .global sym${i}\n        .type   sym${i}, @object\nsym${i}:\n")
    math(EXPR i "${i} + 1")
  endwhile()
  file(APPEND "${OUT}" "${chunk}")
endwhile()
