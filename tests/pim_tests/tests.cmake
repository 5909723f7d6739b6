# The appointment store and the object-model stand-in. The stand-in is linked through its
# import library, placed before oleaut32, which exports a DllRegisterServer of its own.
target_link_libraries(${TEST_NAME} PRIVATE pimdata pimstore gtest)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
# Counts what operator new hands out, as the platform's tests do: the store's reader is
# held to allocating only what it keeps.
target_sources(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform_tests/AllocationCount.cpp)
target_include_directories(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform_tests)
