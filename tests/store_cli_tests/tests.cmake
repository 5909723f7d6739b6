# The store's faults as a user meets them: the host in-process through HostMain, and
# pimhost.exe started as child processes where two hosts must run at once. The real
# add-in and object-model stand-in beside the test executable do the work.
target_link_libraries(${TEST_NAME} PRIVATE testhost gtest_main)
add_dependencies(${TEST_NAME} pimhost pimstore Tarvix aygshell)
# The corrections depend on the device's zone, and the add-in remembers its choices in the
# shared test prefix's registry.
tarvix_add_test(${TEST_NAME} ${TEST_NAME} ENV TZ=Europe/London LOCKS registry desktop)
