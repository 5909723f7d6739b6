# What build/bin/Tarvix.dll carries, read back from the file: the dialog template, the
# version block, the export and import tables; and the PE headers of the build's modules.
target_link_libraries(${TEST_NAME} PRIVATE version gtest_main)
add_dependencies(${TEST_NAME} Tarvix aygshell pimstore pimhost)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
