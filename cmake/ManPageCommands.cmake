# Puts the COMMANDS section that tillora-cli prints from its table of commands
# in place of @COMMANDS@ in the man page's text.
execute_process(COMMAND "${PROGRAM}" --man-commands
                OUTPUT_VARIABLE commands RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --man-commands failed: ${status}")
endif()
file(READ "${TEMPLATE}" text)
string(REPLACE "@COMMANDS@\n" "${commands}" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
