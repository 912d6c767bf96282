# XV_SANITIZE=ON instruments every target with ASan + UBSan; any UB report aborts.
# The asan preset builds the code under test at -O1, which runs the tests
# about three times as fast as -O0; the tests' own code (XV_TEST_CODE_OPTIONS,
# for the test executables) stays at -O0, where instrumented test files
# compile about a third faster and run little of the time.
set(XV_TEST_CODE_OPTIONS "")
if(XV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(XV_TEST_CODE_OPTIONS -O0)
endif()
# XV_TSAN=ON instruments every target with ThreadSanitizer (it cannot be
# combined with ASan); any data race fails the test that ran into it.
if(XV_TSAN)
  if(XV_SANITIZE)
    message(FATAL_ERROR "XV_TSAN and XV_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
