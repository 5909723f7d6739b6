# The offset value, the city and zone tables with the shipped data, and the device zone.
# The stand-in's zone table gives the fake its records, as the real stand-in would.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core pimdata test_module_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS desktop)
# The device zone against the platform's own zone settings, one time zone per run.
foreach(zone "Asia/Tokyo|+09:00" "Asia/Kolkata|+05:30" "America/New_York|-05:00" "America/Lima|refused")
    string(REGEX REPLACE "\\|.*" "" tz ${zone})
    string(REGEX REPLACE ".*\\|" "" expected ${zone})
    string(REGEX REPLACE "[^A-Za-z]" "_" suffix ${tz})
    tarvix_add_test(${TEST_NAME}_${suffix} ${TEST_NAME} ENV TZ=${tz} TARVIX_EXPECTED_DEVICE_OFFSET=${expected}
                    ARGS --gtest_filter=DevicePlatform.* LOCKS desktop)
endforeach()
