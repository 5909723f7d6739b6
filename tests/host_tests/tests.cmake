# The host driven in-process through HostMain, with a fixture add-in of known windows.
file(GLOB HOST_FIXTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixture/*.cpp)
add_library(host_fixture SHARED ${HOST_FIXTURE_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/fixture/HostFixture.rc
            ${CMAKE_CURRENT_LIST_DIR}/fixture/HostFixture.def)
set_target_properties(host_fixture PROPERTIES PREFIX "" OUTPUT_NAME host_fixture)
target_link_libraries(host_fixture PRIVATE aygshell pimapi tarvix_resource_ids comctl32 user32 ole32 oleaut32 uuid)
target_link_libraries(${TEST_NAME} PRIVATE testhost gtest_main)
add_dependencies(${TEST_NAME} host_fixture pimstore aygshell pimhost)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS desktop)
