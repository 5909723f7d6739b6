# The appointment store and the object-model stand-in. The stand-in is linked through its
# import library, placed before oleaut32, which exports a DllRegisterServer of its own.
target_link_libraries(${TEST_NAME} PRIVATE pimdata pimstore gtest)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
