# brhtml_code_page_twin(TARGET): TARGET once more as TARGET_ja, whose manifest
# sets the code page of the locale ja-JP (932), built into ja/ under the same
# relative folder and name: ja/tests/e2e/brhtml_e2e_tests.exe beside
# ja/brhtml.exe, as tests/e2e/brhtml_e2e_tests.exe stands beside brhtml.exe.
# The test programs of a Japanese system then run on a Windows whose ANSI
# code page is another one, where that Windows honours a locale name in the
# manifest (Windows 11, Windows Server 2022 and later; Wine). The twin is
# compiled with BRHTML_TEST_CODE_PAGE="ja-JP".
set(BRHTML_JA_MANIFEST "${CMAKE_BINARY_DIR}/ja/ja.manifest")
file(CONFIGURE OUTPUT ${BRHTML_JA_MANIFEST} CONTENT [[<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">ja-JP</activeCodePage>
    </windowsSettings>
  </application>
</assembly>
]])
set(BRHTML_JA_RC "${CMAKE_BINARY_DIR}/ja/ja.rc")
file(CONFIGURE OUTPUT ${BRHTML_JA_RC} CONTENT "1 24 \"${BRHTML_JA_MANIFEST}\"\n")
set_property(SOURCE ${BRHTML_JA_RC} APPEND PROPERTY OBJECT_DEPENDS ${BRHTML_JA_MANIFEST})

function(brhtml_code_page_twin target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(win32 ${target} WIN32_EXECUTABLE)
    set(kind)
    if(win32)
        set(kind WIN32)
    endif()
    file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    add_executable(${target}_ja ${kind} ${sources} ${BRHTML_JA_RC})
    if(libraries)
        target_link_libraries(${target}_ja PRIVATE ${libraries})
    endif()
    target_compile_definitions(${target}_ja PRIVATE BRHTML_TEST_CODE_PAGE="ja-JP")
    set_target_properties(${target}_ja PROPERTIES OUTPUT_NAME ${target}
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/ja/${folder})
    brhtml_target_options(${target}_ja)
endfunction()
