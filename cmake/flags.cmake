# One place for the flags of every target of the project.
# -Wnull-dereference is left out: at -O2 it reports false positives inside libstdc++.
function(dornake_target_flags target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
  if(DORNAKE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(DORNAKE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
