# The compile settings every target of ours shares: the warnings, the hardening a Debian
# package is expected to have, and the sanitizers when PANTILO_SANITIZE is on. The one place
# they are written.
#
# Hardening goes into every build type, so the package (built from whatever the build folder
# was configured with) always ships it: stack protector, read-only relocations bound at
# start, and checked string and memory calls where the compiler optimises (_FORTIFY_SOURCE
# warns without optimisation, and the sanitizers check those calls themselves). It is undefined
# first, as some compilers define a level of their own.
function(pantilo_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -fstack-protector-strong)
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    if(PANTILO_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    else()
        target_compile_options(${target} PRIVATE
            "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
endfunction()
