# The Win32 helpers: text conversion, whole files, loaded libraries, the platform's
# time-zone records, the window watch and the boundary of callbacks.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_win32 user32 gtest_main)
# A DLL of the build that the test loads and frees (never linked).
add_dependencies(${TEST_NAME} pimstore)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
