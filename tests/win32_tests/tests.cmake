# The Win32 helpers: text conversion, whole files, the platform's time-zone records, the
# window watch and the boundary of callbacks.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_win32 user32 gtest_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
