# cmake -DSOURCE=in -DTARGET=out -P CrlfText.cmake: a text file for Windows
# readers, its lines ended with CR LF as Notepad before Windows 10 needs.
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TARGET} "${text}")
