target_link_libraries(bench_${name} PRIVATE tarvix_core pimdata tarvix_resource_ids tarvix_win32 comctl32)
