# What build/bin/Tarvix.dll carries, read back from the file: the dialog template, the
# version block and the export table.
target_link_libraries(${TEST_NAME} PRIVATE version gtest_main)
add_dependencies(${TEST_NAME} Tarvix)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
