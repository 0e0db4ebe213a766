# SPDX-License-Identifier: MIT
# Turns a BMP file into the C++ source of a module's bitmap resource table (VLResources): the
# packed DIB, i.e. the file without its 14-byte file header.
# cmake -DINPUT=picture.bmp -DOUTPUT=out.cpp -DNAME=1 -P embed_resource.cmake
file(READ ${INPUT} hex HEX)
string(SUBSTRING "${hex}" 28 -1 hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include \"filters/dib/vlimgman.h\"\nnamespace {\nconst uint8_t kBitmap[] = {\n${bytes}\n};\nconst VLResourceEntry kEntries[] = {{${NAME}, VL_RT_BITMAP, kBitmap, sizeof kBitmap}};\n}\nextern \"C\" VL_EXPORT const VLResourceTable VLResources = {1, kEntries};\n")
