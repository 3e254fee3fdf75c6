# Runs report_texts with a device that does not open, and checks that standard output stayed
# empty and the callback got the start and the failure, as the player words them.
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "report_texts failed (${result}):\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "the player printed with a report callback set:\n${out}")
endif()
string(FIND "${err}" "2\t再生を開始します\n3\tデバイスのオープンに失敗しました\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the callback did not get the texts expected:\n${err}")
endif()
message(STATUS "${err}")
