LOAD counter.elf
U 8000 8018
SBP 800A
SBP LIST
G
WAIT
R
T
P
SBP CLear ALL
TRACE START
G
WAIT
TRACE SAVE counter.trc
D .counter .counter+1
Q
