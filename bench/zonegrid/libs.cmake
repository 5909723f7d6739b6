target_link_libraries(bench_${name} PRIVATE pimhost_cli)
add_dependencies(bench_${name} Tarvix pimstore aygshell)
