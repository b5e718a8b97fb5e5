# Includes run downward only: no file below the session layer (nor the layers
# beneath it) includes a header of src/core/, which holds the exports.
file(GLOB_RECURSE lower RELATIVE ${SRC}
     ${SRC}/session/* ${SRC}/protocol/* ${SRC}/common/* ${SRC}/rpc/* ${SRC}/http/*
     ${SRC}/kx_event/* ${SRC}/crypto/*)
set(upward "")
foreach(f ${lower})
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/")
  foreach(l ${lines})
    string(APPEND upward "  ${f}: ${l}\n")
  endforeach()
endforeach()
if(upward)
  message(FATAL_ERROR "includes of src/core/ from below it:\n${upward}")
endif()
