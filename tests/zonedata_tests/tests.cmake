# The offset value, the city and zone tables with the shipped data, and the device zone.
# The stand-in's zone table gives the fake its records, as the real stand-in would.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core pimdata ical test_module_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS desktop)
# The device zone against the platform's own zone settings, one time zone per run.
# Sao Paulo and Lima are named by zones that Pocket Outlook has no index for, and found
# by their rule; nothing has Lord Howe's.
foreach(zone "Asia/Tokyo|+09:00" "Asia/Kolkata|+05:30" "America/New_York|-05:00" "America/Lima|-05:00"
        "America/Sao_Paulo|-03:00" "Australia/Lord_Howe|refused")
    string(REGEX REPLACE "\\|.*" "" tz ${zone})
    string(REGEX REPLACE ".*\\|" "" expected ${zone})
    string(REGEX REPLACE "[^A-Za-z]" "_" suffix ${tz})
    tarvix_add_test(${TEST_NAME}_${suffix} ${TEST_NAME} ENV TZ=${tz} TARVIX_EXPECTED_DEVICE_OFFSET=${expected}
                    ARGS --gtest_filter=DevicePlatform.* LOCKS desktop)
endforeach()
# The zone records and the data files against the IANA database, in Python's zoneinfo
# over the installed tzdata (no Wine).
find_program(TARVIX_PYTHON3 python3)
if(TARVIX_PYTHON3)
    foreach(check CheckZoneRecords CheckDataZones)
        add_test(NAME zonedata_${check} COMMAND ${TARVIX_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/${check}.py ${CMAKE_SOURCE_DIR})
        set_tests_properties(zonedata_${check} PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL ")
    endforeach()
endif()
