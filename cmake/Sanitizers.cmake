# XV_SANITIZE=ON instruments every target with ASan + UBSan; any UB report aborts.
if(XV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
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
