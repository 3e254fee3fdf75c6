# Runs report_texts with a device that does not open, and checks that standard output stayed
# empty and the callback got the start and the failure, as the player words them (under an
# emulator, wine, the kinds alone: the texts are code page 932 there).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "report_texts failed (${result}):\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "the player printed with a report callback set:\n${out}")
endif()
if(EMULATOR)
  set(expected "^2\t[^\r\n]+\r?\n3\t[^\r\n]+\r?\nresult\t")
else()
  set(expected "^2\t再生を開始します\n3\tデバイスのオープンに失敗しました\nresult\tデバイスを開けませんでした\n$")
endif()
if(NOT err MATCHES "${expected}")
  message(FATAL_ERROR "the callback did not get the texts expected:\n${err}")
endif()
message(STATUS "${err}")
