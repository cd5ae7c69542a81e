# Writes the bytes of file IN into OUT as the numbers of a C++ initializer
# list, sixteen a line:
#   cmake -DIN=EGAVGA.BGI -DOUT=page_driver.inc -P bytes.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "${bytes}\n")
