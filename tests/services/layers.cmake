# services/ is the bottom floor: none of its files includes a header of
# the suite from outside services/ (the console, the toolkit and the rest
# stand on it).
#   cmake -DSOURCE_DIR=... -P layers.cmake
file(GLOB files ${SOURCE_DIR}/services/*.h ${SOURCE_DIR}/services/*.cpp ${SOURCE_DIR}/services/*.in)
set(above "")
foreach(f ${files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    if(NOT line MATCHES "\"services/")
      file(RELATIVE_PATH name ${SOURCE_DIR} ${f})
      list(APPEND above "${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(above)
  list(JOIN above "\n" above)
  message(FATAL_ERROR "services/ includes from above it:\n${above}")
endif()
list(LENGTH files count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} files found in ${SOURCE_DIR}/services")
endif()
