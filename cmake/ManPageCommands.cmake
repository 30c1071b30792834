# Puts the COMMANDS and OPTIONS sections that tillora-cli prints from its
# table of commands and its option definitions in place of @COMMANDS@ and
# @OPTIONS@ in the man page's text.
file(READ "${TEMPLATE}" text)
foreach(section COMMANDS OPTIONS)
  string(TOLOWER "${section}" flag)
  execute_process(COMMAND "${PROGRAM}" --man-${flag}
                  OUTPUT_VARIABLE made RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --man-${flag} failed: ${status}")
  endif()
  string(REPLACE "@${section}@\n" "${made}" text "${text}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
