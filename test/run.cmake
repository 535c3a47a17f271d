# Runs the program given after "--" in an empty directory DIR, where FAULT,
# if set, names case files, separated by commas in the order they are
# written, in whose place BLOCK stands: a directory, or a link to /dev/full,
# a disk that is always full. Checks that the program prints nothing but a
# line for each of them on stderr, exits 0, or 1 with a fault, and leaves
# each other case file holding its one line, ended by CR LF as Windows' text
# mode writes it.
cmake_minimum_required(VERSION 3.18...3.31)

set(cmd)
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(after_dashes)
    list(APPEND cmd "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

# The counts as the problem's authors give them, shared with the unit tests.
file(READ ${CMAKE_CURRENT_LIST_DIR}/expected.h header)
string(REGEX MATCH "known\\[21\\] = {([^}]*)}" match "${header}")
string(REGEX MATCHALL "[0-9]+" known "${CMAKE_MATCH_1}")
list(LENGTH known size)
if(NOT size EQUAL 21)
  message(FATAL_ERROR "expected.h: no table of 21 counts")
endif()

file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(status 0)
set(want_err "")
string(REPLACE "," ";" faults "${FAULT}")
if(BLOCK STREQUAL "directory")
  # Windows' reason for a file that cannot be created over a directory.
  set(reason "Permission denied")
elseif(BLOCK STREQUAL "full")
  set(reason "No space left on device")
elseif(FAULT)
  message(FATAL_ERROR "BLOCK is ${BLOCK}, not directory or full")
endif()
foreach(fault IN LISTS faults)
  if(BLOCK STREQUAL "directory")
    file(MAKE_DIRECTORY ${DIR}/${fault})
  else()
    file(CREATE_LINK /dev/full ${DIR}/${fault} SYMBOLIC)
  endif()
  set(status 1)
  string(HEX "stepcases: ${fault}: ${reason}\r\n" line)
  string(APPEND want_err "${line}")
endforeach()

# Through files, and read back in hex: both execute_process's variables and
# a plain file(READ) would turn CR LF into LF.
execute_process(COMMAND ${cmd} WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc
                OUTPUT_FILE ${DIR}.stdout ERROR_FILE ${DIR}.stderr)
file(READ ${DIR}.stdout out HEX)
file(READ ${DIR}.stderr err HEX)
if(NOT rc STREQUAL status)
  message(SEND_ERROR "exit status ${rc}, want ${status}")
endif()
if(NOT out STREQUAL "")
  message(SEND_ERROR "stdout: ${out} in hex")
endif()
if(NOT err STREQUAL want_err)
  message(SEND_ERROR "stderr: ${err} in hex, want ${want_err}")
endif()

# Checks that case file `name` holds `line`, or is still what the fault
# put there.
function(expect name line)
  if(name IN_LIST faults)
    if(BLOCK STREQUAL "directory" AND NOT IS_DIRECTORY ${DIR}/${name})
      message(SEND_ERROR "${name}: no longer a directory")
    elseif(BLOCK STREQUAL "full" AND NOT IS_SYMLINK ${DIR}/${name})
      message(SEND_ERROR "${name}: no longer a link")
    endif()
    return()
  endif()
  string(HEX "${line}\r\n" want)
  set(got "(missing)")
  if(EXISTS ${DIR}/${name})
    file(READ ${DIR}/${name} got HEX)
  endif()
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${name}: holds ${got} in hex, want ${want}")
  endif()
endfunction()

set(names)
foreach(k RANGE 1 20)
  list(GET known ${k} count)
  expect(.${k}.in ${k})
  expect(.${k}.out ${count})
  list(APPEND names .${k}.in .${k}.out)
endforeach()

file(GLOB left RELATIVE ${DIR} LIST_DIRECTORIES true ${DIR}/*)
list(SORT left)
list(SORT names)
if(NOT left STREQUAL names)
  message(SEND_ERROR "directory holds ${left}")
endif()
