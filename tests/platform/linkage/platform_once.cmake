# cmake -DNM=nm -DPLATFORM=libtalvex_platform.so -DSONDEX=libSondex.so -DPROGRAM=Talvex -P platform_once.cmake
#
# Fails when a binary that uses the platform library holds platform code or state of its
# own: a function compiled from the platform's sources, a static member, a function's static
# variable or its guard. Inline functions and templates (weak code), constants, vtables and
# type information may be emitted in every binary and are left alone, as are the clones the
# optimiser makes of them.

# The defined symbols of a binary that belong to the platform, as "name|class|type|section".
function(platform_symbols binary out)
  execute_process(COMMAND ${NM} -C --defined-only --format=sysv ${binary}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${binary}: ${errors}")
  endif()
  string(REPLACE ";" "," text "${text}")
  # Names that start with the platform's namespace, not those that merely mention it.
  string(REGEX MATCHALL "\n(guard variable for )?talvex::platform::[^\n]*" lines "\n${text}")
  set(symbols)
  foreach(line IN LISTS lines)
    # A template function's name is printed after its return type: one returning a
    # platform type but declared elsewhere is not the platform's.
    if(line MATCHES "^\n(guard variable for )?talvex::platform::[^ (|]*[*& ]+ *[A-Za-z_]" AND
       NOT line MATCHES "^\n(guard variable for )?talvex::platform::[^ (|]*[*& ]+ *talvex::platform::")
      continue()
    endif()
    # A part the optimiser cut out of a function (a clone with constants put in, its cold path)
    # is the binary's own, also of an inline function it carries in every binary: what the
    # binary holds is judged by the functions themselves, which a copy of the platform's
    # sources always brings under their own names.
    if(line MATCHES "\\[clone \\.[^]|]*\\] *\\|")
      continue()
    endif()
    if(line MATCHES "^\n([^|]*)\\|[^|]*\\| *([A-Za-z]) *\\| *([A-Z_]*)\\|[^|]*\\|[^|]*\\|(.*)$")
      list(APPEND symbols "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}")
    endif()
  endforeach()
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

# The state the seams share lives in the platform library.
platform_symbols(${PLATFORM} defined)
foreach(service IN ITEMS Clock Waiter MessageBoxes CommonDialogs Beeper Printer)
  set(state "talvex::platform::Seam<talvex::platform::${service}>::override_")
  set(found ${defined})
  list(FILTER found INCLUDE REGEX "^${state}\\|[BD]\\|")
  if(NOT found)
    message(SEND_ERROR "${PLATFORM} does not define ${state}")
  endif()
endforeach()

foreach(user IN ITEMS ${SONDEX} ${PROGRAM})
  platform_symbols(${user} symbols)
  set(own)
  foreach(symbol IN LISTS symbols)
    string(REPLACE "|" ";" fields "${symbol}")
    list(GET fields 0 name)
    list(GET fields 1 class)
    list(GET fields 2 type)
    list(GET fields 3 section)
    if(type STREQUAL "FUNC" AND class MATCHES "^[Tt]$")
      list(APPEND own "code: ${name}")
    elseif(type STREQUAL "OBJECT" AND NOT section MATCHES "^\\.(rodata|data\\.rel\\.ro)")
      list(APPEND own "state: ${name} (${section})")
    endif()
  endforeach()
  if(own)
    list(JOIN own "\n  " listed)
    message(SEND_ERROR "${user} holds platform code or state of its own:\n  ${listed}")
  endif()
endforeach()
