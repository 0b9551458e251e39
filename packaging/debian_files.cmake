# Run by cpack on the staged files before it makes the package: Debian wants
# the manual pages and a changelog compressed (gzip -9n: no name, no time),
# and programs without the compiler's notes.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(path ${staged})
  if(path MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$")
    execute_process(COMMAND gzip -9nf ${path} RESULT_VARIABLE rc)
  elseif(path MATCHES "/bin/[^/]+$" AND CPACK_STRIP_FILES)
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${path} RESULT_VARIABLE rc)
  elseif(path MATCHES "/share/doc/quillboot$" AND IS_DIRECTORY ${path})
    file(COPY_FILE ${CPACK_QB_DEBIAN_CHANGELOG} ${path}/changelog)
    execute_process(COMMAND gzip -9nf ${path}/changelog RESULT_VARIABLE rc)
  else()
    continue()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not prepare ${path}")
  endif()
endforeach()
