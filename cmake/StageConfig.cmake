# Copies the default configuration into the staged install tree only when none is there yet, so a
# rebuild never throws away a calibration made with the staged tree.
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
