# Turns a file into a C++ source that defines its bytes as a constant array:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=SYMBOL [-DTEXT=1 -DVERSION=x.y.z] -P embed.cmake
# With TEXT the file is a text resource: "@SCANLET_VERSION@" becomes VERSION and
# every line ends in CR LF, as the program's text resources are stored.
if(TEXT)
  file(READ "${INPUT}" content)
  string(REPLACE "@SCANLET_VERSION@" "${VERSION}" content "${content}")
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
  set(staged "${OUTPUT}.txt")
  file(WRITE "${staged}" "${content}")
  file(READ "${staged}" hex HEX)
  file(REMOVE "${staged}")
else()
  file(READ "${INPUT}" hex HEX)
endif()
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT}; edit that file instead.\n"
  "#include <cstddef>\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}0x00};\n"
  "extern const std::size_t ${NAME}_SIZE = ${size};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
