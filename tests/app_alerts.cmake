# The alerts' program tests run the real program and find its windows on the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
if(TARGET test_app_alerts)
    target_link_libraries(test_app_alerts PRIVATE PkgConfig::X11)
    add_dependencies(test_app_alerts vantorel)
endif()

# Both pin a busy process of the same name to the same CPU and look for it by name there:
# never at the same time.
if(TARGET test_app_alerts AND TARGET test_alert_notifier)
    set_tests_properties(test_app_alerts test_alert_notifier PROPERTIES RESOURCE_LOCK pinned_cpu)
endif()
