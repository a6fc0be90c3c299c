# MakeFile for the Qentra project created by IDE-QNTS
#  This file can be used as usual MakeFile for MAKE command

export Project_Name=Sample
export Cpu_Type=TQ71F000
export Customer_Code=9999
Opt_Debug_Asm=
Opt_Release_Asm=
Opt_Debug_C=
Opt_Release_C=-O2
Opt_Debug_Link=
Opt_Release_Link=
Tool_Path=@TEST@/tool
Qentra_Header=__TQ71F000__

all : debug_build release_build

all_rebuild : debug_rebuild release_rebuild

clean : debug_clean release_clean

debug_rebuild : debug_clean debug_build

release_rebuild : release_clean release_build

debug_clean :
	$(Tool_Path)/Purgora 'Debug/*'

release_clean :
	$(Tool_Path)/Purgora 'Release/*'

debug_build : Debug/$(Project_Name).elf

release_build : Release/RE$(Customer_Code).rel

Release/RE$(Customer_Code).rel : Release/RE$(Customer_Code).hex
	$(Tool_Path)/TALIS2 '*' Release/RE$(Customer_Code).hex  Release/RE$(Customer_Code).rel
	$(if $(wildcard After_Release_Build.sh),sh ./After_Release_Build.sh)

Release/RE$(Customer_Code).hex : Release/$(Project_Name).elf
	$(Tool_Path)/Hexora Release/$(Project_Name).elf Release/RE$(Customer_Code).hex


Debug/Sample.o : Sample.S
	$(Tool_Path)/Mnemra $(Opt_Debug_Asm) -D$(Qentra_Header) Sample.S -o Debug/Sample.o

Release/Sample.o : Sample.S
	$(Tool_Path)/Mnemra $(Opt_Release_Asm) -D$(Qentra_Header) Sample.S -o Release/Sample.o

Debug/Count.o : Count.S Count.inc
	$(Tool_Path)/Mnemra $(Opt_Debug_Asm) -D$(Qentra_Header) Count.S -o Debug/Count.o

Release/Count.o : Count.S Count.inc
	$(Tool_Path)/Mnemra $(Opt_Release_Asm) -D$(Qentra_Header) Count.S -o Release/Count.o

Debug/$(Project_Name).elf : Debug/Sample.o Debug/Count.o
	$(Tool_Path)/Linkora --target-chip=TQ71F000 --target-package=QFP64 $(Opt_Debug_Link) Debug/Sample.o Debug/Count.o -o Debug/$(Project_Name).elf
	$(if $(wildcard After_Debug_Build.sh),sh ./After_Debug_Build.sh)

Release/$(Project_Name).elf : Release/Sample.o Release/Count.o
	$(Tool_Path)/Linkora --target-chip=TQ71F000 --target-package=QFP64 $(Opt_Release_Link) Release/Sample.o Release/Count.o -o Release/$(Project_Name).elf

