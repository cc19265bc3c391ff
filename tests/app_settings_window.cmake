# The about block's test compares with the values the program was built with.
target_compile_definitions(test_app_settings_window PRIVATE
    VANTOREL_VERSION="${PROJECT_VERSION}"
    ${VANTOREL_ABOUT_DEFINITIONS})
