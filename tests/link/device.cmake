# Tests of the device object. The earlier-release object lacks a member, so
# the same tests are built against that link too; it runs the ones that touch
# every member and every record, not the slow silent-module tables again.

if(TARGET zentapad_sim)
  foreach(variant IN ITEMS "" "_earlier")
    set(target zentapad_device_test${variant})
    add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/device_test.cpp)
    target_link_libraries(${target} PRIVATE zentapad_link${variant} zentapad_sim GTest::gtest_main)
    zentapad_warnings(${target})
  endforeach()
  zentapad_add_test(NAME link_device COMMAND zentapad_device_test LABELS ipc TIMEOUT 120)
  zentapad_add_test(NAME link_device_earlier COMMAND zentapad_device_test_earlier
                    ARGS "--gtest_filter=DeviceFixture.*:Records/RecordTest.GetTakes*"
                    LABELS ipc TIMEOUT 120)
endif()

# Smoke run of the link benchmark: fewer iterations, the same table, one start
# of the dialog and of its reference on a private X server.
if(TARGET zentapad-link-bench)
  zentapad_add_test(NAME link_bench_quick COMMAND zentapad-link-bench ARGS --quick
                    LABELS bench X11 TIMEOUT 180)
endif()
