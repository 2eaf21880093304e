# Fails when the video plug-in's own code and the audio plug-in's own code
# define a symbol of the same name: two unrelated classes or functions that
# could not meet in one program (a test, a benchmark) without one silently
# taking the other's place.
# Run as: cmake -DNM=... -DAUDIO=a|b -DVIDEO=c|d -P NoSharedSymbols.cmake
# (AUDIO and VIDEO: object files and static libraries, separated by '|').
cmake_minimum_required(VERSION 3.25)

# Code that both plug-ins build in on purpose: instantiations and inline
# functions of the standard library, {fmt}, the task pool, the link library
# and the platform layers (by the first name of their mangled names, also
# inside a typeinfo, vtable or guard variable), the compiler's own helpers
# and the placement forms of new and delete.
set(kShared "^(DW\\.ref\\.|__|_Z(nw|na|dl|da))")
set(kSharedScope "^_Z(T[VISTH]|GV)?Z?N?[KVr]*(St|Sa|Sb|Ss|Si|So|Sd|9__gnu_cxx|3fmt|7Parfane|15KELCommunicator|3kel)")

# The names, strong or weak, that files define for other files to use,
# less the shared ones.
function(own_symbols files out)
  string(REPLACE "|" ";" files "${files}")
  set(symbols "")
  foreach(file IN LISTS files)
    execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${file}
      RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "nm ${file}: ${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # "name type value size"; archive member headers end with ':'.
      if(NOT line MATCHES "^([^ ]+) [A-Za-z]( |$)")
        continue()
      endif()
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "${kShared}" AND NOT name MATCHES "${kSharedScope}")
        list(APPEND symbols "${name}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES symbols)
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

own_symbols("${AUDIO}" audio)
own_symbols("${VIDEO}" video)
list(LENGTH audio audioCount)
list(LENGTH video videoCount)
if(audioCount EQUAL 0 OR videoCount EQUAL 0)
  message(FATAL_ERROR "no symbols found: audio ${audioCount}, video ${videoCount}")
endif()
set(both "")
foreach(name IN LISTS audio)
  if(name IN_LIST video)
    list(APPEND both "${name}")
  endif()
endforeach()
if(both)
  list(JOIN both "\n  " text)
  message(FATAL_ERROR "both plug-ins define (mangled names):\n  ${text}")
endif()
message(STATUS "${audioCount} audio and ${videoCount} video names of their own, none in both")
