# Runs PROGRAM with ARGS (a list joined with "|") and writes what it prints to OUTPUT: the man page
# and the completion script come from the command's own help.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${PROGRAM} ${args} failed: ${status}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
