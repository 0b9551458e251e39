@echo off
lh /l:0;1 c:\dos\mscdex.exe /d:mscd001 /m:20 /e
set ultrasnd=240,1,1,11,5
SET ULTRADIR=C:\ULTRA
c:\ultra\ultrinit.exe
set blaster=A220 I7 D1 T4
path c:\dos;c:\ultra
PATH C:\DOS;C:\ULTRA
loadhigh c:\mouse\mouse.com
rem c:\old\mouse.com
