LOAD counter.elf
R
D 8000 801F
SBP 800A
SBP LIST
G
R
T 2
G 8016
R
D counter counter+1
Q
