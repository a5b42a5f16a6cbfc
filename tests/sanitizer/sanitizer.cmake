# The sanitizer run of the tests (QV_SANITIZE=ON): every test and the processes it starts get the
# sanitizer options. A report of either sanitizer ends the process with an error, so the test fails.
set(QV_SAN_DIR ${CMAKE_SOURCE_DIR}/tests/sanitizer)
set(QV_ASAN_OPTIONS detect_leaks=1 detect_stack_use_after_return=1)
set(QV_LSAN_OPTIONS suppressions=${QV_SAN_DIR}/lsan.supp print_suppressions=0)
set(QV_UBSAN_OPTIONS print_stacktrace=1 halt_on_error=1)

# AddressSanitizer options of single test programs.
# The case needs a freed table's address handed out again, which the quarantine prevents.
set(QV_ASAN_controls_grid_identity_test quarantine_size_mb=0 thread_local_quarantine_size_kb=0)
# Chromium inside Qt WebEngine deletes some of its own objects through a base of another size;
# the check cannot be limited to one library, so it is off for the tests that load pages.
set(QV_ASAN_web_browser_test new_delete_type_mismatch=0)
set(QV_ASAN_radio_webengine_test new_delete_type_mismatch=0)
# The software GL driver is unloaded before the leak check, so its leaks cannot be told from ours
# by library; this test is left without the leak check (memory errors and UB are still checked).
set(QV_ASAN_mpv_video_test detect_leaks=0)

# The kill trials start the program some hundred times; a few trials each show what the
# sanitizers have to say about a start after a kill.
set(QV_SAN_KILL_TRIALS 5)

# Appends the sanitizer environment of one test program to the list named by out.
function(qv_sanitizer_env program out)
  set(asan ${QV_ASAN_OPTIONS} ${QV_ASAN_${program}})
  list(JOIN asan ":" asan)
  list(JOIN QV_LSAN_OPTIONS ":" lsan)
  list(JOIN QV_UBSAN_OPTIONS ":" ubsan)
  set(env ${${out}} "ASAN_OPTIONS=${asan}" "LSAN_OPTIONS=${lsan}" "UBSAN_OPTIONS=${ubsan}")
  if(program IN_LIST QV_SLOW_TESTS)
    list(APPEND env QV_KILL_TRIALS=${QV_SAN_KILL_TRIALS})
  endif()
  set(${out} ${env} PARENT_SCOPE)
endfunction()
