# The command through a real LoadLibrary of Tarvix.dll, against an in-process fake of the
# object model that records calls and counts references. The flows that reach OK store
# the settings in the prefix's registry.
target_link_libraries(${TEST_NAME} PRIVATE gtest_main)
# The dialog's control ids, as the add-in defines them.
target_include_directories(${TEST_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/addin/resources)
add_dependencies(${TEST_NAME} Tarvix)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS registry desktop)
