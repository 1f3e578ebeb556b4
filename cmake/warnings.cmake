# The project's compile options, applied to every target of ours (not to
# third-party code, whose headers may hold literals that code page 932 lacks).
set(BRHTML_WARNINGS
    -Wall -Wextra -Wpedantic
    -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
    # GCC 12 at -O3 reports a false overlap inside std::string's operator+
    # (GCC bug 105651).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

function(brhtml_target_options target)
    # Sources are UTF-8; every string literal is compiled to code page 932,
    # the code page of the program's texts and prompts. Clang knows no other
    # execution character set than UTF-8; it builds only the fuzz targets,
    # whose checks do not depend on the bytes of the texts shown.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
    endif()
    target_compile_options(${target} PRIVATE ${BRHTML_WARNINGS})
    # The exe: a canary in every function with a local array or a local whose
    # address is taken, checked before it returns, and the checked forms of
    # memcpy, strcpy and the printf family where the compiler knows the size
    # of the destination. Their runtime (libssp) is linked in like the rest,
    # since the flag is on the link line too.
    if(WIN32)
        target_compile_options(${target} PRIVATE -fstack-protector-strong)
        target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
        target_link_options(${target} PUBLIC -fstack-protector-strong)
    endif()
    if(BRHTML_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
