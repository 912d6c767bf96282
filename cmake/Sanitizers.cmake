# XV_SANITIZE=ON instruments every target with ASan + UBSan; any UB report aborts.
if(XV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
