# Every source file of Korven, one list per folder, in alphabetical order.
# KORVEN_SOURCES make up the library that the program and the tests share;
# driver/main.cc is the program's own. A new file goes into its folder's list.

set(KORVEN_CONFIG_SOURCES
  config/control_file.cc
  config/control_file_mistake.cc
  config/control_file_search.cc
  config/ftn_address.cc
  config/links.cc
  config/settings.cc
)
# The CRC-32 kernels: pure computation, nothing of the host.
set(KORVEN_CRC_SOURCES
  crc/crc32.cc
  crc/crc32_armv8.cc
  crc/crc32_clmul.cc
  crc/crc32_shift.cc
)
set(KORVEN_DOS_SOURCES
  dos/dos_file.cc
  dos/dos_status_reason.cc
  dos/file_view.cc
  dos/parallel_read.cc
  dos/paths.cc
  dos/text.cc
  dos/text_file.cc
  dos/wildcard.cc
)
# The host layer: the one for the system being built for.
set(KORVEN_POSIX_DOS_SOURCES
  dos/background_closer.cc
  dos/directory_watch.cc
  dos/dos_status.cc
  dos/host_memory.cc
  dos/host_processors.cc
  dos/name_resolver.cc
  dos/posix_dos.cc
  dos/posix_file_view.cc
)
# The Windows host's text and path rules call no system service, so the
# tests check them on every host.
set(KORVEN_WINDOWS_RULES_SOURCES
  dos/cp866.cc
  dos/windows_path.cc
)
set(KORVEN_WINDOWS_DOS_SOURCES
  ${KORVEN_WINDOWS_RULES_SOURCES}
  dos/windows_command.cc
  dos/windows_console.cc
  dos/windows_dos.cc
  dos/windows_lock.cc
  dos/windows_memory.cc
  dos/windows_processors.cc
  dos/windows_status.cc
)
if(WIN32)
  list(APPEND KORVEN_DOS_SOURCES ${KORVEN_WINDOWS_DOS_SOURCES})
else()
  list(APPEND KORVEN_DOS_SOURCES ${KORVEN_POSIX_DOS_SOURCES})
endif()
set(KORVEN_DRIVER_SOURCES
  driver/arguments.cc
  driver/arrival_order.cc
  driver/check_dos.cc
  driver/configuration_check.cc
  driver/exit_code.cc
  driver/file_wait.cc
  driver/inbound_lock.cc
  driver/retry.cc
  driver/root_guard.cc
  driver/run.cc
  driver/session.cc
  driver/start.cc
)
set(KORVEN_LOG_SOURCES
  log/session_log.cc
)
set(KORVEN_STORE_SOURCES
  store/area_paths.cc
  store/file_copy.cc
  store/fileecho.cc
  store/files_bbs.cc
  store/list_scan.cc
  store/host_refusal.cc
  store/place_file.cc
  store/replaced_files.cc
  store/staged_file.cc
  store/store_session.cc
)
set(KORVEN_TICKET_SOURCES
  ticket/file_crc32.cc
  ticket/link_check.cc
  ticket/process_hooks.cc
  ticket/process_ticket.cc
  ticket/renamed_payload.cc
  ticket/stored_copy.cc
  ticket/ticket_check.cc
  ticket/ticket_reader.cc
)
set(KORVEN_SOURCES
  ${KORVEN_CONFIG_SOURCES}
  ${KORVEN_CRC_SOURCES}
  ${KORVEN_DOS_SOURCES}
  ${KORVEN_DRIVER_SOURCES}
  ${KORVEN_LOG_SOURCES}
  ${KORVEN_STORE_SOURCES}
  ${KORVEN_TICKET_SOURCES}
)

# Tests and the helpers only they use.
set(KORVEN_CONFIG_TEST_SOURCES
  config/control_file_search_test.cc
  config/control_file_test.cc
  config/ftn_address_test.cc
  config/links_test.cc
)
set(KORVEN_CRC_TEST_SOURCES
  crc/crc32_test.cc
)
set(KORVEN_DOS_TEST_SOURCES
  dos/cp866_test.cc
  dos/dos_status_test.cc
  dos/host_contract_test.cc
  dos/name_resolver_test.cc
  dos/posix_dos_test.cc
  dos/parallel_read_test.cc
  dos/text_file_test.cc
  dos/text_test.cc
  dos/wildcard_test.cc
  dos/windows_path_test.cc
)
# The Windows layer's own tests against the real system.
if(WIN32)
  list(APPEND KORVEN_DOS_TEST_SOURCES dos/windows_dos_test.cc)
else()
  list(APPEND KORVEN_DOS_TEST_SOURCES ${KORVEN_WINDOWS_RULES_SOURCES})
endif()
set(KORVEN_DRIVER_TEST_SOURCES
  driver/arguments_test.cc
  driver/arrival_order_test.cc
  driver/broken_control_file_test.cc
  driver/call_budget_test.cc
  driver/hostile_tree_test.cc
  driver/inbounds_test.cc
  driver/korven_e2e_test.cc
  driver/korven_kill_test.cc
  driver/korven_overlap_test.cc
  driver/links_e2e_test.cc
  driver/node_fault_test.cc
  driver/real_tickets_e2e_test.cc
  driver/retry_test.cc
  driver/root_guard_test.cc
  driver/run_test.cc
  driver/session_settings_test.cc
  driver/start_test.cc
  driver/store_fault_test.cc
  driver/testing_run.cc
)
set(KORVEN_LOG_TEST_SOURCES
  log/session_log_test.cc
)
set(KORVEN_STORE_TEST_SOURCES
  store/fileecho_test.cc
  store/files_bbs_test.cc
  store/list_scan_test.cc
  store/list_update_test.cc
  store/place_file_test.cc
  store/replaced_files_test.cc
)
# The support every folder's tests share: the test hosts, the test node,
# the crash node and the list model.
set(KORVEN_TESTING_SOURCES
  testing/crash_node.cc
  testing/test_hosts.cc
  testing/test_node.cc
)
set(KORVEN_TICKET_TEST_SOURCES
  ticket/file_crc32_test.cc
  ticket/link_check_test.cc
  ticket/process_hooks_test.cc
  ticket/process_ticket_test.cc
  ticket/renamed_payload_test.cc
  ticket/ticket_check_test.cc
  ticket/ticket_reader_test.cc
)
# The tests of the POSIX layer itself, and the helpers of the tests that
# preload a POSIX library into the built program.
set(KORVEN_POSIX_ONLY_TEST_SOURCES
  dos/name_resolver_test.cc
  dos/posix_dos_test.cc
  testing/crash_node.cc
)
set(KORVEN_TEST_SOURCES
  ${KORVEN_CONFIG_TEST_SOURCES}
  ${KORVEN_CRC_TEST_SOURCES}
  ${KORVEN_DOS_TEST_SOURCES}
  ${KORVEN_DRIVER_TEST_SOURCES}
  ${KORVEN_LOG_TEST_SOURCES}
  ${KORVEN_STORE_TEST_SOURCES}
  ${KORVEN_TESTING_SOURCES}
  ${KORVEN_TICKET_TEST_SOURCES}
)

set(KORVEN_BENCH_SOURCES
  bench/copy_bench.cc
  bench/crc_bench.cc
)
