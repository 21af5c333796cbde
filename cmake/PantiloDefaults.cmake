# The compile settings every target of ours shares: the warnings, and the sanitizers when
# PANTILO_SANITIZE is on. The one place they are written.
function(pantilo_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(PANTILO_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()
