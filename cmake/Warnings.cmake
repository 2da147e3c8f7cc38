# Warnings for the project's own targets; third-party headers come in as SYSTEM.
option(QUILLON_WERROR "Treat warnings in the project's own targets as errors (the presets dev, asan and fuzz set it)" OFF)

function(quillon_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(QUILLON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
