# The locale cases need a fresh process per environment; this helper prints the detected code.
add_executable(i18n_detect_helper ${CMAKE_CURRENT_SOURCE_DIR}/i18n_detect_main.cpp)
target_link_libraries(i18n_detect_helper PRIVATE vantorel_core)
if(TARGET test_i18n)
    add_dependencies(test_i18n i18n_detect_helper)
    target_compile_definitions(test_i18n PRIVATE
        I18N_DETECT_HELPER="$<TARGET_FILE:i18n_detect_helper>")
endif()
